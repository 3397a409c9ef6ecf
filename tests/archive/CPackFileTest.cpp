/*
 * Tests for the archive reader and the name scrambler. Each test builds an archive image with
 * MakePack, often patches header or entry bytes, writes it to a temporary folder, opens it with
 * CPackFile and checks Open's result, the recorded path and stream, the directory read, and what
 * OffsetOf and SizeOf answer. ShownMessages swaps the reader's message hook for a recorder, so
 * tests can assert which boxes a failure shows. Table and parameter loops give each case a fresh
 * reader, its own recorder and SCOPED_TRACE, so a failure names its case.
 */
#include "archive/CPackFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "archive/XorString.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"

namespace {

// The one text the reader shows for a bad magic; the three magic cases in FailureTable expect
// exactly one box with it, and every other failure expects none.
const std::string kMismatch = "Header ID mismatch!";

// The reader's messages, recorded in place of the program's message boxes while it lives.
struct ShownMessages {
    // SetMessageHook hands back the hook it replaces; keeping it lets the destructor put it back,
    // so recorders nest, as FailureTable's local one does over the fixture's.
    ShownMessages()
        : previous(
              CPackFile::SetMessageHook([this](const char* text) { boxes.emplace_back(text); })) {}
    ~ShownMessages() { CPackFile::SetMessageHook(previous); }
    // The installed hook captures this object's address, so a copy would leave the hook writing
    // into the original's boxes.
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

    CPackFile::MessageHook previous;
    std::vector<std::string> boxes;
};

// Members are built in declaration order and destroyed in reverse: the recorder is in place before
// any Open, and the reader goes before the hook is restored and the folder removed.
class PackFileTest : public ::testing::Test {
protected:
    // Opens `bytes` written as an archive file and returns Open's result.
    std::int32_t OpenBytes(const Bytes& bytes) {
        // Each call rewrites the same file name, so a test that opens twice replaces the earlier
        // archive.
        return pack.Open(dir.Write("marivenn.dat", bytes).c_str());
    }

    TempDir dir;
    ShownMessages ui;
    CPackFile pack;
};

// A 53-byte member, a 100-byte member and an empty one: the sizes checked below and the
// empty-versus-missing case.
Bytes ThreeMembers() {
    return MakePack(
        {{"MUSIC.DAT", Pattern(53, 1)}, {"INTRO.MOD", Pattern(100, 2)}, {"EMPTY.MOD", {}}});
}

// XorString masks each byte before the first zero and returns its argument; masking again with the
// same value restores the text.
TEST(XorStringTest, MasksUpToTheZeroByteAndIsItsOwnInverse) {
    char text[] = "AB\0CD";
    EXPECT_EQ(XorString(text, 0xA6), text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 'A' ^ 0xA6);
    EXPECT_EQ(static_cast<unsigned char>(text[1]), 'B' ^ 0xA6);
    EXPECT_EQ(text[2], '\0');
    EXPECT_EQ(text[3], 'C');  // past the zero byte: untouched
    XorString(text, 0xA6);
    EXPECT_STREQ(text, "AB");
}

// With a limit, masking stops after that many bytes even if no zero byte was met: here three of
// four.
TEST(XorStringTest, StopsAtTheLimitWithoutAZeroByte) {
    char field[4] = {'A', 'B', 'C', 'D'};
    XorString(field, 0xA6, 3);
    EXPECT_EQ(static_cast<unsigned char>(field[2]), 'C' ^ 0xA6);
    EXPECT_EQ(field[3], 'D');
}

TEST_F(PackFileTest, ConstructedReaderIsEmpty) {
    EXPECT_EQ(pack.m_nOpenResult, 0);
    EXPECT_EQ(pack.m_nBase, 0);
    EXPECT_EQ(pack.m_pFile, nullptr);
    EXPECT_EQ(pack.OffsetOf("music.dat"), 0);
    EXPECT_EQ(pack.SizeOf("music.dat"), 0);
}

TEST_F(PackFileTest, OpensAGoodArchiveAndUnscramblesNames) {
    const Bytes bytes = ThreeMembers();
    ASSERT_EQ(OpenBytes(bytes), 0);
    EXPECT_EQ(pack.m_nOpenResult, 0);
    EXPECT_NE(pack.m_pFile, nullptr);
    EXPECT_STREQ(pack.m_pszPath.get(), dir.File("marivenn.dat").c_str());
    const std::int32_t count = pack.m_header.filcn;  // a packed field: copy, never bind
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(pack.m_pDirectory[0].name, "MUSIC.DAT");
    EXPECT_STREQ(pack.m_pDirectory[2].name, "EMPTY.MOD");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PackFileTest, LookupsAnswerStoredOffsetAndSizeForAnyCaseOfQuery) {
    const Bytes bytes = ThreeMembers();
    ASSERT_EQ(OpenBytes(bytes), 0);
    // The expected offset is read from the raw entry bytes, not from the reader, so it cannot
    // agree with a wrong parse.
    const std::int32_t stored = GetInt32(bytes, EntryAt(0) + kEntryOffsetField);
    for (const char* query : {"music.dat", "Music.Dat", "MUSIC.DAT"}) {
        EXPECT_EQ(pack.OffsetOf(query), stored) << query;
        EXPECT_EQ(pack.SizeOf(query), 53) << query;
    }
    EXPECT_EQ(pack.OffsetOf("intro.mod"), GetInt32(bytes, EntryAt(1) + kEntryOffsetField));
}

// An empty member and a missing one both have size 0; only OffsetOf, nonzero for the empty member,
// tells them apart.
TEST_F(PackFileTest, SizeOfCannotTellMissingFromEmpty) {
    ASSERT_EQ(OpenBytes(ThreeMembers()), 0);
    EXPECT_EQ(pack.SizeOf("empty.mod"), 0);
    EXPECT_NE(pack.OffsetOf("empty.mod"), 0);
    EXPECT_EQ(pack.SizeOf("nothere.mod"), 0);
    EXPECT_EQ(pack.OffsetOf("nothere.mod"), 0);
}

TEST_F(PackFileTest, StoredLowerCaseNameIsNeverFound) {
    Bytes bytes = MakePack({{"TRACK.MOD", Pattern(4)}});
    // Rewrite the stored name as "track.mod", scrambled.
    char name[13] = "track.mod";
    // Scrambled with the same mask MakePack uses; the array's 13 bytes, zero-padded after the
    // name, overwrite the whole name field.
    XorString(name, kNameMask);
    std::memcpy(bytes.data() + EntryAt(0), name, sizeof name);
    ASSERT_EQ(OpenBytes(bytes), 0);
    for (const char* query : {"track.mod", "TRACK.MOD", "Track.Mod"}) {
        EXPECT_EQ(pack.OffsetOf(query), 0) << query;
    }
}

TEST_F(PackFileTest, DuplicateNamesAnswerFromTheFirst) {
    const Bytes bytes = MakePack({{"SAME.MOD", Pattern(10)}, {"SAME.MOD", Pattern(20)}});
    ASSERT_EQ(OpenBytes(bytes), 0);
    EXPECT_EQ(pack.OffsetOf("same.mod"), GetInt32(bytes, EntryAt(0) + kEntryOffsetField));
    EXPECT_EQ(pack.SizeOf("same.mod"), 10);
}

// Eight letters, a dot and three more make 12 characters, filling the 13-byte name field with just
// its zero byte.
TEST_F(PackFileTest, TwelveCharacterNameIsFoundAndLongerQueriesAreNot) {
    ASSERT_EQ(OpenBytes(MakePack({{"ABCDEFGH.MOD", Pattern(7)}})), 0);
    EXPECT_EQ(pack.SizeOf("abcdefgh.mod"), 7);
    EXPECT_EQ(pack.SizeOf("abcdefgh.mod1"), 0);
    EXPECT_EQ(pack.SizeOf("abcdefgh.mod.tooooolong"), 0);
}

TEST_F(PackFileTest, HighBytesAreNotUpperCased) {
    // 0xE9 would become 0xC9 under a Latin-1 locale's toupper; the reader leaves it alone.
    const std::string name = "CAF\xC9.MOD";
    ASSERT_EQ(OpenBytes(MakePack({{name, Pattern(3)}})), 0);
    EXPECT_EQ(pack.SizeOf("caf\xC9.mod"), 3);
    EXPECT_EQ(pack.SizeOf("caf\xE9.mod"), 0);
}

TEST_F(PackFileTest, NameFieldWithoutZeroByteStaysInsideItsField) {
    Bytes bytes = MakePack({{"A.MOD", Pattern(3)}, {"B.MOD", Pattern(5)}});
    // All 13 bytes of the first name field become scrambled 'X', so the field holds no terminator.
    std::memset(bytes.data() + EntryAt(0), 'X' ^ kNameMask, 13);  // thirteen X, no zero
    ASSERT_EQ(OpenBytes(bytes), 0);
    EXPECT_EQ(pack.SizeOf("XXXXXXXXXXXXX"), 0);
    EXPECT_EQ(pack.SizeOf("XXXXXXXXXXXX"), 0);
    EXPECT_EQ(pack.SizeOf("b.mod"), 5);  // the neighbouring entry is read intact
}

// mismatchBox says whether this failure must show kMismatch; otherwise no box may appear.
struct FailingCase {
    const char* what;
    Bytes bytes;
    bool mismatchBox;
};

std::vector<FailingCase> FailingCases() {
    const Bytes good = MakePack({{"MUSIC.DAT", Pattern(8)}});
    std::vector<FailingCase> cases;
    cases.push_back({"empty file", {}, false});
    // Per the case names the header is 18 bytes: 17 cuts it, 18 is a header with no entry, and 38
    // stops inside the first entry.
    cases.push_back({"shorter than the header", Bytes(good.begin(), good.begin() + 17), false});
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 18), false});
    cases.push_back({"entry cut short", Bytes(good.begin(), good.begin() + 38), false});
    Bytes wrong = Bytes(good.begin(), good.begin() + 38);
    wrong[0] = 'X';
    // A wrong magic in a file too short for its first entry still shows no box.
    cases.push_back({"wrong magic, entry cut short", wrong, false});
    Bytes zero = good;
    // Offset 14 holds the filcn count, as the case names say; zero, negative and minimum counts
    // all fail without a box.
    PutInt32(zero, 14, 0);
    cases.push_back({"filcn 0", zero, false});
    Bytes negative = good;
    PutInt32(negative, 14, -1);
    cases.push_back({"filcn negative", negative, false});
    Bytes minimum = good;
    PutInt32(minimum, 14, INT32_MIN);
    cases.push_back({"filcn INT32_MIN", minimum, false});
    Bytes magic = good;
    magic[3] = 'Q';
    cases.push_back({"wrong magic", magic, true});
    Bytes noEof = good;
    // Per the case names the magic ends with 0x1A at byte 10 and a zero byte at byte 11; breaking
    // either gives the mismatch box.
    noEof[10] = 0;
    cases.push_back({"magic without 0x1A", noEof, true});
    Bytes unterminated = good;
    unterminated[11] = 'X';
    cases.push_back({"magic without its zero byte", unterminated, true});
    return cases;
}

TEST_F(PackFileTest, FailureTable) {
    for (const FailingCase& c : FailingCases()) {
        SCOPED_TRACE(c.what);
        ShownMessages local;
        CPackFile reader;
        EXPECT_EQ(reader.Open(dir.Write("case.dat", c.bytes).c_str()), 1);
        EXPECT_EQ(reader.m_nOpenResult, 1);
        // The path is recorded even when Open fails.
        EXPECT_STREQ(reader.m_pszPath.get(), dir.File("case.dat").c_str());
        if (c.mismatchBox) {
            ASSERT_EQ(local.boxes.size(), 1u);
            EXPECT_EQ(local.boxes[0], kMismatch);
        } else {
            EXPECT_TRUE(local.boxes.empty());
        }
        // Names that are in the directory are not found after a failed open.
        EXPECT_EQ(reader.OffsetOf("music.dat"), 0);
        EXPECT_EQ(reader.SizeOf("music.dat"), 0);
        // A failed open may still leave the stream open, so the test closes it itself.
        if (reader.m_pFile != nullptr) {
            std::fclose(reader.m_pFile);
        }
    }
}

// A missing file yields result 1 with no stream and no box, yet the path is still recorded.
TEST_F(PackFileTest, MissingFileFailsWithoutAStream) {
    EXPECT_EQ(pack.Open(dir.File("absent.dat").c_str()), 1);
    EXPECT_EQ(pack.m_pFile, nullptr);
    EXPECT_STREQ(pack.m_pszPath.get(), dir.File("absent.dat").c_str());
    EXPECT_TRUE(ui.boxes.empty());
}

// Anything but a regular file fails like a missing one, and at once: a named pipe without a
// writer would hold a blocking open for ever.
TEST_F(PackFileTest, NonRegularFilesAreRefusedWithoutWaiting) {
    const std::string fifo = dir.File("pipe.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.dat"));
    std::filesystem::create_symlink("/dev/zero", dir.File("device.dat"));
    for (const char* name : {"pipe.dat", "folder.dat", "device.dat"}) {
        SCOPED_TRACE(name);
        CPackFile reader;
        const std::string path = dir.File(name);
        // Open runs on its own thread so that an open stuck on the pipe can be timed out after one
        // second instead of hanging the test.
        auto opened = std::async(std::launch::async, [&] { return reader.Open(path.c_str()); });
        if (opened.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waited for a writer";
            // A writer that comes and goes releases the stuck open, so the test ends.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                close(writer);
            }
        }
        // get() waits for the open to finish, which the writer above lets happen if it was stuck.
        EXPECT_EQ(opened.get(), 1);
        EXPECT_EQ(reader.m_pFile, nullptr);
        EXPECT_TRUE(ui.boxes.empty());
        if (reader.m_pFile != nullptr) {
            std::fclose(reader.m_pFile);
        }
    }
}

TEST_F(PackFileTest, HugeCountIsADirectoryCutShort) {
    // Counts of 2, 1000 and INT32_MAX all claim more entries than the one present.
    for (const std::int32_t count : {2, 1000, INT32_MAX}) {
        SCOPED_TRACE(count);
        Bytes bytes = MakePack({{"ONE.MOD", Pattern(3)}});
        PutInt32(bytes, 14, count);
        CPackFile reader;
        ASSERT_EQ(reader.Open(dir.Write("cut.dat", bytes).c_str()), 0);
        // The member data after the directory reads as no whole entry: one entry only.
        EXPECT_EQ(reader.m_nEntries, 1);
        EXPECT_EQ(reader.SizeOf("one.mod"), 3);
        std::fclose(reader.m_pFile);
    }
}

// Peak resident memory of this process so far, in MiB.
double PeakResidentMiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Header and count of an archive whose directory is a hole: the file has length but no data,
// so neither the count nor the length says what a directory needs.
TEST_F(PackFileTest, SparseDirectoriesOpenOrAreRefusedQuicklyInLittleMemory) {
    constexpr std::uint64_t kGiB = 1ULL << 30;
    constexpr std::int32_t kLimit = CPackFile::kMaxDirectoryEntries;
    struct SparseCase {
        const char* what;
        std::uint64_t length;
        std::int32_t count;
        std::int32_t result;
    };
    // Counts above kMaxDirectoryEntries fail; a count at the limit opens with kLimit entries;
    // INT32_MAX over a file that ends after the limit's entries opens with those kLimit entries.
    const SparseCase cases[] = {
        {"2 GB, count 0x7fffffff", 2 * kGiB, INT32_MAX, 1},
        {"30 GB, count 0x7fffffff", 30 * kGiB, INT32_MAX, 1},
        {"2 GB, count one past the limit", 2 * kGiB, kLimit + 1, 1},
        {"2 GB, count at the limit", 2 * kGiB, kLimit, 0},
        {"count 0x7fffffff, file ends after the limit's entries", EntryAt(kLimit), INT32_MAX, 0},
    };
    for (const SparseCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes header(kHeaderSize);
        std::memcpy(header.data(), kPackMagic, sizeof kPackMagic);
        PutInt32(header, offsetof(PackHeader, filcn), c.count);
        const std::string path = dir.WriteSparse("sparse.dat", header, c.length);
        CPackFile reader;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(reader.Open(path.c_str()), c.result);
        // A directory of holes holds only empty names, and no query matches one.
        EXPECT_EQ(reader.OffsetOf("music.dat"), 0);
        // Reading a directory of holes must end within a second whatever the count or length.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        // A successful open holds exactly kLimit entries, a failed one none.
        EXPECT_EQ(reader.m_nEntries, c.result == 0 ? kLimit : 0);
        EXPECT_TRUE(ui.boxes.empty());
        if (reader.m_pFile != nullptr) {
            std::fclose(reader.m_pFile);
        }
    }
    // The peak covers every case above together; staying under 100 MiB shows no case reserved
    // memory by the count or file length.
    EXPECT_LT(PeakResidentMiB(), 100.0);
}

TEST_F(PackFileTest, HundredThousandMembersOpen) {
    constexpr int kMembers = 100000;
    std::vector<PackMember> members;
    members.reserve(kMembers);
    // Each member's single byte comes from a pattern seeded with its index cast to a byte, so the
    // byte read back identifies the member.
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(
            {"M" + std::to_string(i) + ".MOD", Pattern(1, static_cast<std::uint8_t>(i))});
    }
    const Bytes bytes = MakePack(members);
    ASSERT_EQ(OpenBytes(bytes), 0);
    EXPECT_EQ(pack.m_nEntries, kMembers);
    const std::int32_t last = pack.OffsetOf("m99999.mod");
    ASSERT_NE(last, 0);
    EXPECT_EQ(pack.SizeOf("m99999.mod"), 1);
    // The stored offset points at member 99999's own byte in the archive image.
    EXPECT_EQ(bytes[static_cast<std::size_t>(last)], static_cast<std::uint8_t>(99999));
}

TEST_F(PackFileTest, EntriesNeverReadAreNeverMatched) {
    Bytes bytes = MakePack({{"ONE.MOD", {}}, {"TWO.MOD", {}}});
    // The archive ends 10 bytes into the second entry, so only the first entry is whole.
    bytes.resize(EntryAt(1) + 10);  // the second entry is cut short
    ASSERT_EQ(OpenBytes(bytes), 0);
    EXPECT_EQ(pack.m_nEntries, 1);
    EXPECT_NE(pack.OffsetOf("one.mod"), 0);
    EXPECT_EQ(pack.OffsetOf("two.mod"), 0);
    EXPECT_EQ(pack.OffsetOf(""), 0);  // the spare entry's empty name is no member
}

TEST_F(PackFileTest, StreamIsFreeToMoveAfterOpen) {
    const Bytes bytes = ThreeMembers();
    ASSERT_EQ(OpenBytes(bytes), 0);
    const std::int32_t offset = pack.OffsetOf("intro.mod");
    // Open leaves a usable stream; seeking and reading it here must not change the answers the
    // lookups give afterwards.
    ASSERT_EQ(std::fseek(pack.m_pFile, offset, SEEK_SET), 0);
    std::uint8_t first = 0;
    ASSERT_EQ(std::fread(&first, 1, 1, pack.m_pFile), 1u);
    EXPECT_EQ(first, bytes[static_cast<std::size_t>(offset)]);
    EXPECT_EQ(pack.SizeOf("intro.mod"), 100);
}

}  // namespace
