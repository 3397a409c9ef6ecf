// Start-up figures of the real player: time from process start to the first audible sample
// and to the player window shown, and the resident memory then, for archives of 3, 28 and
// 99 generated tracks; and, for a catalogue of 400 records that all name one 10 MiB module,
// the time to the window and the peak resident memory of the whole run. Each run is a fresh
// process (the player's objects are process-wide): the bench starts itself as a child that
// runs the real start-up with SDL's disk driver writing into a FIFO, which a thread reads to
// see the first non-zero sample as it is produced; the first window shown is recorded and
// closed, which ends the player.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/RunPlayer.h"
#include "bench/BenchSupport.h"
#include "platform/audio/EngineAudioLibrary.h"
#include "tools/DemoSoundtrack.h"
#include "tools/PackWriter.h"
#include "tools/ToolFailureText.h"
#include "tools/XmWriter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// Odd, so the median is one run's figure.
constexpr int kRuns = 7;
constexpr int kTrackCounts[] = {3, 28, 99};
// A catalogue whose records all name one large module: memory must follow the distinct
// module bytes, not the records. Fewer runs, since each is a whole start of a big archive.
constexpr int kSharedRecords = 400;
constexpr std::size_t kLargeModuleBytes = 10u << 20;
constexpr int kSharedRuns = 3;
// Archives whose header claims 0x7fffffff entries and whose directory is a hole of a sparse
// file: the length costs no disk, and must cost no memory either.
constexpr std::uint64_t kSparseLengths[] = {2ULL << 30, 30ULL << 30};

const Clock::time_point g_processStart = Clock::now();
std::atomic<double> g_firstSampleMs{-1};
double g_windowMs = -1;
long g_windowRssKb = -1;

double MsSinceStart() {
    return std::chrono::duration<double, std::milli>(Clock::now() - g_processStart).count();
}

// Reads the audio FIFO until it closes, noting when the first non-zero sample arrived.
void ReadAudio(int fd) {
    std::int16_t buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        if (g_firstSampleMs.load() >= 0) {
            continue;
        }
        const std::size_t samples = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        if (std::any_of(buffer, buffer + samples, [](std::int16_t s) { return s != 0; })) {
            g_firstSampleMs = MsSinceStart();
        }
    }
    close(fd);
}

// Notes the first window the user would see and closes it, which ends the modal run.
class WindowProbe final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && g_windowMs < 0) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->isWindow()) {
                g_windowMs = MsSinceStart();
                g_windowRssKb = ResidentKilobytes();
                // The window stays until the first sound has arrived, or for two seconds; a
                // start-up message box, which no sound follows, goes at once.
                auto* poll = new QTimer(widget);
                const double shown = g_windowMs;
                const bool box = qobject_cast<QMessageBox*>(widget) != nullptr;
                QObject::connect(poll, &QTimer::timeout, widget, [widget, shown, box] {
                    if (box || g_firstSampleMs.load() >= 0 || MsSinceStart() - shown > 2000) {
                        widget->close();
                    }
                });
                poll->start(5);
            }
        }
        return false;
    }
};

void InstallWindowProbe() {
    QCoreApplication::instance()->installEventFilter(new WindowProbe);
}
Q_COREAPP_STARTUP_FUNCTION(InstallWindowProbe)

int RunChild(char* self, const std::string& folder, const std::string& fifo,
             const std::string& report) {
    // Opened for reading and writing, which Linux allows on a FIFO without waiting for a
    // writer, and which keeps reads from seeing an end before SDL's disk driver opens it.
    const int fd = open(fifo.c_str(), O_RDWR);
    if (fd < 0) {
        std::perror("fifo");
        return 1;
    }
    std::thread reader(ReadAudio, fd);
    reader.detach();
    fs::current_path(folder);
    char* argv[] = {self, nullptr};
    RunPlayer(1, argv);
    {
        std::ofstream out(report);
        out << g_firstSampleMs.load() << ' ' << g_windowMs << ' ' << g_windowRssKb << '\n';
    }
    _exit(0);  // the audio thread may still be blocked on the FIFO
}

struct RunFigures {
    double firstSampleMs = -1;
    double windowMs = -1;
    long rssKb = -1;
    long peakKb = -1;  // the most resident memory the run had at any time
};

bool RunOnce(const std::string& self, const std::string& folder, RunFigures& figures) {
    const std::string fifo = folder + "/audio.fifo";
    const std::string report = folder + "/report.txt";
    fs::remove(fifo);
    fs::remove(report);
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror("mkfifo");
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
        if (std::getenv("DISPLAY") == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        execl(self.c_str(), self.c_str(), "--child", folder.c_str(), fifo.c_str(), report.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    figures.peakKb = usage.ru_maxrss;
    std::ifstream in(report);
    return static_cast<bool>(in >> figures.firstSampleMs >> figures.windowMs >> figures.rssKb);
}

// An archive of `count` tracks: the demo's tunes over and over, each under its own name.
bool BuildArchive(const std::string& folder, int count, std::size_t& moduleBytes) {
    const std::vector<DemoTune> tunes = ComposeDemoTunes();
    std::vector<PackMember> members;
    std::vector<CatalogueEntry> tracks;
    moduleBytes = 0;
    for (int i = 0; i < count; ++i) {
        const DemoTune& tune = tunes[static_cast<std::size_t>(i) % tunes.size()];
        Bytes module;
        if (PrintedFailure(WriteModule(tune.song, module))) {
            return false;
        }
        char name[24];
        std::snprintf(name, sizeof name, "TRACK%02d.MOD", i + 1);
        moduleBytes += module.size();
        tracks.push_back({name, tune.title});
        members.push_back({name, std::move(module)});
    }
    Bytes catalogue;
    Bytes archive;
    if (PrintedFailure(BuildCatalogue(tracks, catalogue))) {
        return false;
    }
    members.insert(members.begin(), {kCatalogueName, std::move(catalogue)});
    if (PrintedFailure(BuildPack(members, archive)) ||
        PrintedFailure(WriteFileReplacing(folder + "/marivenn.dat", archive))) {
        return false;
    }
    return true;
}

// The 3-track archive's bytes at the start of a sparse file of `length` bytes whose header
// claims 0x7fffffff directory entries.
bool BuildSparseArchive(const std::string& folder, std::uint64_t length) {
    std::size_t moduleBytes = 0;
    if (!BuildArchive(folder, 3, moduleBytes)) {
        return false;
    }
    const std::string path = folder + "/marivenn.dat";
    const std::int32_t count = INT32_MAX;
    const int fd = open(path.c_str(), O_WRONLY);
    const bool written = fd >= 0 && pwrite(fd, &count, sizeof count, 14) == sizeof count &&
                         ftruncate(fd, static_cast<off_t>(length)) == 0;
    if (fd >= 0) {
        close(fd);
    }
    if (!written) {
        std::perror(path.c_str());
    }
    return written;
}

// A module of `bytes` bytes, nearly all of it one long looped sample of a chord, which its
// one pattern plays from the first row on.
Result ComposeLargeModule(std::size_t bytes, Bytes& module) {
    constexpr double kSampleRate = 8363.0;  // what the note C-4 plays the sample at
    XmSample sample;
    sample.name = "chord";
    sample.data.resize(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        sample.data[i] = static_cast<std::int8_t>(40.0 * std::sin(2 * M_PI * 220.0 * t) +
                                                  30.0 * std::sin(2 * M_PI * 277.2 * t));
    }
    sample.loopLength = static_cast<std::uint32_t>(bytes);
    XmSong song;
    song.title = "large";
    song.channels = 2;
    song.instruments.push_back(std::move(sample));
    XmPattern pattern;
    pattern.cells.resize(static_cast<std::size_t>(pattern.rows * song.channels));
    pattern.cells[0] = {49, 1, 0, 0, 0};
    song.patterns.push_back(std::move(pattern));
    song.order = {0};
    return WriteXmModule(song, module);
}

// An archive of one large module that `records` catalogue records all name; false unless the
// engine loads the module, so the figures are of the module really loaded.
bool BuildSharedArchive(const std::string& folder, int records, std::size_t& moduleBytes,
                        std::size_t& archiveBytes) {
    Bytes module;
    Bytes catalogue;
    Bytes archive;
    const std::vector<CatalogueEntry> tracks(static_cast<std::size_t>(records),
                                             {"LARGE.XM", "Large"});
    if (PrintedFailure(ComposeLargeModule(kLargeModuleBytes, module)) ||
        PrintedFailure(BuildCatalogue(tracks, catalogue))) {
        return false;
    }
    moduleBytes = module.size();
    const std::vector<PackMember> members = {{kCatalogueName, std::move(catalogue)},
                                             {"LARGE.XM", std::move(module)}};
    const std::string path = folder + "/marivenn.dat";
    if (PrintedFailure(BuildPack(members, archive)) ||
        PrintedFailure(WriteFileReplacing(path, archive))) {
        return false;
    }
    archiveBytes = archive.size();
    EngineAudioLibrary engine;
    ModuleHandle handle = kNoModule;
    const std::int32_t offset = static_cast<std::int32_t>(archive.size() - moduleBytes);
    if (engine.LoadModuleAt(path.c_str(), &handle, offset) != kEngineOk) {
        std::fprintf(stderr, "the engine does not load the large module\n");
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return RunChild(argv[0], argv[2], argv[3], argv[4]);
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string root = MakeScratchFolder("marivenn-startup");
    std::printf("Start-up of the player, median of %d runs (SDL disk driver, Qt %s)\n", kRuns,
                std::getenv("DISPLAY") != nullptr ? "on the display" : "offscreen");
    std::printf("%6s  %12s  %14s  %14s  %12s\n", "tracks", "module KiB", "first sample ms",
                "window ms", "resident MiB");
    for (int count : kTrackCounts) {
        const std::string folder = root + "/" + std::to_string(count);
        fs::create_directories(folder);
        std::size_t moduleBytes = 0;
        if (!BuildArchive(folder, count, moduleBytes)) {
            return 1;
        }
        std::vector<double> samples, windows;
        std::vector<long> rss;
        for (int run = 0; run < kRuns; ++run) {
            RunFigures figures;
            if (!RunOnce(self, folder, figures)) {
                std::fprintf(stderr, "run %d with %d tracks failed\n", run, count);
                return 1;
            }
            samples.push_back(figures.firstSampleMs);
            windows.push_back(figures.windowMs);
            rss.push_back(figures.rssKb);
        }
        std::printf("%6d  %12.1f  %14.1f  %14.1f  %12.1f\n", count, moduleBytes / 1024.0,
                    Median(samples), Median(windows), Median(rss) / 1024.0);
    }

    const std::string folder = root + "/shared";
    fs::create_directories(folder);
    std::size_t moduleBytes = 0;
    std::size_t archiveBytes = 0;
    if (!BuildSharedArchive(folder, kSharedRecords, moduleBytes, archiveBytes)) {
        return 1;
    }
    std::vector<double> windows;
    std::vector<long> peaks;
    for (int run = 0; run < kSharedRuns; ++run) {
        RunFigures figures;
        if (!RunOnce(self, folder, figures)) {
            std::fprintf(stderr, "run %d with %d records of one module failed\n", run,
                         kSharedRecords);
            return 1;
        }
        windows.push_back(figures.windowMs);
        peaks.push_back(figures.peakKb);
    }
    std::printf(
        "\nshared module: %d records naming one module of %.1f MiB (archive %.1f MiB), median of "
        "%d "
        "runs: window %.1f ms, peak resident %.1f MiB\n",
        kSharedRecords, moduleBytes / 1048576.0, archiveBytes / 1048576.0, kSharedRuns,
        Median(windows), Median(peaks) / 1024.0);

    // Anchored by a start without any archive, which shows the same box.
    std::printf(
        "\nstart-up to the first window (the \"Can't open\" box), median of %d runs; archive GB "
        "0 is none\n",
        kRuns);
    std::printf("%-10s  %10s  %10s  %12s\n", "", "archive GB", "window ms", "peak MiB");
    const auto boxRow = [&](std::uint64_t length, const std::string& where) {
        std::vector<double> shown;
        std::vector<long> peak;
        for (int run = 0; run < kRuns; ++run) {
            RunFigures figures;
            if (!RunOnce(self, where, figures)) {
                std::fprintf(stderr, "run %d with %llu GB failed\n", run,
                             static_cast<unsigned long long>(length >> 30));
                return false;
            }
            shown.push_back(figures.windowMs);
            peak.push_back(figures.peakKb);
        }
        std::printf("%-10s  %10llu  %10.1f  %12.1f\n", "sparse-box",
                    static_cast<unsigned long long>(length >> 30), Median(shown),
                    Median(peak) / 1024.0);
        return true;
    };
    const std::string none = root + "/none";
    fs::create_directories(none);
    if (!boxRow(0, none)) {
        return 1;
    }
    for (const std::uint64_t length : kSparseLengths) {
        const std::string where = root + "/sparse" + std::to_string(length >> 30);
        fs::create_directories(where);
        if (!BuildSparseArchive(where, length) || !boxRow(length, where)) {
            return 1;
        }
    }
    fs::remove_all(root);
    return 0;
}
