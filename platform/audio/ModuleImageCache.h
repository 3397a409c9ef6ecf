// The module images the engine keeps, one per distinct bytes: loads of the same file (device
// and inode) at the same offset share one image as long as the file keeps its size and its
// times, so an archive that names one module in many records costs that module once. A file
// that has changed since is read afresh. Images stay until the cache goes: a handle to one
// is usable for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/audio/ModuleImage.h"

class ModuleImageCache {
public:
    // The image of the module that starts `offset` bytes into the file at `path`: the one
    // already kept for the same bytes, else a new one read and checked by libopenmpt. Only
    // regular files are read, and the open never waits. `image` is untouched on failure: the
    // failures of ReadModuleImage, and kFileNotFound, kOutOfMemory or kReadFailed with the
    // errno of the system call that failed, kNotRegularFile and kOffsetOutsideFile.
    Result Load(const std::string& path, std::int64_t offset, const ModuleImage*& image);
    // Bytes kept by all images, each counted once.
    std::size_t KeptBytes() const;

private:
    // What tells the bytes of a load apart; equal sources read equal bytes.
    struct Source {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t offset = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        auto operator<=>(const Source&) const = default;
    };

    std::map<Source, ModuleImage> m_images;
};
