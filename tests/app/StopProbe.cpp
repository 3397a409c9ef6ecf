// The player for the polite-stop tests: the real program with the real engine, plus a log
// that the test reads while it runs. Every call into the engine and every window that shows
// are written, one line each, to the file named by MARIVENN_PROBE_LOG as they happen. Once
// the player window shows, MARIVENN_PROBE_OPEN says what to open in it, as a user would: "about"
// (the About box from the system menu), "open" (a click on Open), "menu" (the pop-up menu) or
// "help" (F1, whose help page is missing here, so a box says so).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "platform/audio/EngineAudioLibrary.h"
#include "platform/framework/AfxWinMain.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/CWnd.h"
#include "ui/Resource.h"

namespace {
int g_log = -1;

void LogLine(const std::string& line) {
    const std::string text = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(g_log, text.data(), text.size());
}

// The real engine, each call logged before it runs.
class LoggedEngine final : public AudioLibrary {
public:
    int StartLibrary() override {
        Log("StartLibrary");
        return engine.StartLibrary();
    }
    int OpenOutput(const AudioOutputInfo* info) override {
        Log("OpenOutput");
        return engine.OpenOutput(info);
    }
    int AllocateVoices(std::int32_t count) override {
        Log("AllocateVoices");
        return engine.AllocateVoices(count);
    }
    int LoadModuleAt(const char* path, ModuleHandle* slot, std::int32_t offset) override {
        Log("LoadModuleAt");
        return engine.LoadModuleAt(path, slot, offset);
    }
    int DescribeError(int code, char* buffer, int capacity) override {
        Log("DescribeError");
        return engine.DescribeError(code, buffer, capacity);
    }
    int StartPlayback(ModuleHandle module) override {
        Log("StartPlayback");
        return engine.StartPlayback(module);
    }
    int HaltPlayback() override {
        Log("HaltPlayback");
        return engine.HaltPlayback();
    }
    int PausePlayback() override {
        Log("PausePlayback");
        return engine.PausePlayback();
    }
    int ContinuePlayback() override {
        Log("ContinuePlayback");
        return engine.ContinuePlayback();
    }
    int ReleaseVoices() override {
        Log("ReleaseVoices");
        return engine.ReleaseVoices();
    }
    int CloseOutput() override {
        Log("CloseOutput");
        return engine.CloseOutput();
    }

private:
    static void Log(const char* call) { LogLine(std::string("call ") + call); }
    EngineAudioLibrary engine;
};

QWidget* Control(int id) {
    CWnd* main = AfxGetApp()->m_pMainWnd;
    CWnd* control = main != nullptr ? main->GetDlgItem(id) : nullptr;
    return control != nullptr ? control->GetSafeHwnd() : nullptr;
}

QWidget* TrackList() {
    return Control(IDC_TRACKLIST);
}

// Logs each window as it shows and opens what the test asked for once the player shows.
class Probe final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow()) {
            return false;
        }
        auto* window = static_cast<QWidget*>(watched);
        LogLine(std::string("shown ") + window->metaObject()->className() + ' ' +
                window->windowTitle().toStdString());
        const char* asked = std::getenv("MARIVENN_PROBE_OPEN");
        const std::string open = asked != nullptr ? asked : "";
        if (auto* menu = qobject_cast<QMenu*>(window); menu != nullptr && open == "about") {
            QTimer::singleShot(0, menu, [menu] { ChooseAbout(menu); });
        } else if (!m_opened && TrackList() != nullptr && TrackList()->window() == window) {
            m_opened = true;
            QTimer::singleShot(0, this, [open] { Open(open); });
        }
        return false;
    }

private:
    static void Open(const std::string& what) {
        QWidget* list = TrackList();
        if (what == "about") {
            QTest::keyClick(list, Qt::Key_Space, Qt::AltModifier);
        } else if (what == "open") {
            QTest::mouseClick(Control(IDC_OPEN), Qt::LeftButton);
        } else if (what == "menu") {
            QTest::keyClick(list, Qt::Key_Menu);
        } else if (what == "help") {
            QTest::keyClick(list, Qt::Key_F1);
        }
    }

    static void ChooseAbout(QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->data().toUInt() == ID_SYS_ABOUT) {
                menu->setActiveAction(action);
            }
        }
        QTest::keyClick(menu, Qt::Key_Return);
    }

    bool m_opened = false;
};

void InstallProbe() {
    auto* probe = new Probe;
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}
Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
}  // namespace

int main(int argc, char** argv) {
    const char* log = std::getenv("MARIVENN_PROBE_LOG");
    g_log =
        ::open(log != nullptr ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    LoggedEngine engine;
    InstallAudioLibrary(&engine);
    const int status = AfxWinMain(argc, argv);
    InstallAudioLibrary(nullptr);
    return status;
}
