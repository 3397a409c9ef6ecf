#include "platform/framework/AccessibleStatusLine.h"

#include <QFontMetrics>
#include <QLabel>

#include "platform/framework/AccessibleAnnouncement.h"

AccessibleStatusLine::AccessibleStatusLine(QLabel* label)
    : QAccessibleWidget(label, QAccessible::StatusBar),
      m_announcement(new AccessibleAnnouncement(label)),
      m_announcementId(QAccessible::registerAccessibleInterface(m_announcement)) {}

AccessibleStatusLine::~AccessibleStatusLine() {
    QAccessible::deleteAccessibleInterface(m_announcementId);
}

void AccessibleStatusLine::Announce(const QString& news) {
    m_announcement->SetText(news);
    QAccessibleEvent shown(m_announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

QString AccessibleStatusLine::Shown() const {
    return static_cast<QLabel*>(widget())->text();
}

QString AccessibleStatusLine::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        return Shown();
    }
    return QAccessibleWidget::text(t);
}

void* AccessibleStatusLine::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void AccessibleStatusLine::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString AccessibleStatusLine::text(int startOffset, int endOffset) const {
    const QString shown = Shown();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
    endOffset = std::clamp(endOffset < 0 ? static_cast<int>(shown.size()) : endOffset, startOffset,
                           static_cast<int>(shown.size()));
    return shown.mid(startOffset, endOffset - startOffset);
}

int AccessibleStatusLine::characterCount() const {
    return static_cast<int>(Shown().size());
}

QRect AccessibleStatusLine::characterRect(int offset) const {
    const QString shown = Shown();
    if (offset < 0 || offset >= shown.size()) {
        return {};
    }
    // The label draws one line from its contents' top-left corner.
    const QFontMetrics metrics(widget()->font());
    const QRect contents = static_cast<QLabel*>(widget())->contentsRect();
    const int x = contents.left() + metrics.horizontalAdvance(shown.left(offset));
    const QRect local(x, contents.top(), metrics.horizontalAdvance(shown.at(offset)),
                      metrics.height());
    return QRect(widget()->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleStatusLine::offsetAtPoint(const QPoint& point) const {
    const QString shown = Shown();
    for (int offset = 0; offset < shown.size(); ++offset) {
        if (characterRect(offset).contains(point)) {
            return offset;
        }
    }
    return -1;
}

QString AccessibleStatusLine::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
