// The desktop's media controls over D-Bus: MPRIS2's two interfaces at /org/mpris/MediaPlayer2
// under the bus name org.mpris.MediaPlayer2.<name>, speaking for a MediaSession and for the
// audio engine's place, seek, repeat and volume. Every change of the session, whichever side
// asked for it, goes out as PropertiesChanged; a seek, and the playing track starting again
// at its end, go out as Seeked. Without a session bus nothing is published and nothing is
// said.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/desktop/MprisService.h"

class MediaSession;
class MprisPlayerAdaptor;

// What the audio engine tells and does for the media controls; any of these may be empty,
// and the controls then offer less.
struct MprisEngine {
    struct Place {
        double seconds = 0;  // of the playing track, as heard
        bool ended = false;  // the track does not repeat and its end was heard
    };
    // Seconds one pass through track `track` takes, when the engine can tell.
    std::function<std::optional<double>(int track)> lengthSeconds;
    // The artist the module of track `track` names; empty when none.
    std::function<std::string(int track)> artist;
    std::function<std::optional<Place>()> place;
    std::function<void(double seconds)> seekTo;
    // Whether the playing track starts again at its end.
    std::function<void(bool repeat)> setRepeat;
    std::function<double()> volume;
    std::function<void(double volume)> setVolume;
    // Hands the engine a function to call, from any thread, when its volume was changed
    // elsewhere; an empty one stops that.
    std::function<void(std::function<void()>)> watchVolume;
};

class MprisServer final : public QObject, public MprisService {
public:
    MprisServer(MediaSession& session, MprisIdentity identity, MprisEngine engine = {});
    ~MprisServer() override;
    MprisServer(const MprisServer&) = delete;
    MprisServer& operator=(const MprisServer&) = delete;

    // The bus name owned, empty when nothing is published.
    const QString& ServiceName() const { return m_serviceName; }

    MediaSession& Session() const override { return m_session; }
    const MprisIdentity& Identity() const override { return m_identity; }
    QString PlaybackStatus() const override;
    QVariantMap Metadata() override;
    bool CanControl() const override;
    bool CanSeek() override;
    std::int64_t Position() override;
    double Volume() const override;
    void SetVolume(double volume) override;
    const QString& LoopStatus() const override { return m_loopStatus; }
    void SetLoopStatus(const QString& status) override;
    void Seek(std::int64_t offset) override;
    void SetPosition(const QString& trackId, std::int64_t position) override;

private:
    struct State {
        bool playing = false;
        bool canControl = false;
        int track = -1;
        QString title;
        std::optional<std::int64_t> length;
        bool canSeek = false;
        double volume = 1.0;
        QString loopStatus;
        bool operator==(const State&) const = default;
    };

    State Current();
    std::optional<std::int64_t> LengthOf(int track);
    QString ArtistOf(int track);
    void Publish();
    // Changes are announced once the event loop runs again: what one handler changes goes
    // out in one signal, and learning a length never delays the handler.
    void SessionChanged();
    void Announce();
    void SeekTo(std::int64_t position);
    // Sets the timer for the moment the playing track should reach its end, where it starts
    // again (announced as Seeked) or, in the "Playlist" and "None" loop modes, the next line
    // starts.
    void WatchForTheEnd();
    void EndDue();
    void EmitSeeked();

    MediaSession& m_session;
    MprisIdentity m_identity;
    MprisEngine m_engine;
    MprisPlayerAdaptor* m_player = nullptr;
    // Lengths and artists never change, and learning one may cost a scan of the module.
    std::map<int, std::optional<std::int64_t>> m_lengths;
    std::map<int, QString> m_artists;
    QString m_loopStatus;
    QString m_artUrl;
    State m_announced;
    bool m_announcing = false;
    QTimer m_endTimer;
    // Where the track was when the timer was set, to tell a jump back from the steady course.
    double m_watchedSeconds = 0;
    std::chrono::steady_clock::time_point m_watchedAt;
    QString m_serviceName;
};
