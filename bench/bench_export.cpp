// Time to save a 5 MB track with ExportMember against dd copying the same byte range, with
// and without dd syncing to disk (ExportMember syncs before it replaces the destination).
// Then a 1 GiB member that is a hole of a sparse archive: time against dd keeping holes and
// syncing, and how much the process's peak resident memory grew over the save.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/CPackFile.h"
#include "archive/ExportMember.h"
#include "bench/BenchSupport.h"
#include "tools/PackWriter.h"
#include "tools/ToolFailureText.h"

namespace {
// A large module: well above the typical track, so the copy itself dominates.
constexpr std::size_t kMemberSize = 5 * 1024 * 1024;
// Odd, so a single outlier cannot decide the median.
constexpr int kRuns = 9;
// The large member: far more than any buffer the copy may hold. Fewer runs, each a gigabyte.
constexpr std::uint64_t kSparseMemberSize = 1ULL << 30;
constexpr int kSparseRuns = 3;

long PeakResidentKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double MedianMilliseconds(const std::function<bool()>& run, int runs = kRuns) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) {
            std::fprintf(stderr, "run failed\n");
            std::exit(1);
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return Median(std::move(times));
}
// Sets the size field of the archive's first directory entry, the one member.
void PutMemberSize(Bytes& archive, std::uint64_t size) {
    const auto value = static_cast<std::int32_t>(size);
    std::memcpy(archive.data() + sizeof(PackHeader) + offsetof(PackEntry, size), &value,
                sizeof value);
}
}  // namespace

int main() {
    const std::string folder = MakeScratchFolder("marivenn-bench");
    // First, while the process holds nothing large: an archive of one empty member whose size
    // is then set to a gigabyte, the file extended to hold it as a hole.
    Bytes sparseArchive;
    const std::string sparsePath = folder + "/sparse.dat";
    const std::string destination = folder + "/out.mod";
    if (PrintedFailure(BuildPack({{"BIG.MOD", {}}}, sparseArchive))) {
        return 1;
    }
    PutMemberSize(sparseArchive, kSparseMemberSize);
    if (!WriteFileReplacing(sparsePath, sparseArchive) ||
        truncate(sparsePath.c_str(),
                 static_cast<off_t>(sparseArchive.size() + kSparseMemberSize)) != 0) {
        std::fprintf(stderr, "cannot write %s\n", sparsePath.c_str());
        return 1;
    }
    CPackFile sparse;
    if (sparse.Open(sparsePath.c_str()) != 0) {
        std::fprintf(stderr, "cannot open %s\n", sparsePath.c_str());
        return 1;
    }
    const long peakBefore = PeakResidentKb();
    const double sparseMs = MedianMilliseconds(
        [&] { return static_cast<bool>(ExportMember(sparse, "BIG.MOD", destination.c_str())); },
        kSparseRuns);
    const long peakAfter = PeakResidentKb();
    const std::string sparseDd =
        "dd if=" + sparsePath + " of=" + destination +
        " iflag=skip_bytes,count_bytes skip=" + std::to_string(sparse.OffsetOf("BIG.MOD")) +
        " count=" + std::to_string(kSparseMemberSize) + " bs=1M status=none conv=sparse,fsync";
    const double sparseDdMs =
        MedianMilliseconds([&] { return std::system(sparseDd.c_str()) == 0; }, kSparseRuns);
    std::printf("sparse member: %llu bytes, median of %d runs\n",
                static_cast<unsigned long long>(kSparseMemberSize), kSparseRuns);
    std::printf("ExportMember:      %8.2f ms  peak resident %.1f MiB -> %.1f MiB (+%.1f)\n",
                sparseMs, peakBefore / 1024.0, peakAfter / 1024.0,
                (peakAfter - peakBefore) / 1024.0);
    std::printf("dd sparse,fsync:   %8.2f ms  (ratio %.2f)\n", sparseDdMs, sparseMs / sparseDdMs);
    std::fclose(sparse.m_pFile);
    std::printf("\n");
    Bytes data(kMemberSize);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    Bytes archive;
    const std::string archivePath = folder + "/marivenn.dat";
    if (PrintedFailure(BuildPack({{"BIG.MOD", data}}, archive)) ||
        PrintedFailure(WriteFileReplacing(archivePath, archive))) {
        return 1;
    }
    CPackFile pack;
    if (pack.Open(archivePath.c_str()) != 0) {
        std::fprintf(stderr, "cannot open %s\n", archivePath.c_str());
        return 1;
    }
    const std::string range =
        " iflag=skip_bytes,count_bytes skip=" + std::to_string(pack.OffsetOf("BIG.MOD")) +
        " count=" + std::to_string(pack.SizeOf("BIG.MOD"));
    const std::string dd =
        "dd if=" + archivePath + " of=" + destination + range + " bs=1M status=none";

    const double exportMs = MedianMilliseconds(
        [&] { return static_cast<bool>(ExportMember(pack, "BIG.MOD", destination.c_str())); });
    const double ddMs = MedianMilliseconds([&] { return std::system(dd.c_str()) == 0; });
    const double ddSyncMs =
        MedianMilliseconds([&] { return std::system((dd + " conv=fsync").c_str()) == 0; });

    std::printf("member: %zu bytes, median of %d runs\n", kMemberSize, kRuns);
    std::printf("ExportMember:      %8.2f ms\n", exportMs);
    std::printf("dd:                %8.2f ms  (ratio %.2f)\n", ddMs, exportMs / ddMs);
    std::printf("dd conv=fsync:     %8.2f ms  (ratio %.2f)\n", ddSyncMs, exportMs / ddSyncMs);
    std::printf("dd times include starting a shell and dd.\n");
    std::fclose(pack.m_pFile);

    std::filesystem::remove_all(folder);
    return 0;
}
