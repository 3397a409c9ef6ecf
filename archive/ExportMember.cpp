#include "archive/ExportMember.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "archive/FileReplacer.h"

namespace {
// The kernel gives up after as many hops when it follows links itself.
constexpr int kMaxLinkHops = 40;
// Permission bits carried over from a file that is replaced.
constexpr mode_t kPermissionBits = 07777;
// The copy's one buffer: few system calls per member, and nothing the player's memory notices.
constexpr std::size_t kChunkBytes = 1u << 20;

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of `path` including its trailing slash, or empty for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the file that is really written; kPathUnresolved
// with its errno when a link cannot be read or the chain does not end.
Result ResolveLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            // A new file, or a dangling link's target to create.
            return errno == ENOENT ? Result{} : Result::Failed(FailureKind::kPathUnresolved, errno);
        }
        if (!S_ISLNK(info.st_mode)) {
            return {};
        }
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return Result::Failed(FailureKind::kPathUnresolved, errno);
        }
        target.resize(static_cast<std::size_t>(length));
        path = (!target.empty() && target[0] == '/') ? target : FolderOf(path) + target;
    }
    return Result::Failed(FailureKind::kPathUnresolved, ELOOP);
}

// Where an archive member lies, checked against the archive as it is now.
struct MemberExtent {
    std::int64_t offset = 0;
    std::size_t length = 0;
    struct stat archive {};
};

// The file that is really written, and what it takes over from a file it replaces.
struct Destination {
    std::string path;  // symbolic links followed
    bool replacing = false;
    struct stat existing {};
    mode_t mode = 0;
};

// Finds `name` in the directory and checks its entry against the archive as it is now, so a
// hostile directory or a file cut short since start-up sizes no allocation.
Result LocateMember(const CPackFile& pack, const std::string& name, MemberExtent& extent) {
    const std::int64_t offset = pack.OffsetOf(name.c_str());
    const std::int64_t size = pack.SizeOf(name.c_str());
    if (offset == 0) {
        return Result::Failed(FailureKind::kMemberMissing, 0, name);
    }
    if (pack.m_pFile == nullptr) {
        return Result::Failed(FailureKind::kArchiveNotOpen);
    }
    if (::fstat(::fileno(pack.m_pFile), &extent.archive) != 0) {
        return Result::Failed(FailureKind::kArchiveUnreadable, errno);
    }
    const std::int64_t archiveSize = extent.archive.st_size;
    if (offset < 0 || size < 0 || offset > archiveSize || size > archiveSize - offset) {
        return Result::Failed(FailureKind::kMemberOutsideArchive, 0, name);
    }
    extent.offset = offset;
    extent.length = static_cast<std::size_t>(size);
    return {};
}

// Follows links from `path` and checks what is there: nothing, or a regular file other than
// the archive, whose permissions the copy keeps.
Result ResolveDestination(const std::string& path, const struct stat& archive,
                          Destination& destination) {
    destination.path = path;
    if (Result resolved = ResolveLinks(destination.path); !resolved) {
        return resolved;
    }
    destination.mode = FileReplacer::DefaultMode();
    destination.replacing = ::stat(destination.path.c_str(), &destination.existing) == 0;
    if (!destination.replacing) {
        return errno == ENOENT ? Result{} : Result::Failed(FailureKind::kPathUnresolved, errno);
    }
    const struct stat& existing = destination.existing;
    if (S_ISDIR(existing.st_mode)) {
        return Result::Failed(FailureKind::kIsFolder);
    }
    if (!S_ISREG(existing.st_mode)) {
        return Result::Failed(FailureKind::kNotRegularFile);
    }
    if (IsSameFile(existing, archive)) {
        return Result::Failed(FailureKind::kRunningArchive);
    }
    destination.mode = existing.st_mode & kPermissionBits;
    return {};
}

// The member's bytes, read a chunk at a time from the archive at their own positions, so the
// reader's stream and its buffer are left alone.
class MemberReader {
public:
    MemberReader(const CPackFile& pack, const std::string& name, const MemberExtent& extent)
        : m_fd(::fileno(pack.m_pFile)), m_name(name), m_extent(extent) {}

    // Reads the `length` bytes from `done` on into `buffer`.
    Result Read(std::uint64_t done, char* buffer, std::size_t length) const {
        for (std::size_t got = 0; got < length;) {
            const off_t at =
                static_cast<off_t>(static_cast<std::uint64_t>(m_extent.offset) + done + got);
            const ssize_t read = ::pread(m_fd, buffer + got, length - got, at);
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read < 0) {
                return Result::Failed(FailureKind::kArchiveUnreadable, errno);
            }
            if (read == 0) {
                return Result::Failed(FailureKind::kArchiveEnded, 0, m_name);
            }
            got += static_cast<std::size_t>(read);
        }
        return {};
    }

private:
    int m_fd;
    const std::string& m_name;
    const MemberExtent& m_extent;
};

// Asks `proceed` whether to go on after `done` of `total` bytes.
bool GoOn(const ExportProgress& proceed, std::uint64_t done, std::uint64_t total) {
    return !proceed || proceed(done, total);
}

Result Cancelled() {
    return Result::Failed(FailureKind::kCancelled);
}

// The bytes of the next piece of a copy of `length` bytes of which `done` are done.
std::size_t NextPiece(std::uint64_t done, std::uint64_t length) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, length - done));
}

// Writes all `length` bytes of `data` to `fd` at `at`; errno on failure, else 0.
int WriteAt(int fd, const char* data, std::size_t length, std::uint64_t at) {
    for (std::size_t put = 0; put < length;) {
        const ssize_t written =
            ::pwrite(fd, data + put, length - put, static_cast<off_t>(at + put));
        if (written < 0 && errno != EINTR) {
            return errno;
        }
        put += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
    return 0;
}

// Copies `length` bytes from the start of `from` to the start of `to` through `buffer`; true
// when all of them arrived. While `goOn` answers true the copy continues.
bool CopyFile(int from, int to, std::uint64_t length, char* buffer,
              const std::function<bool()>& goOn) {
    for (std::uint64_t done = 0; done < length;) {
        const ssize_t got =
            ::pread(from, buffer, NextPiece(done, length), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || WriteAt(to, buffer, static_cast<std::size_t>(got), done) != 0 || !goOn()) {
            return false;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The old contents of a file that is overwritten in place, kept in an unnamed temporary file
// so that a cancelled or failed overwrite can put them back.
class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }

    // Copies the `length` bytes of `fd`; false when no copy could be made, or when `goOn`
    // said to stop, which `stopped` then tells.
    bool Take(int fd, std::uint64_t length, char* buffer, const std::function<bool()>& goOn) {
        m_file = std::tmpfile();
        m_length = length;
        bool goingOn = true;
        const bool taken = m_file != nullptr && CopyFile(fd, ::fileno(m_file), length, buffer, [&] {
                               goingOn = goOn();
                               return goingOn;
                           });
        stopped = !goingOn;
        if (!taken && m_file != nullptr) {
            std::fclose(m_file);
            m_file = nullptr;
        }
        return taken;
    }

    bool Held() const { return m_file != nullptr; }

    // Puts the old contents back into `fd`; false when that failed too.
    bool Restore(int fd, char* buffer) const {
        return CopyFile(::fileno(m_file), fd, m_length, buffer, [] { return true; }) &&
               ::ftruncate(fd, static_cast<off_t>(m_length)) == 0 && ::fsync(fd) == 0;
    }

    bool stopped = false;

private:
    std::FILE* m_file = nullptr;
    std::uint64_t m_length = 0;
};

// Opens the existing file at `path` to write over it, also for reading back where that is
// allowed; -1 with errno set when it cannot be opened.
int OpenForOverwrite(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return fd >= 0 ? fd : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

// Writes the member over the file `fd` from its start and cuts the file to its length. When
// `canStop`, `proceed` may stop it part-way (kCancelled); otherwise it only hears of progress.
Result Overwrite(const MemberReader& reader, int fd, std::size_t length, char* buffer,
                 const ExportProgress& proceed, bool canStop) {
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t piece = NextPiece(done, length);
        if (Result read = reader.Read(done, buffer, piece); !read) {
            return read;
        }
        if (const int error = WriteAt(fd, buffer, piece, done); error != 0) {
            return Result::Failed(FailureKind::kOverwriteFailed, error);
        }
        done += piece;
        if (!GoOn(proceed, done, length) && canStop) {
            return Cancelled();
        }
    }
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0 || ::fsync(fd) != 0) {
        return Result::Failed(FailureKind::kOverwriteFailed, errno);
    }
    return {};
}

// What a failed or stopped overwrite in place leaves, by whether the old contents are back.
Result AfterOverwrite(Result result, bool putBack) {
    if (result.kind == FailureKind::kCancelled && !putBack) {
        result = Result::Failed(FailureKind::kOverwriteStopped);
    }
    if (!result && result.kind != FailureKind::kCancelled) {
        result.overwritten = putBack ? Overwritten::kPutBack : Overwritten::kMaybeIncomplete;
    }
    return result;
}

// Overwrites the existing file at `path` with the member, for a folder where no temporary
// file can be created. Nothing is changed when the file cannot be opened. The old contents
// are copied aside first, so that Cancel or a failure part-way puts them back; where no copy
// can be made, the overwrite runs to its end and a failure says the file may be incomplete.
Result WriteInPlace(const MemberReader& reader, const std::string& path, std::size_t length,
                    char* buffer, const ExportProgress& proceed) {
    if (!GoOn(proceed, 0, length)) {
        return Cancelled();
    }
    const int fd = OpenForOverwrite(path);
    if (fd < 0) {
        return Result::Failed(FailureKind::kCreateFailed, errno);
    }
    struct stat old {};
    Backup backup;
    if (::fstat(fd, &old) == 0 &&
        !backup.Take(fd, static_cast<std::uint64_t>(old.st_size), buffer,
                     [&] { return GoOn(proceed, 0, length); }) &&
        backup.stopped) {
        ::close(fd);
        return Cancelled();
    }
    // Without the old contents at hand, stopping would leave neither file.
    Result result = Overwrite(reader, fd, length, buffer, proceed, backup.Held());
    const bool putBack = !result && backup.Held() && backup.Restore(fd, buffer);
    if (::close(fd) != 0 && result) {
        result = Result::Failed(FailureKind::kOverwriteFailed, errno);
    }
    return AfterOverwrite(std::move(result), putBack);
}

// Copies the member into a new file that replaces the destination once it is complete; in a
// folder that takes no new file, an existing file is overwritten in place.
Result CopyMember(const MemberReader& reader, const Destination& destination, std::size_t length,
                  char* buffer, const ExportProgress& proceed) {
    FileReplacer replacer(destination.mode);
    if (destination.replacing) {
        replacer.KeepOwner(destination.existing.st_uid, destination.existing.st_gid);
    }
    if (Result begun = replacer.Begin(destination.path); !begun) {
        if (destination.replacing && (begun.error == EACCES || begun.error == EPERM)) {
            return WriteInPlace(reader, destination.path, length, buffer, proceed);
        }
        return begun;
    }
    if (!GoOn(proceed, 0, length)) {
        return Cancelled();
    }
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t piece = NextPiece(done, length);
        if (Result read = reader.Read(done, buffer, piece); !read) {
            return read;
        }
        if (Result written = replacer.Write(buffer, piece); !written) {
            return written;
        }
        done += piece;
        if (!GoOn(proceed, done, length)) {
            return Cancelled();
        }
    }
    return replacer.Commit();
}
}  // namespace

Result ExportMember(const CPackFile& pack, const char* member, const char* destination,
                    const ExportProgress& proceed) {
    const std::string path = destination != nullptr ? destination : "";
    if (path.empty()) {
        return Result::Failed(FailureKind::kNoDestination);
    }
    const std::string name = member != nullptr ? member : "";
    MemberExtent extent;
    Destination target;
    Result result = LocateMember(pack, name, extent);
    if (result) {
        result = ResolveDestination(path, extent.archive, target);
    }
    if (!result) {
        return result;
    }
    // Whole chunks also for a small member: the old contents an overwrite in place copies
    // aside pass through the same buffer.
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    const MemberReader reader(pack, name, extent);
    return CopyMember(reader, target, extent.length, buffer.get(), proceed);
}

Result RefuseRunningArchive(const CPackFile& pack, const std::string& destination) {
    struct stat archive {};
    struct stat target {};
    if (pack.m_pFile == nullptr || ::fstat(::fileno(pack.m_pFile), &archive) != 0 ||
        ::stat(destination.c_str(), &target) != 0 || !IsSameFile(archive, target)) {
        return {};
    }
    return Result::Failed(FailureKind::kRunningArchive);
}
