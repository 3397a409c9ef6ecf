/*
 * Writes an XM module from a song built in memory and checks it two ways. A song with a sample
 * longer than a ProTracker sample can hold is written, loaded back with libopenmpt, checked for
 * its channel, instrument and pattern counts, and rendered for one second to prove it sounds. The
 * refusal test mutates that same song one way at a time and expects each write to fail with a
 * non-empty failure text.
 */
#include "tools/ToolFailureText.h"
#include "tools/XmWriter.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <memory>

namespace {

// Rate for the one-second render, so the stereo buffer below holds 2 * kRate interleaved values.
constexpr std::int32_t kRate = 44100;
// The rendered RMS has to exceed this over the whole second; silence gives 0.
constexpr double kAudibleRms = 500.0;
// Past the 128 KiB a ProTracker sample can hold.
constexpr std::size_t kLongSample = 300000;

// Lets unique_ptr free the module through libopenmpt's own destroy call, also when an assertion
// ends the test early.
struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};

// Two channels, one long looped square wave played from the first row.
XmSong LongSampleSong() {
    XmSample sample;
    sample.name = "square";
    sample.data.resize(kLongSample);
    for (std::size_t i = 0; i < kLongSample; ++i) {
        // Samples 0 to 15 are 60 and 16 to 31 are -60, so the square wave repeats every 32
        // samples.
        sample.data[i] = (i / 16) % 2 == 0 ? 60 : -60;
    }
    // The loop spans the whole sample, so the "loop past the sample" case only has to move its
    // start.
    sample.loopLength = kLongSample;
    XmSong song;
    song.title = "long";
    song.channels = 2;
    song.instruments.push_back(sample);
    XmPattern pattern;
    // One cell per row and channel; the "cells for another channel count" case changes channels
    // without resizing this.
    pattern.cells.resize(static_cast<std::size_t>(pattern.rows * song.channels));
    // Only cell 0, the first channel of the first row, is set; every other cell stays empty.
    pattern.cells[0] = {49, 1, 0, 0, 0};
    song.patterns.push_back(pattern);
    song.order = {0};
    return song;
}

TEST(XmWriterTest, LongSampleModuleLoadsWholeAndSounds) {
    Bytes bytes;
    const Result written = WriteXmModule(LongSampleSong(), bytes);
    ASSERT_TRUE(written) << ToolFailureText(written);
    // More bytes than the sample data alone shows the long sample was written whole, not cut.
    EXPECT_GT(bytes.size(), kLongSample);
    const std::unique_ptr<openmpt_module, ModuleDeleter> module(openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(openmpt_module_get_num_channels(module.get()), 2);
    EXPECT_EQ(openmpt_module_get_num_instruments(module.get()), 1);
    EXPECT_EQ(openmpt_module_get_num_patterns(module.get()), 1);

    std::vector<std::int16_t> buffer(2 * kRate);
    const std::size_t got =
        openmpt_module_read_interleaved_stereo(module.get(), kRate, kRate, buffer.data());
    // Fewer frames than asked would mean the module ended or failed early.
    ASSERT_EQ(got, static_cast<std::size_t>(kRate));
    double sum = 0;
    for (const std::int16_t s : buffer) {
        sum += double(s) * s;
    }
    EXPECT_GT(std::sqrt(sum / double(buffer.size())), kAudibleRms);
}

TEST(XmWriterTest, SongsBreakingTheFormatAreRefused) {
    const std::vector<std::pair<const char*, void (*)(XmSong&)>> cases = {
        {"no channel", [](XmSong& s) { s.channels = 0; }},
        {"empty order", [](XmSong& s) { s.order.clear(); }},
        {"order past the patterns", [](XmSong& s) { s.order = {1}; }},
        {"cells for another channel count", [](XmSong& s) { s.channels = 3; }},
        {"loop past the sample", [](XmSong& s) { s.instruments[0].loopStart = 2; }},
        {"too loud", [](XmSong& s) { s.instruments[0].volume = 65; }},
    };
    for (const auto& [what, breakIt] : cases) {
        SCOPED_TRACE(what);
        // A fresh song for each case, so one mutation never carries into the next.
        XmSong song = LongSampleSong();
        breakIt(song);
        Bytes bytes;
        const Result written = WriteXmModule(song, bytes);
        EXPECT_FALSE(written);
        EXPECT_FALSE(ToolFailureText(written).empty());
    }
}

}  // namespace
