#include "platform/framework/AfxWinMain.h"

#include <QApplication>
#include <QFileInfo>
#include <cassert>
#include <cstdio>

#include "platform/framework/Accessibility.h"
#include "platform/framework/CDialog.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/QtUiService.h"
#include "platform/framework/StopSignals.h"

namespace {
// The name the framework gives the application: the executable's file name without its
// folder and its last extension.
std::string NameFromPath(const QString& path) {
    return QFileInfo(path).completeBaseName().toStdString();
}

// Qt aborts the process when it finds no window system; say so plainly instead.
bool HasWindowSystem() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
}  // namespace

int AfxWinMain(int argc, char** argv) {
    if (!HasWindowSystem()) {
        std::fprintf(stderr, "%s: no display to show the window on (DISPLAY is not set)\n",
                     argc > 0 ? argv[0] : "marivenn");
        return 1;
    }
    // Before Qt starts: a stop signal that comes while it does waits for the first loop.
    StopSignals::InstallHandlers();
    // Qt joins the accessibility bus only if a screen reader runs when it starts; one that
    // the user turns on later would never reach the player.
    JoinAccessibilityBusAlways();
    QApplication qapp(argc, argv);
    // A stop closes what is open, innermost first, and ends the main dialog's run as Cancel,
    // so the application's own shutdown follows.
    const StopSignals stopSignals([] {
        CDialog::EndModalWindowsAbove(nullptr);
        // Dialogs whose modal run has begun but whose window has not shown yet.
        CDialog::EndModalRuns(IDCANCEL);
    });
    CWinApp* app = AfxGetApp();
    assert(app != nullptr && "the program defines no application object");

    // The name the program was started under; a copy or link of the executable under
    // another name titles its boxes with that name.
    const QString invoked = argc > 0 && argv[0][0] != '\0'
                                ? QString::fromLocal8Bit(argv[0])
                                : QCoreApplication::applicationFilePath();
    if (app->m_strAppName.empty()) {
        app->m_strAppName = NameFromPath(invoked);
    }
    app->m_strExePath = QFileInfo(invoked).absoluteFilePath().toStdString();
    AfxSetAppName(app->m_strAppName);

    QtUiService desktop;
    if (!AfxHasUiService()) {
        AfxSetUiService(&desktop);
    }

    if (app->InitInstance()) {
        QApplication::exec();
    }
    const int status = app->ExitInstance();
    if (&AfxGetUiService() == &desktop) {
        AfxSetUiService(nullptr);
    }
    return status;
}
