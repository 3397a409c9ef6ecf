#include "tests/support/ScriptedUiService.h"

#include <utility>

#include "archive/CPackFile.h"

// The archive reader's message comes as the application shows it, so a test without the
// application still sees every box the program would show.
ScriptedUiService::ScriptedUiService()
    : m_previousPackHook(CPackFile::SetMessageHook(
          [](const char* text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); })) {
    AfxSetUiService(this);
}
ScriptedUiService::~ScriptedUiService() {
    AfxSetUiService(nullptr);
    CPackFile::SetMessageHook(std::move(m_previousPackHook));
}

int ScriptedUiService::MessageBox(const std::string& title, const std::string& text, UINT style) {
    boxes.push_back({title, text, style});
    if (onBox) {
        onBox(boxes.back());
    }
    return IDOK;
}

std::optional<std::string> ScriptedUiService::FileDialog(const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    // A refused path keeps the dialog open: the next answer is the user's next try.
    while (!fileAnswers.empty()) {
        std::optional<std::string> answer = fileAnswers.front();
        fileAnswers.pop_front();
        if (answer && request.refuse) {
            if (const std::optional<std::string> refusal = request.refuse(*answer)) {
                AfxMessageBox(*refusal, MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
        }
        return answer;
    }
    return std::nullopt;
}

bool ScriptedUiService::ShowHelp(const std::string& helpFile, unsigned long context) {
    helpRequests.push_back({helpFile, context});
    return helpStarts;
}

void ScriptedUiService::RunWork(const std::string& text,
                                const std::function<void(WorkProgress&)>& work) {
    works.push_back(text);
    if (onWork) {
        onWork(text, work);
        return;
    }
    struct GoOn final : WorkProgress {
        bool Report(std::uint64_t, std::uint64_t) override { return true; }
    } progress;
    work(progress);
}
