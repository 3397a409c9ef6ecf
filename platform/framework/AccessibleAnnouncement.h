// What a status line has just said, as screen readers hear it: a notification of the
// application that shows each time the window has news. Screen readers present changes only
// of the object that has the focus, and a status bar never has it; a notification that
// shows they read wherever the focus is. It belongs to the application, as the desktop's
// notifications do, so that it is read without the window's name and status line before it.
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>

class QWidget;

class AccessibleAnnouncement final : public QAccessibleInterface {
public:
    explicit AccessibleAnnouncement(QWidget* statusLine);

    // The news the notification carries from now on.
    void SetText(const QString& text) { m_text = text; }

    bool isValid() const override { return !m_statusLine.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override;

private:
    QPointer<QWidget> m_statusLine;
    QString m_text;
};
