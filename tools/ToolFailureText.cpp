#include "tools/ToolFailureText.h"

#include <cstdio>
#include <cstring>

#include "archive/Result.h"
#include "tools/PackWriter.h"

namespace {
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Failures of reading and writing files, which name the file and the system's reason.
std::string FileFailureText(const Result& result) {
    if (result.kind == FailureKind::kReadFailed) {
        return "cannot read " + result.detail +
               (result.error != 0 ? std::string(": ") + std::strerror(result.error) : "");
    }
    return "cannot write " + result.detail + ": " + std::strerror(result.error);
}
}  // namespace

std::string ToolFailureText(const Result& result) {
    const std::string& detail = result.detail;
    switch (result.kind) {
        case FailureKind::kNameEmpty:
            return "a member name is empty";
        case FailureKind::kNameTooLong:
            return "member name " + Quoted(detail) + " is longer than 12 characters";
        case FailureKind::kNameUnstorable:
            return "member name " + Quoted(detail) + " holds a byte the archive cannot store";
        case FailureKind::kNameUsedTwice:
            return "member name " + Quoted(MemberNameFor(detail)) + " is used twice (" + detail +
                   ")";
        case FailureKind::kTitleTooLong:
            return "title " + Quoted(detail) + " is longer than 35 characters";
        case FailureKind::kTitleHasZero:
            return "a title holds a zero byte";
        case FailureKind::kArchiveTooLarge:
            return "the archive would be larger than 2 GiB";
        case FailureKind::kTooManySamples:
            return "a module holds at most 31 samples";
        case FailureKind::kModOrderLength:
            return "a module's order list holds 1 to 128 patterns";
        case FailureKind::kXmOrderLength:
            return "a module's order list holds 1 to 256 patterns";
        case FailureKind::kOrderNamesMissingPattern:
            return "the order list names a pattern that does not exist";
        case FailureKind::kSampleBreaksLimits:
            return "sample " + Quoted(detail) + " breaks the format's limits";
        case FailureKind::kChannelCount:
            return "a module has 1 to 32 channels";
        case FailureKind::kTooManyInstrumentsOrPatterns:
            return "a module holds at most 128 instruments and 256 patterns";
        case FailureKind::kPatternRows:
            return "a pattern has 1 to 256 rows of one cell per channel";
        default:
            return FileFailureText(result);
    }
}

bool PrintedFailure(const Result& result, const std::string& prefix) {
    if (!result) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), ToolFailureText(result).c_str());
    }
    return !result;
}
