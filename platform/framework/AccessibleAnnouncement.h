// What a status line has just said, as screen readers hear it: a notification of the
// application that shows each time the window has news. Screen readers present changes only
// of the object that has the focus, and a status bar never has it; a notification that
// shows they read wherever the focus is. It belongs to the application, as the desktop's
// notifications do, so that it is read without the window's name and status line before it.
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>

#include "platform/framework/AccessibleLeaf.h"

class QWidget;

class AccessibleAnnouncement final : public AccessibleLeaf {
public:
    explicit AccessibleAnnouncement(QWidget* statusLine);

    // The news the notification carries from now on.
    void SetText(const QString& text) { m_text = text; }

    bool isValid() const override { return !m_statusLine.isNull(); }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override;

private:
    QPointer<QWidget> m_statusLine;
    QString m_text;
};
