#include "platform/framework/AccessibleAnnouncement.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

AccessibleAnnouncement::AccessibleAnnouncement(QWidget* statusLine) : m_statusLine(statusLine) {}

QWindow* AccessibleAnnouncement::window() const {
    return m_statusLine != nullptr ? m_statusLine->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleAnnouncement::parent() const {
    return QAccessible::queryAccessibleInterface(qApp);
}

QString AccessibleAnnouncement::text(QAccessible::Text t) const {
    return t == QAccessible::Name ? m_text : QString();
}

QRect AccessibleAnnouncement::rect() const {
    if (m_statusLine == nullptr || !m_statusLine->isVisible()) {
        return {};
    }
    return QRect(m_statusLine->mapToGlobal(QPoint(0, 0)), m_statusLine->size());
}

QAccessible::State AccessibleAnnouncement::state() const {
    QAccessible::State state;
    if (m_statusLine == nullptr || !m_statusLine->isVisible() || m_text.isEmpty()) {
        state.invisible = true;
    }
    return state;
}
