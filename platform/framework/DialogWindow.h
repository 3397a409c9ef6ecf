// The Qt side of a dialog: its top-level window, which holds the caption the framework draws
// (CaptionBar) and the client area with the controls (ClientArea). The window is also where Qt's
// events become the dialog's messages.
#pragma once

#include <QDialog>
#include <QPoint>

#include "platform/framework/CCmdTarget.h"
#include "platform/framework/DialogUnits.h"

class CWnd;
class CaptionBar;
class ClientArea;
class QContextMenuEvent;

// The top-level window of a dialog.
class DialogWindow final : public QDialog {
public:
    DialogWindow(CWnd* owner, const DialogTemplate& tmpl, QWidget* parent);
    ~DialogWindow() override;

    CWnd* Owner() const { return m_owner; }
    ClientArea* Client() const { return m_client; }
    CaptionBar* Caption() const { return m_caption; }
    const DialogUnits& Units() const { return m_units; }

    // Sends every event of this window's widgets through the dialog's pre-translation and
    // turns keys, context-menu requests and closing into the dialog's messages.
    bool eventFilter(QObject* watched, QEvent* event) override;

    void reject() override;
    void accept() override;

    // Moves the window with the arrow keys until Enter keeps or Esc undoes the move, where
    // the window system cannot move it.
    void BeginKeyboardMove();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool Translate(QWidget* receiver, QEvent* event);
    // The message `event` is for the dialog, addressed to the control that holds `receiver`.
    MSG MessageOf(QWidget* receiver, QEvent* event) const;
    // The keys every dialog handles itself; true when `msg` was one of them.
    bool DialogKey(const MSG& msg, QWidget* receiver);
    // The caption's request opens the system menu, any other the dialog's pop-up menu.
    void ContextMenu(const QContextMenuEvent& request, QWidget* receiver, CWnd* pWnd);
    bool KeyboardMove(QEvent* event);

    CWnd* m_owner;
    bool m_moving = false;
    QPoint m_moveStart;
    DialogUnits m_units;
    CaptionBar* m_caption = nullptr;
    ClientArea* m_client;
};
