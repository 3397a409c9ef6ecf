// Replaces a file's contents safely: the bytes go to a uniquely named temporary file in the
// same folder, are synced to disk and only then renamed over the file, so a failure or a
// crash leaves either the old file or the complete new one, never a half-written one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "archive/Result.h"

class FileReplacer {
public:
    // The permission bits a file created with fopen(..., "wb") would get under the umask.
    static mode_t DefaultMode();

    // The new file gets `mode` and, when `keepOwner`, the owner `uid`/`gid` (best effort:
    // only the owner's own groups or root may hand a file on).
    explicit FileReplacer(mode_t mode);
    ~FileReplacer();  // abandons a new file that was not committed
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;
    void KeepOwner(uid_t uid, gid_t gid);

    // Writes `length` bytes of `data` to `path` at once: Begin, Write and Commit.
    Result Replace(const std::string& path, const void* data, std::size_t length);

    // Piece by piece, for contents too large to hold: Begin creates the new file beside
    // `path`, each Write appends to it, and Commit puts it in place of `path`. A failure
    // (kCreateFailed, kWriteFailed or kRenameFailed, with its errno and the path) leaves the
    // file at the path untouched and removes the new file, as Abandon and the destructor do
    // when Commit has not succeeded.
    Result Begin(const std::string& path);
    Result Write(const void* data, std::size_t length);
    Result Commit();
    void Abandon();

private:
    class TemporaryFile;

    Result Fail(FailureKind kind, int error);

    mode_t m_mode;
    bool m_keepOwner = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::string m_path;
    std::unique_ptr<TemporaryFile> m_temporary;
    std::uint64_t m_length = 0;  // bytes written so far
};
