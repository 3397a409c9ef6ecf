#include "platform/desktop/MprisPlayerAdaptor.h"

#include "platform/desktop/MediaSession.h"
#include "platform/desktop/MprisService.h"

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* parent, MprisService& service)
    : QDBusAbstractAdaptor(parent), m_server(service) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return m_server.PlaybackStatus();
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return m_server.Metadata();
}

bool MprisPlayerAdaptor::CanControl() const {
    return m_server.CanControl();
}

QString MprisPlayerAdaptor::LoopStatus() const {
    return m_server.LoopStatus();
}

void MprisPlayerAdaptor::SetLoopStatus(const QString& status) {
    m_server.SetLoopStatus(status);
}

double MprisPlayerAdaptor::Volume() const {
    return m_server.Volume();
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    m_server.SetVolume(volume);
}

qlonglong MprisPlayerAdaptor::Position() const {
    return m_server.Position();
}

bool MprisPlayerAdaptor::CanSeek() const {
    return m_server.CanSeek();
}

void MprisPlayerAdaptor::Play() {
    if (m_server.CanControl() && !m_server.Session().IsPlaying()) {
        m_server.Session().PauseOrResume();
    }
}

void MprisPlayerAdaptor::Pause() {
    if (m_server.CanControl() && m_server.Session().IsPlaying()) {
        m_server.Session().PauseOrResume();
    }
}

void MprisPlayerAdaptor::PlayPause() {
    if (m_server.CanControl()) {
        m_server.Session().PauseOrResume();
    }
}

void MprisPlayerAdaptor::Stop() {
    Pause();
}

void MprisPlayerAdaptor::Next() {
    if (m_server.CanControl()) {
        m_server.Session().PlayAdjacentLine(1);
    }
}

void MprisPlayerAdaptor::Previous() {
    if (m_server.CanControl()) {
        m_server.Session().PlayAdjacentLine(-1);
    }
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    m_server.Seek(offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    m_server.SetPosition(track.path(), position);
}

void MprisPlayerAdaptor::OpenUri(const QString&) {}
