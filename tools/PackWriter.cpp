#include "tools/PackWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "archive/FileReplacer.h"
#include "archive/PackFormat.h"
#include "archive/XorString.h"
#include "playback/CatalogueFormat.h"

namespace {
template <typename T>
void Append(Bytes& out, const T& record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    out.insert(out.end(), p, p + sizeof record);
}
}  // namespace

std::string AsciiUpper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

std::string MemberNameFor(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return AsciiUpper(slash == std::string::npos ? path : path.substr(slash + 1));
}

Result CheckMemberName(const std::string& name) {
    if (name.empty()) {
        return Result::Failed(FailureKind::kNameEmpty);
    }
    if (name.size() > kMaxMemberName) {
        return Result::Failed(FailureKind::kNameTooLong, 0, name);
    }
    for (const char c : name) {
        if (c == '\0' || static_cast<unsigned char>(c) == kNameMask) {
            return Result::Failed(FailureKind::kNameUnstorable, 0, name);
        }
    }
    return {};
}

Result CheckTitle(const std::string& title) {
    if (title.size() > sizeof(TrackRecord::szTitle) - 1) {
        return Result::Failed(FailureKind::kTitleTooLong, 0, title);
    }
    if (title.find('\0') != std::string::npos) {
        return Result::Failed(FailureKind::kTitleHasZero);
    }
    return {};
}

Result BuildPack(const std::vector<PackMember>& members, Bytes& out) {
    std::uint64_t position = sizeof(PackHeader) + sizeof(PackEntry) * members.size();
    Bytes directory;
    for (const PackMember& member : members) {
        if (Result checked = CheckMemberName(member.name); !checked) {
            return checked;
        }
        PackEntry entry{};
        const std::string stored = AsciiUpper(member.name);
        std::memcpy(entry.name, stored.data(), stored.size());
        // The checked name holds neither a zero byte nor the mask, so the scrambled name
        // ends at the same zero the reader unscrambles up to.
        XorString(entry.name, kNameMask, sizeof entry.name);
        entry.size = static_cast<std::int32_t>(member.data.size());
        entry.offset = static_cast<std::int32_t>(position);
        position += member.data.size();
        if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return Result::Failed(FailureKind::kArchiveTooLarge);
        }
        Append(directory, entry);
    }

    PackHeader header{};
    std::memcpy(header.id, kPackMagic, sizeof kPackMagic);
    header.filcn = static_cast<std::int32_t>(members.size());
    out.clear();
    Append(out, header);
    out.insert(out.end(), directory.begin(), directory.end());
    for (const PackMember& member : members) {
        out.insert(out.end(), member.data.begin(), member.data.end());
    }
    return {};
}

Result BuildCatalogue(const std::vector<CatalogueEntry>& entries, Bytes& out) {
    out.clear();
    Append(out, static_cast<CatalogueCount>(entries.size()));
    for (const CatalogueEntry& entry : entries) {
        Result checked = CheckMemberName(entry.fileName);
        if (checked) {
            checked = CheckTitle(entry.title);
        }
        if (!checked) {
            return checked;
        }
        TrackRecord record{};
        std::memcpy(record.szFileName, entry.fileName.data(), entry.fileName.size());
        std::memcpy(record.szTitle, entry.title.data(), entry.title.size());
        Append(out, record);
    }
    return {};
}

Result WriteFileReplacing(const std::string& path, const Bytes& bytes) {
    FileReplacer replacer(FileReplacer::DefaultMode());
    return replacer.Replace(path, bytes.data(), bytes.size());
}

Result ReadWholeFile(const std::string& path, Bytes& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return Result::Failed(FailureKind::kReadFailed, errno, path);
    }
    out.clear();
    std::uint8_t chunk[64 * 1024];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return Result::Failed(FailureKind::kReadFailed, 0, path);
    }
    return {};
}
