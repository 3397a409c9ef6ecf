// What the two MPRIS interfaces ask of the player: the adaptors only translate D-Bus calls
// and properties into these, so they need not know the server that owns them.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>

class MediaSession;

struct MprisIdentity {
    QString busName;       // the last part of the bus name
    QString identity;      // the name the desktop shows
    QString desktopEntry;  // the menu entry's file name without ".desktop", and the icon's name
};

class MprisService {
public:
    virtual MediaSession& Session() const = 0;
    virtual const MprisIdentity& Identity() const = 0;
    virtual QString PlaybackStatus() const = 0;
    virtual QVariantMap Metadata() = 0;
    // The player can be driven at all: it lists at least one track.
    virtual bool CanControl() const = 0;
    virtual bool CanSeek() = 0;
    // Microseconds into the playing track, as heard now.
    virtual std::int64_t Position() = 0;
    virtual double Volume() const = 0;
    virtual void SetVolume(double volume) = 0;
    virtual const QString& LoopStatus() const = 0;
    virtual void SetLoopStatus(const QString& status) = 0;
    // Moves by `offset` microseconds: before the start goes to the start, past the end on
    // to the next track.
    virtual void Seek(std::int64_t offset) = 0;
    // Moves to `position` of track `trackId` when that is the current track and the
    // position lies within it; otherwise does nothing.
    virtual void SetPosition(const QString& trackId, std::int64_t position) = 0;

protected:
    ~MprisService() = default;
};
