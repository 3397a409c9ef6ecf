// The client area of a dialog: its controls' parent, painted through the dialog's WM_PAINT.
#pragma once

#include <QWidget>

class CWnd;

class ClientArea final : public QWidget {
public:
    ClientArea(CWnd* owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CWnd* m_owner;
};
