#include "platform/framework/CaptionBar.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "platform/framework/CWnd.h"
#include "platform/framework/QtConvert.h"

namespace {
// The small icon's size in pixels.
constexpr int kSmallIcon = 16;

QToolButton* CaptionButton(QWidget* parent, QStyle::StandardPixmap pixmap, const char* name) {
    // Raised boxes in the desktop's button colours, so their glyphs stand out of the caption.
    auto* button = new QToolButton(parent);
    button->setAccessibleName(QString::fromLatin1(name));
    button->setPalette(QApplication::palette());
    button->setIcon(parent->style()->standardIcon(pixmap, nullptr, button));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
}  // namespace

CaptionBar::CaptionBar(CWnd* owner, QWidget* parent, DWORD dwStyle)
    : QWidget(parent), m_owner(owner) {
    setAutoFillBackground(true);
    SetActive(false);

    m_icon = new QToolButton(this);
    m_icon->setAccessibleName(QStringLiteral("System menu"));
    m_icon->setAutoRaise(true);
    m_icon->setFocusPolicy(Qt::NoFocus);
    m_icon->setIconSize(QSize(kSmallIcon, kSmallIcon));
    m_icon->hide();  // shown once the dialog has a small icon
    // Queued: the menu runs a loop of its own, and a screen reader that pressed the icon
    // through its accessible action waits for the press to return.
    QObject::connect(
        m_icon, &QToolButton::clicked, this,
        [this] {
            m_owner->ShowSystemMenu(ToPoint(m_icon->mapToGlobal(m_icon->rect().bottomLeft())));
        },
        Qt::QueuedConnection);

    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);

    if ((dwStyle & WS_MINIMIZEBOX) != 0) {
        m_minimise = CaptionButton(this, QStyle::SP_TitleBarMinButton, "Minimize");
        QObject::connect(m_minimise, &QToolButton::clicked,
                         [this] { m_owner->SendSysCommand(SC_MINIMIZE); });
    }
    m_close = CaptionButton(this, QStyle::SP_TitleBarCloseButton, "Close");
    QObject::connect(m_close, &QToolButton::clicked, [this] { m_owner->SendSysCommand(SC_CLOSE); });
}

void CaptionBar::SetActive(bool active) {
    // The desktop's selection colours while the window has the keyboard, greys otherwise,
    // so the user sees which window the keys go to.
    const QPalette desktop = QApplication::palette();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, desktop.color(QPalette::Active, active ? QPalette::Highlight
                                                                              : QPalette::Dark));
    colours.setColor(
        QPalette::WindowText,
        desktop.color(QPalette::Active, active ? QPalette::HighlightedText : QPalette::Window));
    setPalette(colours);
}

void CaptionBar::SetText(const QString& text) {
    m_text->setText(text);
}

QString CaptionBar::Text() const {
    return m_text->text();
}

void CaptionBar::SetIcon(const QIcon& icon) {
    m_icon->setIcon(icon);
    m_icon->setVisible(!icon.isNull());
    Layout(width(), height());
}

void CaptionBar::Layout(int width, int height) {
    const int box = height - 2;
    int right = width - 1;
    right -= box;
    m_close->setGeometry(right, 1, box, box);
    if (m_minimise != nullptr) {
        right -= box;
        m_minimise->setGeometry(right, 1, box, box);
    }
    int left = 2;
    if (!m_icon->isHidden()) {
        m_icon->setGeometry(left, 1, box, box);
        left += box + 2;
    }
    m_text->setGeometry(left, 0, std::max(0, right - left), height);
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    QWindow* handle = window()->windowHandle();
    if (handle == nullptr || !handle->startSystemMove()) {
        // The window system cannot move it for us: follow the pointer ourselves.
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - window()->pos();
    }
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
    }
}

void CaptionBar::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}
