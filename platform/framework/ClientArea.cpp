#include "platform/framework/ClientArea.h"

#include "platform/framework/CWnd.h"

ClientArea::ClientArea(CWnd* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

void ClientArea::paintEvent(QPaintEvent*) {
    if (const MessageEntry* entry = m_owner->FindMessageEntry(WM_PAINT)) {
        AfxCallHandler([&] { entry->pfnCommand(*m_owner); });
    }
}
