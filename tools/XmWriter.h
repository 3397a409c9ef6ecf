// Writes FastTracker 2 ("Extended Module") modules with one sample per instrument. Their
// samples may be far longer than ProTracker's 128 KiB, so the benchmarks build modules of
// many megabytes with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/PackWriter.h"

struct XmSample {
    std::string name;               // at most 22 characters
    std::vector<std::int8_t> data;  // signed 8-bit PCM
    std::uint8_t volume = 64;       // 0..64
    std::uint32_t loopStart = 0;    // bytes
    std::uint32_t loopLength = 0;   // bytes; 0 for a one-shot sample
};

struct XmCell {
    std::uint8_t note = 0;        // 1..96 (C-0 up), 0 for none
    std::uint8_t instrument = 0;  // 1..128, 0 for none
    std::uint8_t volume = 0;      // volume column, 0 for none
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

struct XmPattern {
    int rows = 64;              // 1..256
    std::vector<XmCell> cells;  // rows × channels, row by row
};

struct XmSong {
    std::string title;  // at most 20 characters
    int channels = 4;   // 1..32
    std::vector<XmSample> instruments;
    std::vector<XmPattern> patterns;
    std::vector<std::uint8_t> order;  // pattern indexes, 1..256 entries
    int ticksPerRow = 6;
    int beatsPerMinute = 125;
};

// The module's bytes; fails when the song breaks a format limit.
Result WriteXmModule(const XmSong& song, Bytes& out);
