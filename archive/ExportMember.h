// Copies one member of the pack archive, unchanged, into a file the user chose. Window-free:
// the player window turns a failure into the text of a message box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/CPackFile.h"
#include "archive/Result.h"

// Told, from the copy, how many of the member's `total` bytes are done; answering false stops
// the copy and leaves the destination as it was.
using ExportProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Copies the bytes of `member` (looked up case-insensitively) from the archive file of `pack`
// to `destination`, a chunk at a time through one buffer of at most a megabyte. Answers
// kCancelled when `proceed` stopped the copy. On failure and when stopped, `destination` is
// left exactly as it was. The bytes go to a temporary file in the destination's folder that
// replaces the destination only once it is complete, so a full disk or a damaged archive
// never costs the user an existing file. Where the folder forbids the temporary file, an
// existing writable file is overwritten in place instead (a failure part-way then tells
// whether the old contents were put back; where they could not be kept aside, once writing
// has begun the copy runs to its end). A destination that is a symbolic link is written
// through to its target. The archive the player runs from (the same file, also through a
// link) is never a destination. The archive's bytes are read at their positions; its stream
// is not moved.
Result ExportMember(const CPackFile& pack, const char* member, const char* destination,
                    const ExportProgress& proceed = {});

// kRunningArchive when `destination` is the archive `pack` runs from (the same file by device
// and inode, also through links).
Result RefuseRunningArchive(const CPackFile& pack, const std::string& destination);
