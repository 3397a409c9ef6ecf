// The desktop's media controls, driven by real clients (playerctl, dbus-send) over a private
// session bus against the real player window, the recording audio library behind it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

#include "app/CPlayerApp.h"
#include "platform/desktop/MprisPlayerAdaptor.h"
#include "platform/desktop/MprisServer.h"
#include "platform/framework/AfxWinMain.h"
#include "playback/TrackList.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/ui/PlayerFixture.h"
#include "ui/Resource.h"

namespace {

constexpr int kClientTimeoutMs = 10000;
const char kBusName[] = "org.mpris.MediaPlayer2.marivenn";

// Titles as stored: the list, and so the media controls, show them without the trailing
// blanks; the status line shows them as stored.
const std::vector<CatalogueEntry> kThreeTracks = {
    {"INTRO.MOD", "Intro   "}, {"battle.mod", "Battle"}, {"END.MOD", "The End"}};

// Runs a client to its end while the player's event loop goes on answering it; its output
// with blanks collapsed.
std::string Client(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kClientTimeoutMs))
        << program.toStdString() << " did not end";
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).simplified().toStdString();
}

std::string Ctl(const QStringList& arguments) {
    return Client("playerctl", QStringList{"--player=marivenn"} + arguments);
}

// Calls `method` of the player's object (or gets all properties of `interface`) with
// dbus-send; the printed reply.
std::string Send(const QString& member, const QStringList& arguments = {}) {
    return Client("dbus-send",
                  QStringList{"--session", "--print-reply", QString("--dest=") + kBusName,
                              "/org/mpris/MediaPlayer2", member} +
                      arguments);
}

std::string RootProperties() {
    return Send("org.freedesktop.DBus.Properties.GetAll", {"string:org.mpris.MediaPlayer2"});
}

std::string PlayerProperties() {
    return Send("org.freedesktop.DBus.Properties.GetAll", {"string:org.mpris.MediaPlayer2.Player"});
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// An engine whose place, length and volume the test sets, and which logs seeks and repeats.
struct FakeEngine {
    std::optional<double> length = 10.0;
    double seconds = 4.0;
    // The track whose end has been heard, or -1.
    int endedTrack = -1;
    std::vector<double> seeks;
    std::vector<bool> repeats;
    double volume = 1.0;
    std::function<void()> volumeChanged;

    MprisEngine For(const MediaSession& session) {
        MprisEngine engine;
        engine.lengthSeconds = [this](int) { return length; };
        engine.artist = [](int track) { return track == 1 ? "Ann Arbor  " : ""; };
        engine.place = [this, &session] {
            return std::optional<MprisEngine::Place>(
                {seconds, session.CurrentTrack() == endedTrack});
        };
        engine.seekTo = [this](double to) {
            seeks.push_back(to);
            seconds = to;
        };
        engine.setRepeat = [this](bool repeat) { repeats.push_back(repeat); };
        engine.volume = [this] { return volume; };
        engine.setVolume = [this](double to) { volume = to; };
        engine.watchVolume = [this](std::function<void()> listener) {
            volumeChanged = std::move(listener);
        };
        return engine;
    }
};

// The player window with its media controls published on a private bus.
class MediaControlsTest : public PlayerTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
        PlayerTest::SetUp();
    }

    // Runs the window with the media controls serving it while `body` runs.
    void RunWithControls(const std::function<void(MprisServer&)>& body) {
        Run([&] {
            MprisEngine engine;
            engine.lengthSeconds = [this](int track) {
                ++lengthQueries;
                return std::optional<double>(track + 1);
            };
            MprisServer server(*player, {"marivenn", "Marivenn Music Player", "marivenn"},
                               std::move(engine));
            ASSERT_EQ(server.ServiceName().toStdString(), kBusName);
            body(server);
        });
    }

    // The same with `fake` as the engine; `seeked` counts the Seeked signals.
    void RunWithEngine(FakeEngine& fake, const std::function<void(MprisServer&)>& body) {
        Run([&] {
            MprisServer server(*player, {"marivenn", "Marivenn Music Player", "marivenn"},
                               fake.For(*player));
            ASSERT_EQ(server.ServiceName().toStdString(), kBusName);
            QSignalSpy spy(server.findChild<MprisPlayerAdaptor*>(), &MprisPlayerAdaptor::Seeked);
            seeked = &spy;
            body(server);
            seeked = nullptr;
        });
    }

    PrivateSessionBus bus;
    int lengthQueries = 0;
    QSignalSpy* seeked = nullptr;
};

TEST_F(MediaControlsTest, PlayerctlDrivesTheWindowThroughItsOwnHandlers) {
    LoadCatalogue(kThreeTracks);
    RunWithControls([&](MprisServer&) {
        EXPECT_EQ(Client("playerctl", {"--list-all"}), "marivenn");
        EXPECT_EQ(Ctl({"status"}), "Playing");
        EXPECT_EQ(
            Ctl({"metadata", "--format", "{{mpris:trackid}} {{xesam:title}} {{mpris:length}}"}),
            "'/net/marivenn/Player/Track/0' Intro 1000000");

        const std::string start0 = "StartPlayback(" + HandleText(pModule[0]) + ")";
        const std::string start1 = "StartPlayback(" + HandleText(pModule[1]) + ")";
        const std::string start2 = "StartPlayback(" + HandleText(pModule[2]) + ")";
        struct Step {
            const char* command;
            std::vector<std::string> calls;
            const char* status;
            const char* title;
            const char* statusLine;
            const char* caption;
            int line;
        };
        // Pause and resume as the button, next and previous as a double-click on the line
        // after or before the playing one, wrapping round the list.
        const Step steps[] = {
            {"pause",
             {"PausePlayback()"},
             "Paused",
             "Intro",
             "Playing Track: Intro   ",
             "&Resume",
             0},
            {"pause", {}, "Paused", "Intro", "Playing Track: Intro   ", "&Resume", 0},
            {"play-pause",
             {"ContinuePlayback()"},
             "Playing",
             "Intro",
             "Playing Track: Intro   ",
             "&Pause",
             0},
            {"play", {}, "Playing", "Intro", "Playing Track: Intro   ", "&Pause", 0},
            {"stop",
             {"PausePlayback()"},
             "Paused",
             "Intro",
             "Playing Track: Intro   ",
             "&Resume",
             0},
            {"next",
             {"HaltPlayback()", start1},
             "Playing",
             "Battle",
             "Playing Track: Battle",
             "Pause",
             1},
            {"previous",
             {"HaltPlayback()", start0},
             "Playing",
             "Intro",
             "Playing Track: Intro   ",
             "Pause",
             0},
            {"previous",
             {"HaltPlayback()", start2},
             "Playing",
             "The End",
             "Playing Track: The End",
             "Pause",
             2},
            {"next",
             {"HaltPlayback()", start0},
             "Playing",
             "Intro",
             "Playing Track: Intro   ",
             "Pause",
             0},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.command);
            audio.calls.clear();
            Ctl({step.command});
            EXPECT_EQ(audio.calls, step.calls);
            EXPECT_EQ(Ctl({"status"}), step.status);
            EXPECT_EQ(bPlaying != FALSE, std::string(step.status) == "Playing");
            EXPECT_EQ(Ctl({"metadata", "xesam:title"}), step.title);
            EXPECT_EQ(Text(IDC_STATUS), step.statusLine);
            EXPECT_EQ(Text(IDC_PAUSE), step.caption);
            EXPECT_EQ(List()->currentRow(), step.line);
        }
        // A track's length is asked for once, however often its metadata is read.
        EXPECT_EQ(lengthQueries, 3);
    });
}

TEST_F(MediaControlsTest, SeekAndSetPositionMoveWithinTheTrackAndIgnoreWhatLiesOutside) {
    LoadCatalogue(kThreeTracks);
    FakeEngine fake;
    RunWithEngine(fake, [&](MprisServer&) {
        EXPECT_TRUE(Has(PlayerProperties(), "string \"Position\" variant int64 4000000"));
        EXPECT_TRUE(Has(PlayerProperties(), "string \"CanSeek\" variant boolean true"));
        EXPECT_TRUE(Has(PlayerProperties(), "string \"Rate\" variant double 1"));
        const std::string track0 = "objpath:/net/marivenn/Player/Track/0";
        struct Case {
            const char* method;
            QStringList arguments;
            std::vector<double> seeks;  // what the engine was asked
            qlonglong seeked;           // the Seeked signal's position, -1: none
            int track;                  // the track afterwards
        };
        const Case cases[] = {
            {"Seek", {"int64:2000000"}, {6.0}, 6000000, 0},
            {"Seek", {"int64:-10000000"}, {0.0}, 0, 0},
            {"Seek", {"int64:6000000"}, {10.0}, 10000000, 0},
            // Past the end is the next track, as MPRIS asks.
            {"Seek", {"int64:6000001"}, {}, -1, 1},
            {"Seek", {"int64:9223372036854775807"}, {}, -1, 1},
            {"SetPosition", {QString::fromStdString(track0), "int64:3000000"}, {3.0}, 3000000, 0},
            {"SetPosition",
             {QString::fromStdString(track0), "int64:10000000"},
             {10.0},
             10000000,
             0},
            {"SetPosition", {QString::fromStdString(track0), "int64:10000001"}, {}, -1, 0},
            {"SetPosition", {QString::fromStdString(track0), "int64:-1"}, {}, -1, 0},
            {"SetPosition", {"objpath:/net/marivenn/Player/Track/1", "int64:3000000"}, {}, -1, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.method) + " " + c.arguments.join(' ').toStdString());
            if (player->CurrentTrack() != 0) {
                DoubleClickLine(0);
            }
            fake.seconds = 4.0;
            fake.seeks.clear();
            // The fake's jump back from the last case's place is not a seek of this one.
            QTest::qWait(50);
            seeked->clear();
            Send(QString("org.mpris.MediaPlayer2.Player.") + c.method, c.arguments);
            EXPECT_EQ(fake.seeks, c.seeks);
            ASSERT_EQ(seeked->count(), c.seeked < 0 ? 0 : 1);
            if (c.seeked >= 0) {
                EXPECT_EQ(seeked->at(0).at(0).toLongLong(), c.seeked);
            }
            EXPECT_EQ(player->CurrentTrack(), c.track);
        }
        // The track list's number and the module's own artist.
        DoubleClickLine(1);
        EXPECT_EQ(Ctl({"metadata", "--format", "{{xesam:trackNumber}}|{{xesam:artist}}"}),
                  "2|Ann Arbor");
    });
}

TEST_F(MediaControlsTest, OnlyAFiniteLengthIsShownAndOnlyItCanBeSought) {
    LoadCatalogue(kThreeTracks);
    FakeEngine fake;
    fake.seconds = 1.0;
    Run([&] {
        constexpr double kInfinite = std::numeric_limits<double>::infinity();
        const std::pair<std::optional<double>, const char*> cases[] = {
            {2.5, "2500000"},        {std::nullopt, nullptr}, {0.0, nullptr},
            {-1.0, nullptr},         {kInfinite, nullptr},    {-kInfinite, nullptr},
            {std::nan(""), nullptr}, {1e300, nullptr},
        };
        for (const auto& [length, shown] : cases) {
            SCOPED_TRACE(length ? std::to_string(*length) : "unknown");
            fake.length = length;
            fake.seeks.clear();
            MprisServer server(*player, {"marivenn", "Marivenn Music Player", "marivenn"},
                               fake.For(*player));
            const std::string properties = PlayerProperties();
            EXPECT_EQ(Has(properties, "mpris:length"), shown != nullptr) << properties;
            if (shown != nullptr) {
                EXPECT_TRUE(Has(properties, std::string("int64 ") + shown)) << properties;
            }
            EXPECT_EQ(Has(properties, "string \"CanSeek\" variant boolean true"), shown != nullptr);
            Send("org.mpris.MediaPlayer2.Player.Seek", {"int64:1000"});
            EXPECT_EQ(fake.seeks.empty(), shown == nullptr);
        }
    });
}

TEST_F(MediaControlsTest, LoopStatusDecidesWhatFollowsTheEndOfATrack) {
    LoadCatalogue(kThreeTracks);
    FakeEngine fake;
    // Short, and standing at its start: each time its end is due, it has started again.
    fake.length = 0.5;
    fake.seconds = 0.0;
    RunWithEngine(fake, [&](MprisServer&) {
        // "Track": the track repeats; its start again is announced as a jump back.
        EXPECT_EQ(Ctl({"loop"}), "Track");
        EXPECT_TRUE(QTest::qWaitFor([&] { return seeked->count() > 0; }, 2000));
        EXPECT_EQ(player->CurrentTrack(), 0);

        const std::string start1 = "StartPlayback(" + HandleText(pModule[1]) + ")";
        const std::string start0 = "StartPlayback(" + HandleText(pModule[0]) + ")";
        struct Step {
            const char* mode;
            int endedLine;
            std::vector<std::string> calls;
            const char* statusLine;
            const char* caption;
            int line;
        };
        // As a double-click on the next line; "None" pauses after the last line instead of
        // wrapping round.
        const Step steps[] = {
            {"Playlist", 0, {"HaltPlayback()", start1}, "Playing Track: Battle", "Pause", 1},
            {"Playlist", 2, {"HaltPlayback()", start0}, "Playing Track: Intro   ", "Pause", 0},
            {"None", 0, {"HaltPlayback()", start1}, "Playing Track: Battle", "Pause", 1},
            {"None", 2, {"PausePlayback()"}, "Playing Track: The End", "&Resume", 2},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.mode) + " at line " + std::to_string(step.endedLine));
            fake.repeats.clear();
            Ctl({"loop", step.mode});
            EXPECT_EQ(Ctl({"loop"}), step.mode);
            EXPECT_EQ(fake.repeats, std::vector<bool>{false});
            if (player->CurrentTrack() != step.endedLine) {
                DoubleClickLine(step.endedLine);
            }
            audio.calls.clear();
            fake.endedTrack = step.endedLine;
            EXPECT_TRUE(QTest::qWaitFor([&] { return !audio.calls.empty(); }, 2000));
            fake.endedTrack = -1;
            QTest::qWait(100);
            EXPECT_EQ(audio.calls, step.calls);
            EXPECT_EQ(Text(IDC_STATUS), step.statusLine);
            EXPECT_EQ(Text(IDC_PAUSE), step.caption);
            EXPECT_EQ(List()->currentRow(), step.line);
            if (!player->IsPlaying()) {
                Click(IDC_PAUSE);
            }
        }
        // Shuffle is not offered, and a mode MPRIS does not name is refused.
        Send("org.freedesktop.DBus.Properties.Set",
             {"string:org.mpris.MediaPlayer2.Player", "string:LoopStatus", "variant:string:Once"});
        EXPECT_EQ(Ctl({"loop"}), "None");
        EXPECT_FALSE(Has(PlayerProperties(), "Shuffle"));
        Ctl({"loop", "Track"});
        EXPECT_EQ(fake.repeats.back(), true);
    });
}

TEST_F(MediaControlsTest, VolumeIsTheEnginesAndAChangeMadeElsewhereIsAnnounced) {
    LoadCatalogue(kThreeTracks);
    FakeEngine fake;
    RunWithEngine(fake, [&](MprisServer&) {
        EXPECT_EQ(Ctl({"volume"}), "1.000000");
        // Table: what a client sets, what the engine is given.
        const std::pair<const char*, double> cases[] = {
            {"0.5", 0.5}, {"1.5", 1.0}, {"0", 0.0}, {"0.25", 0.25}};
        for (const auto& [set, given] : cases) {
            SCOPED_TRACE(set);
            Ctl({"volume", set});
            EXPECT_EQ(fake.volume, given);
        }

        QProcess follow;
        follow.start("playerctl", {"--player=marivenn", "--follow", "volume"});
        QStringList seen;
        const auto arrives = [&](const QString& line) {
            return QTest::qWaitFor(
                [&] {
                    while (follow.canReadLine()) {
                        seen << QString::fromUtf8(follow.readLine()).trimmed();
                    }
                    return seen.contains(line);
                },
                kClientTimeoutMs);
        };
        ASSERT_TRUE(arrives("0.250000")) << seen.join('|').toStdString();
        // The desktop's mixer changes it: the engine hears of it on a thread of its own.
        fake.volume = 0.75;
        std::thread([&] { fake.volumeChanged(); }).join();
        EXPECT_TRUE(arrives("0.750000")) << seen.join('|').toStdString();
        follow.terminate();
        follow.waitForFinished();
    });
}

TEST_F(MediaControlsTest, AnEmptyListOffersNoControlAndIgnoresRequests) {
    LoadCatalogue({});
    RunWithControls([&](MprisServer&) {
        const std::string player = Send("org.freedesktop.DBus.Properties.GetAll",
                                        {"string:org.mpris.MediaPlayer2.Player"});
        for (const char* property :
             {"string \"CanControl\" variant boolean false",
              "string \"CanPlay\" variant boolean false",
              "string \"CanGoNext\" variant boolean false",
              "variant object path \"/org/mpris/MediaPlayer2/TrackList/NoTrack\""}) {
            EXPECT_NE(player.find(property), std::string::npos) << property << " not in " << player;
        }
        // playerctl itself refuses when CanControl is false; a client that asks anyway is
        // ignored.
        for (const char* method : {"PlayPause", "Pause", "Stop", "Next", "Previous"}) {
            Send(QString("org.mpris.MediaPlayer2.Player.") + method);
        }
        EXPECT_TRUE(audio.calls.empty());
        EXPECT_EQ(Text(IDC_PAUSE), "&Pause");
    });
}

TEST_F(MediaControlsTest, EveryChangeReachesAFollowingClientWhicheverSideMadeIt) {
    LoadCatalogue(kThreeTracks);
    RunWithControls([&](MprisServer&) {
        QProcess follow;
        follow.start("playerctl", {"--player=marivenn", "--follow", "metadata", "--format",
                                   "{{status}} {{xesam:title}}"});
        QStringList seen;
        const auto arrives = [&](const QString& line) {
            return QTest::qWaitFor(
                [&] {
                    while (follow.canReadLine()) {
                        seen << QString::fromUtf8(follow.readLine()).trimmed();
                    }
                    return seen.contains(line);
                },
                kClientTimeoutMs);
        };
        ASSERT_TRUE(arrives("Playing Intro")) << seen.join('|').toStdString();

        Click(IDC_PAUSE);
        EXPECT_TRUE(arrives("Paused Intro")) << seen.join('|').toStdString();
        DoubleClickLine(2);
        EXPECT_TRUE(arrives("Playing The End")) << seen.join('|').toStdString();
        Ctl({"next"});
        EXPECT_TRUE(arrives("Playing Intro")) << seen.join('|').toStdString();
        Click(IDC_PAUSE);
        Ctl({"play"});
        EXPECT_TRUE(arrives("Paused Intro")) << seen.join('|').toStdString();

        follow.terminate();
        follow.waitForFinished();
    });
}

TEST_F(MediaControlsTest, RaiseRestoresTheMinimisedWindowAndActivatesIt) {
    LoadCatalogue(kThreeTracks);
    RunWithControls([&](MprisServer&) {
        QWidget* window = player->GetSafeHwnd();
        window->showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }));
        Send("org.mpris.MediaPlayer2.Raise");
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    });
}

// Without a session bus the player runs as before, and says nothing about it.
TEST_F(PlayerTest, WithoutASessionBusNothingIsPublishedAndNothingSaid) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // No bus socket where the bus library looks when no address is given.
    const std::string runtime = dir.File("runtime");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string said = dir.File("stderr.txt");
    LoadCatalogue(kThreeTracks);

    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    QString serviceName = "unset";
    Run([&] {
        MprisServer server(*player, {"marivenn", "Marivenn Music Player", "marivenn"}, {});
        serviceName = server.ServiceName();
        Click(IDC_PAUSE);
    });
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);

    EXPECT_TRUE(serviceName.isEmpty());
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"PausePlayback()"}));
    EXPECT_EQ(std::filesystem::file_size(said), 0u);
}

// The whole program with the recording audio library: the application publishes the media
// controls under the names of the installed player, and Quit ends the program as Exit does.
class MediaControlsAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
        dir.Enter();
        dir.Write("marivenn.dat",
                  MakePack({MakeCatalogue({{"ONE.MOD", "One"}}), {"ONE.MOD", Pattern(30)}}));
    }

    PrivateSessionBus bus;
    TempDir dir;
    ScriptedUiService ui;
    RecordingAudioLibrary audio;
};

RecordingAudioLibrary* g_audio = nullptr;
std::size_t g_callsBeforeQuit = 0;
std::string g_rootProperties;

// As soon as the player window runs: reads the root properties, then asks it to quit.
void QuitTheWindowWhenItRuns() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (qobject_cast<QDialog*>(QApplication::activeModalWidget()) == nullptr) {
            return;
        }
        poll->stop();
        g_rootProperties = RootProperties();
        g_callsBeforeQuit = g_audio->calls.size();
        Send("org.mpris.MediaPlayer2.Quit");
    });
    poll->start(10);
}

// As soon as the player window runs, opens its About box; once that runs, asks the player to
// quit.
void QuitWhileTheAboutBoxIsOpen() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        static QWidget* player = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        if (player == nullptr) {
            player = modal;
            // Outside this timer's slot, which does not fire again while it runs.
            QTimer::singleShot(0, [] { theApp.m_pMainWnd->SendSysCommand(ID_SYS_ABOUT); });
        } else if (modal != player) {
            poll->stop();
            g_callsBeforeQuit = g_audio->calls.size();
            Send("org.mpris.MediaPlayer2.Quit");
        }
    });
    poll->start(10);
}

std::string NameOwned() {
    std::FILE* reply = popen(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.marivenn",
        "r");
    std::string text;
    char buffer[256];
    while (reply != nullptr && std::fgets(buffer, sizeof buffer, reply) != nullptr) {
        text += buffer;
    }
    if (reply != nullptr) {
        pclose(reply);
    }
    return QString::fromStdString(text).simplified().section(' ', -2).toStdString();
}

TEST_F(MediaControlsAppTest, QuitEndsTheProgramAfterTheShutdownCalls) {
    g_audio = &audio;
    qAddPreRoutine(QuitTheWindowWhenItRuns);
    std::string exe = "/usr/games/marivenn";
    char* argv[] = {exe.data(), nullptr};
    EXPECT_EQ(AfxWinMain(1, argv), 0);

    // The menu entry is installed as marivenn.desktop.
    const std::string entry = std::filesystem::path(MARIVENN_DESKTOP_ENTRY).filename().string();
    ASSERT_EQ(entry, "marivenn.desktop.in");
    const QString root = QString::fromStdString(g_rootProperties);
    for (const char* property :
         {"string \"Identity\" variant string \"Marivenn Music Player\"",
          "string \"DesktopEntry\" variant string \"marivenn\"",
          "string \"CanQuit\" variant boolean true", "string \"CanRaise\" variant boolean true",
          "string \"HasTrackList\" variant boolean false"}) {
        EXPECT_TRUE(root.contains(property)) << property << " not in " << g_rootProperties;
    }
    ASSERT_GT(g_callsBeforeQuit, 0u);
    EXPECT_EQ(std::vector<std::string>(audio.calls.begin() + g_callsBeforeQuit, audio.calls.end()),
              (std::vector<std::string>{"HaltPlayback()", "ReleaseVoices()", "CloseOutput()"}));
    EXPECT_EQ(NameOwned(), "boolean false");
}

// A desktop's Quit does not wait for the user to close the About box first.
TEST_F(MediaControlsAppTest, QuitEndsTheProgramWhileTheAboutBoxIsOpen) {
    g_audio = &audio;
    qAddPreRoutine(QuitWhileTheAboutBoxIsOpen);
    std::string exe = "/usr/games/marivenn";
    char* argv[] = {exe.data(), nullptr};
    EXPECT_EQ(AfxWinMain(1, argv), 0);

    ASSERT_GT(g_callsBeforeQuit, 0u);
    EXPECT_EQ(std::vector<std::string>(audio.calls.begin() + g_callsBeforeQuit, audio.calls.end()),
              (std::vector<std::string>{"HaltPlayback()", "ReleaseVoices()", "CloseOutput()"}));
}

}  // namespace
