#include "platform/framework/DialogWindow.h"

#include <qdrawutil.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "platform/framework/CWnd.h"
#include "platform/framework/CaptionBar.h"
#include "platform/framework/ClientArea.h"
#include "platform/framework/ListLineActivation.h"
#include "platform/framework/QtConvert.h"
#include "platform/framework/VirtualKeys.h"

namespace {
// The modal frame around a dialog that draws its own caption.
constexpr int kFrameWidth = 3;
// Room around the caption's text.
constexpr int kCaptionPadding = 8;
// Pixels an arrow key moves the window by in a keyboard move.
constexpr int kKeyboardMoveStep = 8;

// Qt's item views select the line under any mouse button; a list box selects only on the
// left button, so a right-click opens the pop-up menu and leaves the selection alone (and a
// right double-click plays nothing).
bool IsOtherButtonOnList(QWidget* receiver, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            break;
        default:
            return false;
    }
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        return false;
    }
    auto* view = qobject_cast<QAbstractItemView*>(receiver->parentWidget());
    return view != nullptr && view->viewport() == receiver;
}
}  // namespace

DialogWindow::DialogWindow(CWnd* owner, const DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent), m_owner(owner) {
    const QFont font = DialogFontOf(tmpl);
    setFont(font);
    m_units = DialogUnitsOf(font);
    const QRect client = DialogRectToPixels(m_units, 0, 0, tmpl.cx, tmpl.cy);

    const bool ownCaption =
        (tmpl.dwStyle & WS_CAPTION) == WS_CAPTION && (tmpl.dwStyle & WS_SYSMENU) != 0;
    Qt::WindowFlags flags = Qt::Dialog;
    int frame = 0;
    int captionHeight = 0;
    if (ownCaption) {
        flags |= Qt::FramelessWindowHint;
        frame = (tmpl.dwStyle & DS_MODALFRAME) != 0 ? kFrameWidth : 1;
        captionHeight = QFontMetrics(font).height() + kCaptionPadding;
        m_caption = new CaptionBar(owner, this, tmpl.dwStyle);
        m_caption->setGeometry(frame, frame, client.width(), captionHeight);
    }
    setWindowFlags(flags);
    setWindowTitle(ToQt(tmpl.pszCaption));
    if (m_caption != nullptr) {
        m_caption->SetText(windowTitle());
        m_caption->Layout(client.width(), captionHeight);
    }
    m_client = new ClientArea(owner, this);
    m_client->setGeometry(frame, frame + captionHeight, client.width(), client.height());
    setFixedSize(client.width() + 2 * frame, client.height() + captionHeight + 2 * frame);
    setModal(true);
}

DialogWindow::~DialogWindow() {
    qApp->removeEventFilter(this);
}

void DialogWindow::paintEvent(QPaintEvent*) {
    if (m_caption != nullptr) {
        QPainter painter(this);
        qDrawWinPanel(&painter, rect(), palette());
    }
}

void DialogWindow::reject() {
    m_owner->SendCommand(IDCANCEL);
}

void DialogWindow::accept() {
    m_owner->SendCommand(IDOK);
}

void DialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog that opens takes the keyboard, as its modal run expects.
    activateWindow();
}

void DialogWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && m_caption != nullptr) {
        m_caption->SetActive(isActiveWindow());
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    m_owner->SendSysCommand(SC_CLOSE);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this) {
        return false;
    }
    return Translate(widget, event);
}

void DialogWindow::BeginKeyboardMove() {
    m_moving = true;
    m_moveStart = pos();
}

bool DialogWindow::KeyboardMove(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        m_moving = false;
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // keys of the move are not shortcuts
        return true;
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
            move(pos() + QPoint(-kKeyboardMoveStep, 0));
            break;
        case Qt::Key_Right:
            move(pos() + QPoint(kKeyboardMoveStep, 0));
            break;
        case Qt::Key_Up:
            move(pos() + QPoint(0, -kKeyboardMoveStep));
            break;
        case Qt::Key_Down:
            move(pos() + QPoint(0, kKeyboardMoveStep));
            break;
        case Qt::Key_Escape:
            move(m_moveStart);
            m_moving = false;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_moving = false;
            break;
        default:
            break;
    }
    return true;
}

MSG DialogWindow::MessageOf(QWidget* receiver, QEvent* event) const {
    MSG msg;
    CWnd* control = m_owner->FindItemHolding(receiver);
    msg.pWnd = control != nullptr ? control : m_owner;
    msg.pNative = event;
    msg.pReceiver = receiver;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            msg.message = WM_KEYDOWN;
            msg.nKey = VirtualKeyOf(key->key());
            msg.nModifiers = ModifiersOf(key->modifiers());
            break;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool right = mouse->button() == Qt::RightButton;
            msg.message = event->type() == QEvent::MouseMove ? WM_MOUSEMOVE
                          : event->type() == QEvent::MouseButtonPress
                              ? (right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN)
                              : (right ? WM_RBUTTONUP : WM_LBUTTONUP);
            msg.pt = ToPoint(mouse->globalPosition().toPoint());
            break;
        }
        default:
            break;
    }
    return msg;
}

bool DialogWindow::DialogKey(const MSG& msg, QWidget* receiver) {
    const UINT key = msg.nKey;
    const UINT modifiers = msg.nModifiers;
    // Alt+Hyphen too, for window managers that keep Alt+Space for their own menu.
    if ((key == VK_SPACE || key == VK_OEM_MINUS) && modifiers == MOD_ALT && m_caption != nullptr) {
        m_owner->ShowSystemMenu(ToPoint(m_caption->mapToGlobal(QPoint(0, m_caption->height()))));
        return true;
    }
    if (key == VK_F4 && modifiers == MOD_ALT) {
        m_owner->SendSysCommand(SC_CLOSE);
        return true;
    }
    if ((key == VK_F10 && modifiers == MOD_SHIFT) || (key == VK_APPS && modifiers == 0)) {
        m_owner->SendContextMenu(msg.pWnd, {-1, -1});
        return true;
    }
    if (key == VK_RETURN && modifiers == MOD_CONTROL) {
        // Ctrl+Enter activates the focused line of a list box that reports double-clicks.
        auto* list = qobject_cast<QListWidget*>(msg.pWnd->GetSafeHwnd());
        if (list != nullptr && (msg.pWnd->GetStyle() & LBS_NOTIFY) != 0 &&
            (receiver == list || list->isAncestorOf(receiver))) {
            ActivateListLine(list, list->currentRow());
            return true;
        }
    }
    if (key == VK_RETURN && (modifiers & (MOD_ALT | MOD_CONTROL)) == 0) {
        // A focused push button takes Enter itself; elsewhere the default button does,
        // and without one the dialog gets IDOK.
        auto* focused = qobject_cast<QPushButton*>(receiver);
        const int id = focused != nullptr && focused->isEnabled() ? msg.pWnd->GetDlgCtrlID()
                                                                  : m_owner->GetDefaultButtonID();
        m_owner->SendCommand(static_cast<UINT>(id));
        return true;
    }
    return false;
}

void DialogWindow::ContextMenu(const QContextMenuEvent& request, QWidget* receiver, CWnd* pWnd) {
    if (m_caption != nullptr && (receiver == m_caption || m_caption->isAncestorOf(receiver))) {
        m_owner->ShowSystemMenu(ToPoint(request.globalPos()));
        return;
    }
    const CPoint point = request.reason() == QContextMenuEvent::Mouse ? ToPoint(request.globalPos())
                                                                      : CPoint{-1, -1};
    m_owner->SendContextMenu(pWnd, point);
}

bool DialogWindow::Translate(QWidget* receiver, QEvent* event) {
    if (m_moving) {
        return KeyboardMove(event);
    }
    MSG msg = MessageOf(receiver, event);
    BOOL eaten = FALSE;
    AfxCallHandler([&] { eaten = m_owner->PreTranslateMessage(&msg); });
    if (eaten || IsOtherButtonOnList(receiver, event)) {
        return true;
    }
    if (msg.message == WM_KEYDOWN && DialogKey(msg, receiver)) {
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        ContextMenu(*static_cast<QContextMenuEvent*>(event), receiver, msg.pWnd);
        return true;
    }
    return false;
}
