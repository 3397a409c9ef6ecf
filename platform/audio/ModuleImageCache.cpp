#include "platform/audio/ModuleImageCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "archive/FileCloser.h"

namespace {
Result SystemFailure(int error) {
    const FailureKind kind = error == ENOENT || error == ENOTDIR ? FailureKind::kFileNotFound
                             : error == ENOMEM                   ? FailureKind::kOutOfMemory
                                                                 : FailureKind::kReadFailed;
    return Result::Failed(kind, error);
}
}  // namespace

Result ModuleImageCache::Load(const std::string& path, std::int64_t offset,
                              const ModuleImage*& image) {
    // Non-blocking, so a named pipe or a device at `path` cannot hang the open; only
    // regular files are read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return SystemFailure(errno);
    }
    UniqueFile file(fdopen(descriptor, "rb"));
    if (file == nullptr) {
        const int error = errno;
        ::close(descriptor);
        return SystemFailure(error);
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return SystemFailure(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return Result::Failed(FailureKind::kNotRegularFile);
    }
    if (offset < 0 || offset >= status.st_size) {
        return Result::Failed(FailureKind::kOffsetOutsideFile);
    }

    // The change time moves with every write, also one that puts the modification time back.
    // FIXME: both times move in steps of the kernel's clock tick, so a rewrite of the same
    // size within one tick of a load is not noticed; a run loads its archive once, at start.
    const Source source{status.st_dev,         status.st_ino,         offset,
                        status.st_size,        status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
                        status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    if (const auto kept = m_images.find(source); kept != m_images.end()) {
        image = &kept->second;
        return {};
    }
    ModuleImage read;
    Result result = ReadModuleImage(file.get(), offset, status.st_size - offset, read);
    if (result) {
        image = &m_images.emplace(source, std::move(read)).first->second;
    }
    return result;
}

std::size_t ModuleImageCache::KeptBytes() const {
    std::size_t bytes = 0;
    for (const auto& [source, image] : m_images) {
        bytes += image.bytes.size();
    }
    return bytes;
}
