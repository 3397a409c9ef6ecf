#include "archive/ExportMember.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/CPackFile.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "ui/SaveFailureText.h"

namespace fs = std::filesystem;

namespace {
const Bytes kTrack = Pattern(1000, 1);
// Larger than the member, so a replacement that only overwrote its start would show.
const Bytes kOldContents = Pattern(5000, 99);

// What the player window tells the user after saving `member` to `destination`: nothing when
// the copy was done or stopped.
std::string Saved(const CPackFile& pack, const char* member, const char* destination,
                  const ExportProgress& proceed = {}) {
    return SaveFailureText(ExportMember(pack, member, destination, proceed), destination);
}

class ExportMemberTest : public ::testing::Test {
protected:
    // Writes an archive of three members, lets `patch` damage it, and opens it.
    void OpenArchive(const std::function<void(Bytes&)>& patch = {}) {
        Bytes archive = MakePack(
            {{"TRACK01.MOD", kTrack}, {"EMPTY.MOD", {}}, {"TRACK02.MOD", Pattern(300, 7)}});
        if (patch) {
            patch(archive);
        }
        m_archivePath = m_dir.Write("marivenn.dat", archive);
        ASSERT_EQ(m_pack.Open(m_archivePath.c_str()), 0);
    }

    void TearDown() override {
        if (m_pack.m_pFile != nullptr) {
            std::fclose(m_pack.m_pFile);
        }
    }

    // Everything in a folder apart from the archive.
    static std::vector<std::string> Listing(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != "marivenn.dat") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    TempDir m_dir;
    CPackFile m_pack;
    std::string m_archivePath;
};

TEST_F(ExportMemberTest, CopiesTheMemberBytesUnderAnyNameAndLetterCase) {
    OpenArchive();
    const std::string destination = m_dir.File("my copy.xm");
    EXPECT_EQ(Saved(m_pack, "track01.Mod", destination.c_str()), "");
    EXPECT_EQ(ReadBytes(destination), kTrack);
    EXPECT_EQ(Listing(m_dir.path()), std::vector<std::string>{"my copy.xm"});
}

TEST_F(ExportMemberTest, ReplacesALongerExistingFileEntirely) {
    OpenArchive();
    const std::string destination = m_dir.Write("TRACK01.MOD", kOldContents);
    EXPECT_EQ(Saved(m_pack, "TRACK01.MOD", destination.c_str()), "");
    EXPECT_EQ(ReadBytes(destination), kTrack);
}

// Replacing the archive the player runs from would break its next start: refused by device
// and inode, whatever name or link leads there.
TEST_F(ExportMemberTest, RefusesTheRunningArchiveUnderAnyName) {
    OpenArchive();
    const Bytes before = ReadBytes(m_archivePath);
    fs::create_symlink("marivenn.dat", m_dir.path() / "LINK.MOD");
    fs::create_hard_link(m_archivePath, m_dir.path() / "HARD.MOD");
    for (const std::string& destination :
         {m_archivePath, m_dir.File("LINK.MOD"), m_dir.File("HARD.MOD")}) {
        SCOPED_TRACE(destination);
        const std::string message = Saved(m_pack, "TRACK01.MOD", destination.c_str());
        EXPECT_EQ(message, "Could not save \"" + destination +
                               "\": it is the soundtrack archive the player is running from.");
    }
    EXPECT_EQ(ReadBytes(m_archivePath), before);
    EXPECT_TRUE(fs::is_symlink(m_dir.path() / "LINK.MOD"));
}

// Runs the enclosed code without the right to write into a folder that forbids it: root
// ignores folder permissions, so a root test takes the effective user "nobody" meanwhile.
class WithoutRoot {
public:
    WithoutRoot() {
        if (::geteuid() == 0) {
            EXPECT_EQ(::seteuid(kNobody), 0);
            m_switched = true;
        }
    }
    ~WithoutRoot() {
        if (m_switched) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    WithoutRoot(const WithoutRoot&) = delete;
    WithoutRoot& operator=(const WithoutRoot&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool m_switched = false;
};

// A writable file in a folder the user may not write to is overwritten in place, from the
// member already read; when that write fails part-way the message says so.
TEST_F(ExportMemberTest, WritableFileInAReadOnlyFolderIsOverwrittenInPlace) {
    OpenArchive();
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    const fs::path folder = m_dir.path() / "locked";
    fs::create_directory(folder);
    const std::string destination = m_dir.Write("locked/KEEP.MOD", kOldContents);
    const std::string full = m_dir.Write("locked/FULL.MOD", kOldContents);
    ASSERT_EQ(::chmod(destination.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(full.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    std::string message;
    std::string fullMessage;
    std::string newFileMessage;
    {
        WithoutRoot unprivileged;
        message = Saved(m_pack, "TRACK01.MOD", destination.c_str());
        newFileMessage = Saved(m_pack, "TRACK01.MOD", (folder / "NEW.MOD").c_str());
        // Each case runs in its own process, so the limit dies with it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        fullMessage = Saved(m_pack, "TRACK01.MOD", full.c_str());
    }
    ::chmod(folder.c_str(), 0755);

    EXPECT_EQ(message, "");
    EXPECT_EQ(ReadBytes(destination), kTrack);
    EXPECT_NE(newFileMessage.find("Permission denied"), std::string::npos) << newFileMessage;
    EXPECT_NE(fullMessage.find(full), std::string::npos) << fullMessage;
    EXPECT_NE(fullMessage.find("the file may now be incomplete"), std::string::npos) << fullMessage;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FULL.MOD", "KEEP.MOD"}));
}

// Stopped once the member's last byte has been copied, just before the copy would complete:
// through a new file and when written over in place, the old file stays as it was.
TEST_F(ExportMemberTest, StoppedCopyLeavesTheOldFileAsItWas) {
    OpenArchive();
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    const fs::path folder = m_dir.path() / "locked";
    fs::create_directory(folder);
    const std::string replaced = m_dir.Write("KEEP.MOD", kOldContents);
    const std::string inPlace = m_dir.Write("locked/KEEP.MOD", kOldContents);
    ASSERT_EQ(::chmod(inPlace.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    std::vector<std::uint64_t> reports;
    const ExportProgress stopAtTheEnd = [&](std::uint64_t done, std::uint64_t total) {
        reports.push_back(done);
        return done < total;
    };
    const std::string message = Saved(m_pack, "TRACK01.MOD", replaced.c_str(), stopAtTheEnd);
    std::string inPlaceMessage;
    std::vector<std::uint64_t> inPlaceReports;
    {
        WithoutRoot unprivileged;
        inPlaceReports.swap(reports);
        inPlaceMessage = Saved(m_pack, "TRACK01.MOD", inPlace.c_str(), stopAtTheEnd);
        inPlaceReports.swap(reports);
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(message, "");  // the user asked for it: nothing to tell
    EXPECT_EQ(inPlaceMessage, "");
    EXPECT_EQ(reports, (std::vector<std::uint64_t>{0, kTrack.size()}));
    EXPECT_EQ(inPlaceReports.back(), kTrack.size());
    EXPECT_EQ(ReadBytes(replaced), kOldContents);
    EXPECT_EQ(ReadBytes(inPlace), kOldContents);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"KEEP.MOD"});
}

TEST_F(ExportMemberTest, ZeroLengthMemberGivesAnEmptyFile) {
    OpenArchive();
    const std::string destination = m_dir.Write("EMPTY.MOD", kOldContents);
    EXPECT_EQ(Saved(m_pack, "EMPTY.MOD", destination.c_str()), "");
    ASSERT_TRUE(fs::exists(destination));
    EXPECT_EQ(fs::file_size(destination), 0u);
}

// The member's Windows-1252 name and the destination's UTF-8 path end up in one UTF-8 text.
TEST_F(ExportMemberTest, MissingMemberCreatesNothingAndSaysSo) {
    OpenArchive();
    const std::string destination = m_dir.File("Caf\xC3\xA9.mod");
    const std::string message = Saved(m_pack, "CAF\xC9.MOD", destination.c_str());
    EXPECT_NE(message.find("\"CAF\xC3\x89.MOD\" is missing from the archive"), std::string::npos)
        << message;
    EXPECT_NE(message.find(destination), std::string::npos) << message;
    EXPECT_TRUE(Listing(m_dir.path()).empty());
}

// Each fault must leave the existing destination as it was, leave no temporary file, and
// give a message naming the destination.
struct Fault {
    const char* name;
    std::function<void(Bytes&)> damageArchive;  // before the archive is opened
    std::function<void(ExportMemberTest&, const std::string&)> afterOpen;  // archive path
    const char* reasonFragment;
};

// Names the case instead of dumping its bytes in the test list.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

void PatchEntry(Bytes& archive, std::size_t field, std::int32_t value) {
    PutInt32(archive, EntryAt(0) + field, value);
}

class ExportMemberFaultTest : public ExportMemberTest,
                              public ::testing::WithParamInterface<Fault> {};

TEST_P(ExportMemberFaultTest, LeavesTheExistingFileUntouched) {
    const Fault& fault = GetParam();
    OpenArchive(fault.damageArchive);
    const std::string destination = m_dir.Write("KEEP.MOD", kOldContents);
    if (fault.afterOpen) {
        fault.afterOpen(*this, m_archivePath);
    }

    const std::string message = Saved(m_pack, "TRACK01.MOD", destination.c_str());

    EXPECT_NE(message.find(destination), std::string::npos) << message;
    EXPECT_NE(message.find(fault.reasonFragment), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(destination), kOldContents);
    EXPECT_EQ(Listing(m_dir.path()), std::vector<std::string>{"KEEP.MOD"});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExportMemberFaultTest,
    ::testing::Values(Fault{"NegativeOffset",
                            [](Bytes& a) { PatchEntry(a, kEntryOffsetField, -5); },
                            {},
                            "points outside the archive"},
                      Fault{"OffsetPastEnd",
                            [](Bytes& a) { PatchEntry(a, kEntryOffsetField, 1 << 30); },
                            {},
                            "points outside the archive"},
                      Fault{"NegativeSize",
                            [](Bytes& a) { PatchEntry(a, kEntrySizeField, -1); },
                            {},
                            "points outside the archive"},
                      Fault{"SizePastEnd",
                            [](Bytes& a) { PatchEntry(a, kEntrySizeField, 0x7fffffff); },
                            {},
                            "points outside the archive"},
                      Fault{"ArchiveTruncatedAfterOpen",
                            {},
                            [](ExportMemberTest&, const std::string& archive) {
                                ASSERT_EQ(::truncate(archive.c_str(), 200), 0);
                            },
                            "points outside the archive"},
                      Fault{"FileSystemFull",
                            {},
                            [](ExportMemberTest&, const std::string&) {
                                // Each case runs in its own process, so the limit dies with it.
                                std::signal(SIGXFSZ, SIG_IGN);
                                const rlimit limit{100, 100};
                                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
                            },
                            "writing failed"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST_F(ExportMemberTest, UnwritableDestinationsFailWithAMessage) {
    OpenArchive();
    fs::create_directory(m_dir.path() / "folder");
    const struct {
        std::string destination;
        const char* reasonFragment;
    } cases[] = {
        {m_dir.File("no such folder/TRACK01.MOD"), "No such file or directory"},
        {m_dir.File("folder"), "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        const std::string message = Saved(m_pack, "TRACK01.MOD", c.destination.c_str());
        EXPECT_NE(message.find(c.destination), std::string::npos) << message;
        EXPECT_NE(message.find(c.reasonFragment), std::string::npos) << message;
    }
    EXPECT_EQ(Listing(m_dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(m_dir.path() / "folder"));
}

TEST_F(ExportMemberTest, KeepsPermissionsOfAnExistingFileAndUsesTheUmaskForANewOne) {
    OpenArchive();
    ::umask(027);
    const std::string existing = m_dir.Write("OLD.MOD", kOldContents);
    ASSERT_EQ(::chmod(existing.c_str(), 0604), 0);
    const std::string fresh = m_dir.File("NEW.MOD");

    ASSERT_EQ(Saved(m_pack, "TRACK01.MOD", existing.c_str()), "");
    ASSERT_EQ(Saved(m_pack, "TRACK01.MOD", fresh.c_str()), "");

    struct stat info {};
    ASSERT_EQ(::stat(existing.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ExportMemberTest, WritesThroughASymbolicLinkWhichStaysALink) {
    OpenArchive();
    fs::create_directory(m_dir.path() / "real");
    const std::string target = m_dir.Write("real/TARGET.MOD", kOldContents);
    const fs::path link = m_dir.path() / "LINK.MOD";
    fs::create_symlink("real/TARGET.MOD", link);
    const fs::path dangling = m_dir.path() / "DANGLING.MOD";
    fs::create_symlink("real/CREATED.MOD", dangling);

    ASSERT_EQ(Saved(m_pack, "TRACK01.MOD", link.c_str()), "");
    ASSERT_EQ(Saved(m_pack, "TRACK01.MOD", dangling.c_str()), "");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadBytes(target), kTrack);
    EXPECT_EQ(ReadBytes(m_dir.File("real/CREATED.MOD")), kTrack);
    std::vector<std::string> inReal;
    for (const auto& entry : fs::directory_iterator(m_dir.path() / "real")) {
        inReal.push_back(entry.path().filename().string());
    }
    std::sort(inReal.begin(), inReal.end());
    EXPECT_EQ(inReal, (std::vector<std::string>{"CREATED.MOD", "TARGET.MOD"}));
}
}  // namespace
