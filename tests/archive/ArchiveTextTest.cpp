#include "archive/ArchiveText.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct Case {
    const char* what;
    std::string text;
    std::string utf8;
};

// Only well-formed UTF-8 is kept as it is; one bad sequence anywhere makes the whole text
// Windows-1252, so a name is never shown half in one code page and half in the other.
TEST(ArchiveTextTest, KeepsValidUtf8AndDecodesAnythingElseAsWindows1252) {
    const Case cases[] = {
        {"ASCII", "TRACK1.MOD", "TRACK1.MOD"},
        {"empty", "", ""},
        {"UTF-8 of two, three and four bytes", "Caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x8E\xB5",
         "Caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x8E\xB5"},
        {"Windows-1252 letters and punctuation", "CAF\xC9 \x96 \x80\x85\x99",
         "CAF\xC3\x89 \xE2\x80\x93 \xE2\x82\xAC\xE2\x80\xA6\xE2\x84\xA2"},
        {"the undefined bytes keep their C1 code points", "\x81\x8D\x8F\x90\x9D",
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"Latin-1 range above 0x9F", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"an overlong form", "\xC0\x80", "\xC3\x80\xE2\x82\xAC"},
        {"a three-byte overlong form", "\xE0\x80\x80", "\xC3\xA0\xE2\x82\xAC\xE2\x82\xAC"},
        {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"a sequence cut short at the end", "Caf\xC3", "Caf\xC3\x83"},
        {"valid UTF-8 beside a Windows-1252 byte", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArchiveTextToUtf8(c.text), c.utf8) << c.what;
    }
}
}  // namespace
