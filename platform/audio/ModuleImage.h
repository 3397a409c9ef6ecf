// What the engine keeps of a loaded module: the bytes libopenmpt read while loading it, and
// the length of the stream it saw. A decoder built later from these sees exactly the stream
// the load saw, so it decodes the same song, while the module's file is not held open and
// nothing past the furthest byte libopenmpt asked for is kept. For ProTracker modules that is
// the module's own last byte: what follows it in an archive is neither read nor kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/Result.h"

struct ModuleImage {
    std::vector<std::uint8_t> bytes;  // the stream's first bytes, up to the furthest one read
    std::int64_t length = 0;          // from the module's offset to the end of its file
};

// Checks the module that starts `offset` bytes into the open `file`, `length` bytes before
// the file's end, with libopenmpt, and fills `image` with what a decoder needs later.
// `image` is untouched on failure, which is kOutOfMemory, kReadFailed or kNotAModule with
// libopenmpt's words as the detail when it gave some.
Result ReadModuleImage(std::FILE* file, std::int64_t offset, std::int64_t length,
                       ModuleImage& image);

// Has libopenmpt build what every module it creates shares (its resampler's tables): the
// first module of a process otherwise takes some 10 ms longer to load than the next ones.
void PrepareLibOpenMpt();

// libopenmpt's error callback for every module this engine creates: errors are stored for the
// caller instead of going to libopenmpt's log, which would print them.
int StoreOpenMptError(int error, void* user);
