#include "platform/framework/ModalRuns.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/framework/CWnd.h"

namespace {
// More nested modal runs or menus than any window of the application opens; bounds the
// loops that end them should one refuse to close.
constexpr int kMaxNesting = 32;

struct Run {
    CWnd* window = nullptr;
    std::function<void(int)> end;
};

// Innermost last.
std::vector<Run>& Runs() {
    static std::vector<Run> runs;
    return runs;
}

// The run whose window is `widget`; null when `widget` runs none.
const Run* RunShownIn(const QWidget* widget) {
    for (const Run& run : Runs()) {
        if (run.window->GetSafeHwnd() == widget) {
            return &run;
        }
    }
    return nullptr;
}
}  // namespace

void ModalRuns::Enter(CWnd* window, std::function<void(int nResult)> end) {
    Runs().push_back({window, std::move(end)});
}

void ModalRuns::Leave(const CWnd* window) {
    std::erase_if(Runs(), [window](const Run& run) { return run.window == window; });
}

CWnd* ModalRuns::FocusWindow() {
    const auto& runs = Runs();
    const QWidget* focus = QApplication::focusWidget();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        const QWidget* window = it->window->GetSafeHwnd();
        if (focus != nullptr && window != nullptr && focus->window() == window) {
            return it->window;
        }
    }
    return runs.empty() ? nullptr : runs.back().window;
}

CWnd* AfxGetModalWindow() {
    return ModalRuns::FocusWindow();
}

void ModalRuns::EndAll(int nResult) {
    // A copy: a run that ends may leave the list before this loop is done.
    const std::vector<Run> runs = Runs();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        it->end(nResult);
    }
}

void ModalRuns::EndWindowsAbove(const QWidget* keep) {
    // A menu's loop runs innermost: closing it chooses nothing.
    for (int i = 0; i < kMaxNesting && QApplication::activePopupWidget() != nullptr; ++i) {
        QApplication::activePopupWidget()->close();
    }
    // Each modal window hides as it ends, which makes the one beneath it the active one.
    for (int i = 0; i < kMaxNesting; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == keep) {
            break;
        }
        if (const Run* run = RunShownIn(modal)) {
            // A copy: ending the run may take it off the list.
            const std::function<void(int)> end = run->end;
            end(IDCANCEL);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);
        } else {
            modal->close();
        }
    }
}
