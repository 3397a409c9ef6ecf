// The one seam between the player and the desktop's modal services: message boxes, file
// dialogs and the help engine. A real run installs the Qt implementation; tests install a
// scripted one that answers from a list and logs what was asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/framework/Afx.h"

// Answers why a path the user confirmed in a file dialog may not be taken, in the words the
// user reads, or nothing when it may.
using FileRefusal = std::function<std::optional<std::string>(const std::string& path)>;

struct FileDialogRequest {
    bool bOpen = true;             // Open dialog when true, Save As otherwise
    std::string defaultExtension;  // appended to a typed name without extension
    std::string proposedName;      // file name shown in the name field
    UINT flags = 0;                // OFN_ flags
    std::string filter;            // bar-separated "Description|pattern|...||"
    // When set, a confirmed path for which it answers a text is refused before any question
    // about replacing it: the text is shown in an exclamation box and the dialog stays open.
    FileRefusal refuse;
};

// What a piece of work that runs on a worker thread tells the box that shows it.
class WorkProgress {
public:
    virtual ~WorkProgress() = default;
    // From the worker: `done` of `total` units are done. False once the user has cancelled;
    // the work should then undo what it did and end.
    virtual bool Report(std::uint64_t done, std::uint64_t total) = 0;
};

class UiService {
public:
    virtual ~UiService() = default;

    // Shows a modal box with an OK button and the icon of `style`; returns IDOK.
    virtual int MessageBox(const std::string& title, const std::string& text, UINT style) = 0;

    // Runs a modal file dialog; the confirmed full path, or nothing on Cancel.
    virtual std::optional<std::string> FileDialog(const FileDialogRequest& request) = 0;

    // Asks the help engine to show `context` of `helpFile`; false when it cannot start.
    virtual bool ShowHelp(const std::string& helpFile, unsigned long context) = 0;

    // Runs `work` on a worker thread and returns once it has ended. Meanwhile the windows go
    // on painting and the desktop's requests are answered, but they take no input; once the
    // work has taken longer than a second, a modal box shows `text`, how far the work has
    // come and a Cancel button. An exception that leaves `work` is thrown again here.
    virtual void RunWork(const std::string& text,
                         const std::function<void(WorkProgress&)>& work) = 0;
};

// The installed service. Installing replaces the previous one without taking ownership.
UiService& AfxGetUiService();
void AfxSetUiService(UiService* service);
bool AfxHasUiService();
