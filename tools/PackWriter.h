// Builds pack archives and their track catalogues: what the archive tool, the demo
// generator and the tests use. Names are upper-cased and scrambled as the reader expects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Result.h"
#include "playback/CatalogueFormat.h"

using Bytes = std::vector<std::uint8_t>;

// `s` with the ASCII letters a-z upper-cased; every other byte stays as it is.
std::string AsciiUpper(std::string s);

// The member name the archive tool stores the file at `path` under: its base name,
// upper-cased.
std::string MemberNameFor(const std::string& path);

// A member of an archive to build; the catalogue is the member named kCatalogueName.
struct PackMember {
    std::string name;  // at most 12 characters; stored upper-cased
    Bytes data;
};

struct CatalogueEntry {
    std::string fileName;  // member holding the module, at most 12 characters
    std::string title;     // at most 35 characters
};

// Whether a name or a title can be stored; the failure names it.
Result CheckMemberName(const std::string& name);
Result CheckTitle(const std::string& title);

// The archive bytes: header, directory, then the members' data in the given order. Fails when
// a name cannot be stored or the archive would not fit 32-bit offsets.
Result BuildPack(const std::vector<PackMember>& members, Bytes& out);

// The bytes of a "music.dat" catalogue listing `entries` in order.
Result BuildCatalogue(const std::vector<CatalogueEntry>& entries, Bytes& out);

// Writes `bytes` to `path` through a uniquely named temporary file that is synced and renamed
// into place, so a failure leaves whatever was at `path` untouched.
Result WriteFileReplacing(const std::string& path, const Bytes& bytes);
// kReadFailed with the path when `path` cannot be read whole.
Result ReadWholeFile(const std::string& path, Bytes& out);
