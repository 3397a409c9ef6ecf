// Saving a member of a gigabyte, most of it a hole of a sparse archive: the copy runs beside
// the window in bounded memory, shows its progress, and Cancel leaves the old file as it was.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "archive/CPackFile.h"
#include "platform/framework/QtUiService.h"
#include "playback/TrackList.h"
#include "tests/ui/PlayerFixture.h"
#include "ui/Resource.h"

namespace {

constexpr std::uint64_t kMemberBytes = 1ULL << 30;
constexpr std::size_t kHeadBytes = 64;  // the member's first bytes hold data, the rest is a hole

long PeakResidentKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// True when `path` holds `head` followed by zero bytes up to `length` bytes in all: the member
// as the sparse archive stores it.
bool HoldsHeadThenZeros(const std::string& path, const Bytes& head, std::uint64_t length) {
    if (std::filesystem::file_size(path) != length) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint8_t> buffer(1 << 20);
    std::vector<std::uint8_t> expected(buffer.size());
    std::copy(head.begin(), head.end(), expected.begin());
    bool same = fd >= 0;
    for (std::uint64_t done = 0; same && done < length;) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
        same = pread(fd, buffer.data(), piece, static_cast<off_t>(done)) ==
                   static_cast<ssize_t>(piece) &&
               std::memcmp(buffer.data(), expected.data(), piece) == 0;
        std::fill_n(expected.begin(), head.size(), 0);  // only the first piece holds the head
        done += piece;
    }
    if (fd >= 0) {
        close(fd);
    }
    return same;
}

// Reports go on to the real box; at half way the worker waits until the test lets it go.
class HalfWayStop final : public WorkProgress {
public:
    HalfWayStop(WorkProgress& real, std::atomic<bool>& reached, std::atomic<bool>& release)
        : m_real(real), m_reached(reached), m_release(release) {}
    bool Report(std::uint64_t done, std::uint64_t total) override {
        if (done >= total / 2 && !m_release) {
            m_reached = true;
            while (!m_release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return m_real.Report(done, total);
    }

private:
    WorkProgress& m_real;
    std::atomic<bool>& m_reached;
    std::atomic<bool>& m_release;
};

class LongSaveTest : public PlayerTest {
protected:
    // One track whose member is a gigabyte: a few bytes of data, then a hole.
    void LoadGigabyteTrack() {
        std::vector<PackMember> members{MakeCatalogue({{"BIG.MOD", "Big"}}),
                                        {"BIG.MOD", Pattern(kHeadBytes, 7)}};
        archive = MakePack(members);
        PutInt32(archive, EntryAt(1) + kEntrySizeField, static_cast<std::int32_t>(kMemberBytes));
        memberOffset =
            static_cast<std::uint64_t>(GetInt32(archive, EntryAt(1) + kEntryOffsetField));
        dir.WriteSparse("marivenn.dat", archive, memberOffset + kMemberBytes);
        ASSERT_EQ(thePack.Open("marivenn.dat"), 0);
        ReadCatalogue();
        LoadAllTracks();
        ui.onWork = [this](const std::string& text,
                           const std::function<void(WorkProgress&)>& work) {
            desktop.RunWork(text, work);
        };
    }

    QtUiService desktop;  // the real work box behind the scripted file dialogs
    std::uint64_t memberOffset = 0;
};

TEST_F(LongSaveTest, GigabyteSaveCopiesEveryByteInBoundedMemory) {
    LoadGigabyteTrack();
    const std::string path = dir.File("big.mod");
    ui.fileAnswers = {path};
    long before = 0;
    long after = 0;
    Run([&] {
        before = PeakResidentKb();
        Click(IDC_SAVE);
        after = PeakResidentKb();
    });
    std::printf("peak resident memory: %.1f MiB before the save, %.1f MiB after it\n",
                before / 1024.0, after / 1024.0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(HoldsHeadThenZeros(path, Pattern(kHeadBytes, 7), kMemberBytes));
    // The whole member held in memory would add a gigabyte.
    EXPECT_LT(after - before, 32 * 1024);
}

TEST_F(LongSaveTest, LongSaveShowsItsProgressAnswersKeysAndCancelKeepsTheOldFile) {
    LoadGigabyteTrack();
    const std::string path = dir.Write("big.mod", Pattern(1000, 3));
    ui.fileAnswers = {path};
    std::atomic<bool> reached{false};
    std::atomic<bool> release{false};
    ui.onWork = [&](const std::string& text, const std::function<void(WorkProgress&)>& work) {
        desktop.RunWork(text, [&](WorkProgress& real) {
            HalfWayStop stop(real, reached, release);
            work(stop);
        });
    };
    int playerPaints = 0;
    bool boxShown = false;
    bool answered = false;
    struct PaintCounter final : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter(playerPaints);
    Run([&] {
        player->GetSafeHwnd()->installEventFilter(&counter);
        // While the copy waits half way: the player window still paints, the box shows and
        // Esc in it is answered at once, cancelling the copy.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!reached || box == nullptr || box == player->GetSafeHwnd() || boxShown) {
                return;
            }
            boxShown = true;
            const int paints = playerPaints;
            player->GetSafeHwnd()->update();
            QTest::qWait(50);
            EXPECT_GT(playerPaints, paints);
            QTest::keyClick(box, Qt::Key_Escape);
            answered = !box->isVisible();
            release = true;
        });
        poll->start(20);
        Click(IDC_SAVE);
        delete poll;
    });
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(answered);
    EXPECT_EQ(ui.works, (std::vector<std::string>{"Saving \"big.mod\"\u2026"}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ReadBytes(path), Pattern(1000, 3));
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.mod", "marivenn.dat"}));
}

}  // namespace
