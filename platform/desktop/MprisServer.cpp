#include "platform/desktop/MprisServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/desktop/MediaSession.h"
#include "platform/desktop/MprisPlayerAdaptor.h"
#include "platform/desktop/MprisRootAdaptor.h"
#include "platform/framework/QtConvert.h"

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kBusPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// MPRIS reserves this path for "no track"; tracks get paths of the player's own.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
const QString kTrackPath = QStringLiteral("/net/marivenn/Player/Track/%1");
const QString kLoopNone = QStringLiteral("None");
const QString kLoopTrack = QStringLiteral("Track");
const QString kLoopPlaylist = QStringLiteral("Playlist");
constexpr double kMicroseconds = 1e6;
// The end is looked for this long after it is due, so that it has been heard by then.
constexpr int kEndCheckDelayMs = 30;
// A place this far behind where the track should be has jumped back: it started again.
constexpr double kJumpSeconds = 0.25;

// A length in microseconds, if `seconds` is one: a song that never ends (pattern loops
// within loops) reports an infinite or absurd length, and MPRIS's field is 64-bit.
std::optional<std::int64_t> LengthMicroseconds(std::optional<double> seconds) {
    constexpr double kLongest = 1e12;  // over eleven days: no module plays that long
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 || *seconds > kLongest) {
        return std::nullopt;
    }
    const auto micro = static_cast<std::int64_t>(std::llround(*seconds * kMicroseconds));
    return micro > 0 ? std::optional<std::int64_t>(micro) : std::nullopt;
}

// The player's icon in the icon theme it was installed with (its program in <prefix>/bin,
// the icon under <prefix>/share/icons), as a file URL; empty when it is not installed.
QString InstalledIconUrl(const QString& name) {
    const QDir share(QCoreApplication::applicationDirPath() + QStringLiteral("/../share"));
    for (const char* size : {"256x256", "128x128", "64x64", "48x48", "32x32", "16x16"}) {
        const QFileInfo icon(share.filePath(
            QStringLiteral("icons/hicolor/%1/apps/%2.png").arg(QLatin1String(size), name)));
        if (icon.isFile()) {
            return QUrl::fromLocalFile(icon.canonicalFilePath()).toString();
        }
    }
    return {};
}
}  // namespace

MprisServer::MprisServer(MediaSession& session, MprisIdentity identity, MprisEngine engine)
    : m_session(session),
      m_identity(std::move(identity)),
      m_engine(std::move(engine)),
      m_loopStatus(kLoopTrack) {
    new MprisRootAdaptor(this, *this);
    m_player = new MprisPlayerAdaptor(this, *this);
    m_artUrl = InstalledIconUrl(m_identity.desktopEntry);
    m_endTimer.setSingleShot(true);
    m_endTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_endTimer, &QTimer::timeout, this, &MprisServer::EndDue);
    Publish();
}

MprisServer::~MprisServer() {
    if (m_serviceName.isEmpty()) {
        return;
    }
    if (m_engine.watchVolume) {
        m_engine.watchVolume({});
    }
    m_session.SetChangeListener({});
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(kObjectPath);
}

void MprisServer::Publish() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        return;
    }
    // A second player running at the same time takes the name MPRIS gives further instances.
    const QString name = kBusPrefix + m_identity.busName;
    const QString instanceName =
        name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    if (bus.registerService(name)) {
        m_serviceName = name;
    } else if (bus.registerService(instanceName)) {
        m_serviceName = instanceName;
    } else {
        bus.unregisterObject(kObjectPath);
        return;
    }
    m_announced = Current();
    m_session.SetChangeListener([this] { SessionChanged(); });
    if (m_engine.watchVolume) {
        // Called on the engine's thread: the change is announced on this one.
        m_engine.watchVolume([this] {
            QMetaObject::invokeMethod(this, &MprisServer::SessionChanged, Qt::QueuedConnection);
        });
    }
    WatchForTheEnd();
}

QString MprisServer::PlaybackStatus() const {
    return m_session.IsPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

bool MprisServer::CanControl() const {
    return m_session.LineCount() > 0;
}

std::optional<std::int64_t> MprisServer::LengthOf(int track) {
    const auto known = m_lengths.find(track);
    if (known != m_lengths.end()) {
        return known->second;
    }
    const std::optional<std::int64_t> length =
        LengthMicroseconds(m_engine.lengthSeconds ? m_engine.lengthSeconds(track) : std::nullopt);
    m_lengths.emplace(track, length);
    return length;
}

QString MprisServer::ArtistOf(int track) {
    const auto known = m_artists.find(track);
    if (known != m_artists.end()) {
        return known->second;
    }
    const QString artist = m_engine.artist ? ToQt(m_engine.artist(track)).trimmed() : QString();
    m_artists.emplace(track, artist);
    return artist;
}

bool MprisServer::CanSeek() {
    const int track = m_session.CurrentTrack();
    return CanControl() && track >= 0 && m_engine.place && m_engine.seekTo &&
           LengthOf(track).has_value();
}

MprisServer::State MprisServer::Current() {
    State state;
    state.playing = m_session.IsPlaying();
    state.canControl = CanControl();
    state.track = m_session.CurrentTrack();
    if (state.track >= 0) {
        state.title = ToQt(m_session.CurrentTitle());
        state.length = LengthOf(state.track);
    }
    state.canSeek = CanSeek();
    state.volume = Volume();
    state.loopStatus = m_loopStatus;
    return state;
}

QVariantMap MprisServer::Metadata() {
    const State state = Current();
    QVariantMap metadata;
    if (state.track < 0) {
        metadata.insert(QStringLiteral("mpris:trackid"),
                        QVariant::fromValue(QDBusObjectPath(kNoTrack)));
        return metadata;
    }
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(kTrackPath.arg(state.track))));
    metadata.insert(QStringLiteral("xesam:title"), state.title);
    // The number the track list shows.
    metadata.insert(QStringLiteral("xesam:trackNumber"), state.track + 1);
    if (const QString artist = ArtistOf(state.track); !artist.isEmpty()) {
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    }
    if (state.length) {
        metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(*state.length));
    }
    if (!m_artUrl.isEmpty()) {
        metadata.insert(QStringLiteral("mpris:artUrl"), m_artUrl);
    }
    return metadata;
}

std::int64_t MprisServer::Position() {
    if (m_session.CurrentTrack() < 0 || !m_engine.place) {
        return 0;
    }
    const std::optional<MprisEngine::Place> place = m_engine.place();
    if (!place) {
        return 0;
    }
    const auto micro = static_cast<std::int64_t>(std::llround(place->seconds * kMicroseconds));
    const std::optional<std::int64_t> length = LengthOf(m_session.CurrentTrack());
    return std::clamp<std::int64_t>(micro, 0, length.value_or(INT64_MAX));
}

double MprisServer::Volume() const {
    return m_engine.volume ? m_engine.volume() : 1.0;
}

void MprisServer::SetVolume(double volume) {
    if (!m_engine.setVolume || std::isnan(volume)) {
        return;
    }
    // MPRIS: below 0 is 0. The player does not amplify, so above 1 is 1.
    m_engine.setVolume(std::clamp(volume, 0.0, 1.0));
    SessionChanged();
}

void MprisServer::SetLoopStatus(const QString& status) {
    if (status != kLoopNone && status != kLoopTrack && status != kLoopPlaylist) {
        return;
    }
    m_loopStatus = status;
    if (m_engine.setRepeat) {
        m_engine.setRepeat(status == kLoopTrack);
    }
    SessionChanged();
    WatchForTheEnd();
}

void MprisServer::Seek(std::int64_t offset) {
    if (!CanSeek()) {
        return;
    }
    const std::int64_t length = *LengthOf(m_session.CurrentTrack());
    const std::int64_t from = Position();
    const std::int64_t to = offset > 0 && from > INT64_MAX - offset ? INT64_MAX : from + offset;
    if (to > length) {
        m_session.PlayAdjacentLine(1);
        return;
    }
    SeekTo(std::max<std::int64_t>(to, 0));
}

void MprisServer::SetPosition(const QString& trackId, std::int64_t position) {
    const int track = m_session.CurrentTrack();
    if (!CanSeek() || trackId != kTrackPath.arg(track) || position < 0 ||
        position > *LengthOf(track)) {
        return;
    }
    SeekTo(position);
}

void MprisServer::SeekTo(std::int64_t position) {
    m_engine.seekTo(static_cast<double>(position) / kMicroseconds);
    EmitSeeked();
    WatchForTheEnd();
}

void MprisServer::EmitSeeked() {
    // Where the engine really went: it moves to whole rows of the module.
    emit m_player->Seeked(Position());
}

void MprisServer::WatchForTheEnd() {
    m_endTimer.stop();
    const int track = m_session.CurrentTrack();
    if (m_serviceName.isEmpty() || !m_session.IsPlaying() || track < 0 || !m_engine.place) {
        return;
    }
    const std::optional<std::int64_t> length = LengthOf(track);
    const std::optional<MprisEngine::Place> place = m_engine.place();
    if (!length || !place) {
        return;
    }
    m_watchedSeconds = place->seconds;
    m_watchedAt = std::chrono::steady_clock::now();
    const double left =
        place->ended ? 0.0
                     : std::max(0.0, static_cast<double>(*length) / kMicroseconds - place->seconds);
    m_endTimer.start(static_cast<int>(std::ceil(left * 1000.0)) + kEndCheckDelayMs);
}

void MprisServer::EndDue() {
    const std::optional<MprisEngine::Place> place =
        m_engine.place ? m_engine.place() : std::nullopt;
    if (!place || !m_session.IsPlaying()) {
        return;
    }
    if (place->ended) {
        // The track played once through: go on as a double-click on the next line does,
        // or, in "None" after the last line, pause.
        const bool last = m_session.CurrentLine() == m_session.LineCount() - 1;
        if (m_loopStatus == kLoopNone && last) {
            m_session.PauseOrResume();
        } else {
            m_session.PlayAdjacentLine(1);
        }
        return;
    }
    const double expected =
        m_watchedSeconds +
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_watchedAt).count();
    if (place->seconds + kJumpSeconds < expected) {
        // It started again: clients that count on from the last place must hear of it.
        EmitSeeked();
    }
    WatchForTheEnd();
}

void MprisServer::SessionChanged() {
    if (!m_announcing) {
        m_announcing = true;
        QMetaObject::invokeMethod(this, &MprisServer::Announce, Qt::QueuedConnection);
    }
}

void MprisServer::Announce() {
    m_announcing = false;
    const State now = Current();
    QVariantMap changed;
    if (now.playing != m_announced.playing) {
        changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatus());
    }
    if (now.track != m_announced.track || now.title != m_announced.title ||
        now.length != m_announced.length) {
        changed.insert(QStringLiteral("Metadata"), Metadata());
    }
    if (now.canControl != m_announced.canControl) {
        for (const char* name :
             {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl"}) {
            changed.insert(QString::fromLatin1(name), now.canControl);
        }
    }
    if (now.canSeek != m_announced.canSeek) {
        changed.insert(QStringLiteral("CanSeek"), now.canSeek);
    }
    if (now.volume != m_announced.volume) {
        changed.insert(QStringLiteral("Volume"), now.volume);
    }
    if (now.loopStatus != m_announced.loopStatus) {
        changed.insert(QStringLiteral("LoopStatus"), now.loopStatus);
    }
    m_announced = now;
    // A start, pause, resume or restart moves the end.
    WatchForTheEnd();
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kPropertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
