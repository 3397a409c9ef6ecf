// The words the archive and demo tools print when their work fails.
#pragma once

#include <string>

struct Result;

// What went wrong, as the part of the tool's message after its name.
std::string ToolFailureText(const Result& result);

// For programs that give up at the first failure: true when `result` is one, after printing
// `prefix` and its words on standard error.
bool PrintedFailure(const Result& result, const std::string& prefix = {});
