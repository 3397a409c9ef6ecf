// The desktop's media controls, driven by real clients (playerctl, dbus-send) over a private
// session bus against the real player window, the recording audio library behind it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/CPlayerApp.h"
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
            MprisServer server(*player, {"marivenn", "Marivenn Music Player", "marivenn"},
                               [this](int track) {
                                   ++lengthQueries;
                                   return std::optional<std::int64_t>((track + 1) * 1000000LL);
                               });
            ASSERT_EQ(server.ServiceName().toStdString(), kBusName);
            body(server);
        });
    }

    PrivateSessionBus bus;
    int lengthQueries = 0;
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
