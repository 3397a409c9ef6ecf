// How a piece of the program's own file work ended: done, or failed with the kind of
// failure, the errno of the system call behind it and the name or path it concerns. The
// words a person reads are made from it where the failure is shown, not where it happens.
#pragma once

#include <string>
#include <utility>

enum class FailureKind {
    kNone,
    kCancelled,  // the user stopped the work; nothing to tell them

    // Copying a member out of the archive (detail: the member's name where one is named).
    kNoDestination,
    kMemberMissing,
    kArchiveNotOpen,
    kArchiveUnreadable,  // errno
    kMemberOutsideArchive,
    kArchiveEnded,

    // Files read and written (errno; detail: the path where the caller names one).
    kPathUnresolved,  // a link could not be followed, or what is at the path not examined
    kIsFolder,
    kNotRegularFile,
    kRunningArchive,  // the archive the player runs from
    kCreateFailed,    // the new file could not be created, or an old one opened for writing
    kWriteFailed,
    kRenameFailed,
    kOverwriteFailed,   // writing over a file in place, in a folder that takes no new file
    kOverwriteStopped,  // stopped in place, and the old contents could not be put back
    kReadFailed,        // errno 0 when only the stream knew of the error

    // What an archive and its catalogue can hold (detail: the name, title or input path).
    kNameEmpty,
    kNameTooLong,
    kNameUnstorable,
    kNameUsedTwice,  // detail: the input whose name is taken
    kTitleTooLong,
    kTitleHasZero,
    kArchiveTooLarge,

    // What the module formats can hold (detail: the sample's name).
    kTooManySamples,
    kModOrderLength,
    kXmOrderLength,
    kOrderNamesMissingPattern,
    kSampleBreaksLimits,
    kChannelCount,
    kTooManyInstrumentsOrPatterns,
    kPatternRows,

    // Loading a module to play (errno of the system call where one failed; otherwise detail:
    // the decoding library's own words, where it gave some). A file that cannot be read is
    // kReadFailed, one that is no regular file kNotRegularFile.
    kFileNotFound,
    kOffsetOutsideFile,
    kNotAModule,
    kOutOfMemory,
};

// What became of an existing file that was being written over in place when the work failed.
enum class Overwritten { kNo, kPutBack, kMaybeIncomplete };

struct [[nodiscard]] Result {
    FailureKind kind = FailureKind::kNone;
    int error = 0;       // errno of the call that failed; 0 when no call did
    std::string detail;  // the name or path the failure concerns
    Overwritten overwritten = Overwritten::kNo;

    static Result Failed(FailureKind kind, int error = 0, std::string detail = {}) {
        return {kind, error, std::move(detail)};
    }

    // True when the work was done.
    explicit operator bool() const { return kind == FailureKind::kNone; }
};
