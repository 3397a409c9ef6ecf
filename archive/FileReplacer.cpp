#include "archive/FileReplacer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// What fopen(..., "wb") gives a file it creates, before the umask.
constexpr mode_t kNewFileMode = 0666;

// The folder part of `path` including its trailing slash, or empty for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool AllZero(const unsigned char* data, std::size_t length) {
    return length > 0 && data[0] == 0 && std::memcmp(data, data + 1, length - 1) == 0;
}
}  // namespace

// A temporary file that is removed again unless it was renamed into place.
class FileReplacer::TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }

    // Creates a uniquely named file in `folder`; false with errno set on failure.
    bool Create(const std::string& folder) {
        std::string pattern = folder + ".marivenn-XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0) {
            return false;
        }
        m_path = pattern;
        return true;
    }

    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // Closes the file; false with errno set when that fails.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    // After a successful rename the file is the destination and must stay.
    void Keep() { m_path.clear(); }

private:
    int m_fd = -1;
    std::string m_path;
};

namespace {
// The process's umask as Linux shows it, without changing it; false where it is not shown.
bool ReadUmask(mode_t& mask) {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return false;
    }
    char line[256];
    unsigned int value = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
        found = std::sscanf(line, "Umask: %o", &value) == 1;
    }
    std::fclose(status);
    mask = static_cast<mode_t>(value);
    return found;
}
}  // namespace

mode_t FileReplacer::DefaultMode() {
    // Setting the umask is the portable way to read it, but for a moment it would then be 0
    // for every thread of the process, and a save runs beside the window's thread.
    mode_t mask = 0;
    if (!ReadUmask(mask)) {
        mask = ::umask(0);
        ::umask(mask);
    }
    return kNewFileMode & ~mask;
}

FileReplacer::FileReplacer(mode_t mode) : m_mode(mode) {}

FileReplacer::~FileReplacer() = default;

void FileReplacer::KeepOwner(uid_t uid, gid_t gid) {
    m_keepOwner = true;
    m_uid = uid;
    m_gid = gid;
}

Result FileReplacer::Fail(FailureKind kind, int error) {
    Abandon();
    return Result::Failed(kind, error, m_path);
}

Result FileReplacer::Replace(const std::string& path, const void* data, std::size_t length) {
    Result result = Begin(path);
    if (result) {
        result = Write(data, length);
    }
    return result ? Commit() : result;
}

Result FileReplacer::Begin(const std::string& path) {
    m_path = path;
    m_length = 0;
    m_temporary = std::make_unique<TemporaryFile>();
    if (!m_temporary->Create(FolderOf(path))) {
        return Fail(FailureKind::kCreateFailed, errno);
    }
    return {};
}

Result FileReplacer::Write(const void* data, std::size_t length) {
    if (m_temporary == nullptr) {
        return Fail(FailureKind::kWriteFailed, EBADF);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A piece of nothing but zero bytes is left as a hole, which reads back as zeros and
    // takes no disk where the file system keeps holes; Commit sets the length.
    if (AllZero(bytes, length)) {
        m_length += length;
        return {};
    }
    for (std::size_t done = 0; done < length;) {
        const ssize_t written = ::pwrite(m_temporary->Descriptor(), bytes + done, length - done,
                                         static_cast<off_t>(m_length + done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(FailureKind::kWriteFailed, errno);
        }
        done += static_cast<std::size_t>(written);
    }
    m_length += length;
    return {};
}

Result FileReplacer::Commit() {
    if (m_temporary == nullptr) {
        return Fail(FailureKind::kWriteFailed, EBADF);
    }
    const int fd = m_temporary->Descriptor();
    if (::ftruncate(fd, static_cast<off_t>(m_length)) != 0) {
        return Fail(FailureKind::kWriteFailed, errno);
    }
    // Ownership goes first because it clears set-id bits; a copy owned by whoever wrote it
    // is no loss.
    if (m_keepOwner && ::fchown(fd, m_uid, m_gid) != 0) {
        errno = 0;
    }
    // On disk before the rename, so a crash cannot leave an empty file in place of the old.
    if (::fsync(fd) != 0 || ::fchmod(fd, m_mode) != 0) {
        return Fail(FailureKind::kWriteFailed, errno);
    }
    if (!m_temporary->Close()) {
        return Fail(FailureKind::kWriteFailed, errno);
    }
    if (std::rename(m_temporary->Path().c_str(), m_path.c_str()) != 0) {
        return Fail(FailureKind::kRenameFailed, errno);
    }
    m_temporary->Keep();
    m_temporary.reset();
    return {};
}

void FileReplacer::Abandon() {
    m_temporary.reset();
}
