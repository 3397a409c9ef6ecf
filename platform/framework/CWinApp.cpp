#include "platform/framework/CWinApp.h"

#include <cassert>

#include "platform/framework/CWnd.h"
#include "platform/framework/UiService.h"

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp::CWinApp(const char* appName) {
    assert(g_app == nullptr && "only one application object may exist");
    g_app = this;
    if (appName != nullptr) {
        m_strAppName = appName;
    }
}

CWinApp::~CWinApp() {
    g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

std::string CWinApp::GetHelpFilePath() const {
    std::string path = m_strExePath;
    const std::size_t name = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const std::size_t nameStart = name == std::string::npos ? 0 : name + 1;
    // A dot that starts the file name does not start an extension.
    if (dot != std::string::npos && dot > nameStart) {
        path.erase(dot);
    }
    return path + ".HLP";
}

void CWinApp::OnHelp() {
    const CWnd* window = AfxGetModalWindow();
    const unsigned long context = window != nullptr ? window->GetHelpContext() : 0;
    if (!AfxGetUiService().ShowHelp(GetHelpFilePath(), context)) {
        AfxMessageBox("Failed to launch help.", MB_OK | MB_ICONEXCLAMATION);
    }
}
