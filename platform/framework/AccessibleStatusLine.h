// A static text that shows a status line, as screen readers see it: a status bar whose
// text they can read, whose changes arrive as text-changed events, and whose news shows as
// the application's notification (AccessibleAnnouncement), which screen readers read
// wherever the focus is.
#pragma once

#include <QAccessibleWidget>

class AccessibleAnnouncement;
class QLabel;

class AccessibleStatusLine final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleStatusLine(QLabel* label);
    ~AccessibleStatusLine() override;

    // Shows `news` as the status line's notification.
    void Announce(const QString& news);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QString Shown() const;

    AccessibleAnnouncement* m_announcement;
    QAccessible::Id m_announcementId;
};
