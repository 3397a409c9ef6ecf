// Replaces a file's contents safely: the bytes go to a uniquely named temporary file in the
// same folder, are synced to disk and only then renamed over the file, so a failure or a
// crash leaves either the old file or the complete new one, never a half-written one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class FileReplacer {
public:
    // Which step failed; the file at the path is untouched after every one of them.
    enum class Step { kNone, kCreate, kWrite, kRename };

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
    bool Replace(const std::string& path, const void* data, std::size_t length);

    // Piece by piece, for contents too large to hold: Begin creates the new file beside
    // `path`, each Write appends to it, and Commit puts it in place of `path`. Each answers
    // false with the failed step and its errno kept; the new file is then removed, as it is
    // by Abandon and by the destructor when Commit has not succeeded.
    bool Begin(const std::string& path);
    bool Write(const void* data, std::size_t length);
    bool Commit();
    void Abandon();

    Step FailedStep() const { return m_step; }
    int Error() const { return m_error; }

private:
    class TemporaryFile;

    bool Fail(Step step, int error);

    mode_t m_mode;
    bool m_keepOwner = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    Step m_step = Step::kNone;
    int m_error = 0;
    std::string m_path;
    std::unique_ptr<TemporaryFile> m_temporary;
    std::uint64_t m_length = 0;  // bytes written so far
};
