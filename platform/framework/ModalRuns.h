// The windows in their modal runs, innermost last: which one holds the keyboard, and the
// ending of their runs when the program stops or a window closes what it opened above it.
#pragma once

#include <functional>

class CWnd;
class QWidget;

class ModalRuns final {
public:
    // `window` begins its modal run, which `end` ends with a result.
    static void Enter(CWnd* window, std::function<void(int nResult)> end);
    // `window`'s modal run is over.
    static void Leave(const CWnd* window);

    // The window in its modal run that holds the keyboard focus, else the innermost one;
    // null when no modal run is open.
    static CWnd* FocusWindow();
    // Ends every modal run with `nResult`, innermost first.
    static void EndAll(int nResult);
    // Closes open menus and ends, innermost first and as Cancel, every modal window above
    // `keep` (dialogs, file dialogs, message boxes); every modal window when it is null.
    static void EndWindowsAbove(const QWidget* keep);
};
