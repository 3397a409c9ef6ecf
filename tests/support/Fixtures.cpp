#include "tests/support/Fixtures.h"
#include "tools/ToolFailureText.h"

#include <gtest/gtest.h>

#include <cstring>

Bytes MakePack(const std::vector<PackMember>& members) {
    Bytes out;
    const Result built = BuildPack(members, out);
    EXPECT_TRUE(built) << ToolFailureText(built);
    return out;
}

PackMember MakeCatalogue(const std::vector<CatalogueEntry>& entries) {
    PackMember member{kCatalogueName, {}};
    const Result built = BuildCatalogue(entries, member.data);
    EXPECT_TRUE(built) << ToolFailureText(built);
    return member;
}

Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(seed + i);
    }
    return out;
}

void PutInt32(Bytes& bytes, std::size_t at, std::int32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

std::int32_t GetInt32(const Bytes& bytes, std::size_t at) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}
