// The words the player window shows when Save fails.
#pragma once

#include <string>

struct Result;

// The whole message for a Save to `destination` that ended with `result`, or an empty string
// when there is nothing to tell: the copy was done, or the user stopped it.
std::string SaveFailureText(const Result& result, const std::string& destination);
