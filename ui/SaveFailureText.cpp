#include "ui/SaveFailureText.h"

#include <cstring>

#include "archive/ArchiveText.h"
#include "archive/Result.h"

namespace {
std::string ErrnoText(int error) {
    return std::strerror(error);
}

// A member's name as a message shows it: the archive's Windows-1252 turned into the UTF-8 of
// the rest of the text.
std::string Quoted(const std::string& name) {
    return "\"" + ArchiveTextToUtf8(name) + "\"";
}

// Why the save failed, as the part of the message after the file's name.
std::string Reason(const Result& result) {
    switch (result.kind) {
        case FailureKind::kMemberMissing:
            return "the track's file " + Quoted(result.detail) + " is missing from the archive";
        case FailureKind::kArchiveNotOpen:
            return "the archive is not open";
        case FailureKind::kArchiveUnreadable:
            return "the archive cannot be read (" + ErrnoText(result.error) + ")";
        case FailureKind::kMemberOutsideArchive:
            return "the archive's entry for " + Quoted(result.detail) +
                   " is damaged (it points outside the archive)";
        case FailureKind::kArchiveEnded:
            return "the archive ended before all of " + Quoted(result.detail) + " could be read";
        case FailureKind::kIsFolder:
            return "it is a folder";
        case FailureKind::kNotRegularFile:
            return "it is not a regular file";
        case FailureKind::kRunningArchive:
            return "it is the soundtrack archive the player is running from";
        case FailureKind::kWriteFailed:
            return "writing failed (" + ErrnoText(result.error) + ")";
        case FailureKind::kOverwriteFailed:
            return "its folder cannot be written to, and writing over the file failed (" +
                   ErrnoText(result.error) + ")";
        case FailureKind::kOverwriteStopped:
            return "writing over the file was stopped, and putting its old contents back failed";
        default:
            return ErrnoText(result.error);
    }
}

// What became of a file that was being written over in place.
std::string Aftermath(Overwritten overwritten) {
    switch (overwritten) {
        case Overwritten::kPutBack:
            return "; the file was left as it was";
        case Overwritten::kMaybeIncomplete:
            return "; the file may now be incomplete";
        case Overwritten::kNo:
            break;
    }
    return {};
}
}  // namespace

std::string SaveFailureText(const Result& result, const std::string& destination) {
    if (result || result.kind == FailureKind::kCancelled) {
        return {};
    }
    if (result.kind == FailureKind::kNoDestination) {
        return "Could not save: no file name was given.";
    }
    return "Could not save \"" + destination + "\": " + Reason(result) +
           Aftermath(result.overwritten) + ".";
}
