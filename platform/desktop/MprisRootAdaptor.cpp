#include "platform/desktop/MprisRootAdaptor.h"

#include "platform/desktop/MediaSession.h"
#include "platform/desktop/MprisService.h"

MprisRootAdaptor::MprisRootAdaptor(QObject* parent, MprisService& service)
    : QDBusAbstractAdaptor(parent), m_server(service) {}

QString MprisRootAdaptor::Identity() const {
    return m_server.Identity().identity;
}

QString MprisRootAdaptor::DesktopEntry() const {
    return m_server.Identity().desktopEntry;
}

void MprisRootAdaptor::Raise() {
    m_server.Session().BringToFront();
}

void MprisRootAdaptor::Quit() {
    m_server.Session().Quit();
}
