// The caption a dialog draws itself: icon (opens the system menu), text, minimise and close,
// in the active colours while its window has the keyboard. Dragging it moves the window.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "platform/framework/Afx.h"

class CWnd;
class QLabel;
class QToolButton;

class CaptionBar final : public QWidget {
public:
    CaptionBar(CWnd* owner, QWidget* parent, DWORD dwStyle);
    // Drawn in the active colours while its window has the keyboard, else the inactive ones.
    void SetActive(bool active);
    void SetText(const QString& text);
    QString Text() const;
    void SetIcon(const QIcon& icon);
    QToolButton* IconButton() const { return m_icon; }
    QToolButton* MinimiseButton() const { return m_minimise; }
    QToolButton* CloseButton() const { return m_close; }
    void Layout(int width, int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CWnd* m_owner;
    QToolButton* m_icon;
    QLabel* m_text;
    QToolButton* m_minimise = nullptr;
    QToolButton* m_close;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
