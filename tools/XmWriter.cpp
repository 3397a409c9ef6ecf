#include "tools/XmWriter.h"

#include <algorithm>

namespace {
constexpr std::size_t kMaxChannels = 32;
constexpr std::size_t kMaxInstruments = 128;
constexpr std::size_t kMaxPatterns = 256;
constexpr std::size_t kMaxOrder = 256;
constexpr int kMaxRows = 256;
// From the header-size field on: the field itself, 16 bytes of song settings, the order table.
constexpr std::uint32_t kHeaderSize = 4 + 16 + 256;
// An instrument header with samples, as FastTracker 2 writes it, and one sample header.
constexpr std::uint32_t kInstrumentHeaderSize = 263;
constexpr std::uint32_t kSampleHeaderSize = 40;
constexpr std::uint8_t kForwardLoop = 1;
constexpr std::uint8_t kCentre = 128;

void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(Bytes& out, const std::string& text, std::size_t field) {
    for (std::size_t i = 0; i < field; ++i) {
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
}

void PutZeros(Bytes& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

Result Check(const XmSong& song) {
    if (song.channels < 1 || static_cast<std::size_t>(song.channels) > kMaxChannels) {
        return Result::Failed(FailureKind::kChannelCount);
    }
    if (song.instruments.size() > kMaxInstruments || song.patterns.size() > kMaxPatterns) {
        return Result::Failed(FailureKind::kTooManyInstrumentsOrPatterns);
    }
    if (song.order.empty() || song.order.size() > kMaxOrder) {
        return Result::Failed(FailureKind::kXmOrderLength);
    }
    if (*std::max_element(song.order.begin(), song.order.end()) >= song.patterns.size()) {
        return Result::Failed(FailureKind::kOrderNamesMissingPattern);
    }
    for (const XmPattern& pattern : song.patterns) {
        if (pattern.rows < 1 || pattern.rows > kMaxRows ||
            pattern.cells.size() != static_cast<std::size_t>(pattern.rows * song.channels)) {
            return Result::Failed(FailureKind::kPatternRows);
        }
    }
    for (const XmSample& s : song.instruments) {
        if (s.data.size() > UINT32_MAX || s.volume > 64 ||
            std::uint64_t{s.loopStart} + s.loopLength > s.data.size()) {
            return Result::Failed(FailureKind::kSampleBreaksLimits, 0, s.name);
        }
    }
    return {};
}

// The file header: the signature, the song's settings and its order table.
void PutHeader(Bytes& out, const XmSong& song) {
    PutText(out, "Extended Module: ", 17);
    PutText(out, song.title, 20);
    out.push_back(0x1A);
    PutText(out, "marivenn", 20);
    Put16(out, 0x0104);
    Put32(out, kHeaderSize);
    Put16(out, static_cast<std::uint32_t>(song.order.size()));
    Put16(out, 0);  // restart position
    Put16(out, static_cast<std::uint32_t>(song.channels));
    Put16(out, static_cast<std::uint32_t>(song.patterns.size()));
    Put16(out, static_cast<std::uint32_t>(song.instruments.size()));
    Put16(out, 1);  // linear frequency table
    Put16(out, static_cast<std::uint32_t>(song.ticksPerRow));
    Put16(out, static_cast<std::uint32_t>(song.beatsPerMinute));
    for (std::size_t i = 0; i < kMaxOrder; ++i) {
        out.push_back(i < song.order.size() ? song.order[i] : 0);
    }
}

// A pattern unpacked: five bytes a cell, the note's top bit clear.
void PutPattern(Bytes& out, const XmPattern& pattern) {
    Put32(out, 9);     // pattern header size
    out.push_back(0);  // packing type
    Put16(out, static_cast<std::uint32_t>(pattern.rows));
    Put16(out, static_cast<std::uint32_t>(pattern.cells.size() * 5));
    for (const XmCell& cell : pattern.cells) {
        out.insert(out.end(), {static_cast<std::uint8_t>(cell.note & 0x7F), cell.instrument,
                               cell.volume, cell.effect, cell.param});
    }
}

// An instrument of one sample: its header, the sample's header and the sample data.
void PutInstrument(Bytes& out, const XmSample& s) {
    Put32(out, kInstrumentHeaderSize);
    PutText(out, s.name, 22);
    out.push_back(0);  // instrument type
    Put16(out, 1);     // one sample
    Put32(out, kSampleHeaderSize);
    // Keymap (every note plays sample 0), envelopes, their settings, vibrato, fadeout and
    // the reserved bytes: all zero, no envelope.
    PutZeros(out, kInstrumentHeaderSize - (4 + 22 + 1 + 2 + 4));

    Put32(out, static_cast<std::uint32_t>(s.data.size()));
    Put32(out, s.loopStart);
    Put32(out, s.loopLength);
    out.push_back(s.volume);
    out.push_back(0);  // finetune
    out.push_back(s.loopLength > 0 ? kForwardLoop : 0);
    out.push_back(kCentre);
    out.push_back(0);  // relative note
    out.push_back(0);  // reserved
    PutText(out, s.name, 22);

    // Sample data is stored as differences from the previous sample.
    std::int8_t previous = 0;
    for (const std::int8_t v : s.data) {
        out.push_back(static_cast<std::uint8_t>(v - previous));
        previous = v;
    }
}
}  // namespace

Result WriteXmModule(const XmSong& song, Bytes& out) {
    if (Result checked = Check(song); !checked) {
        return checked;
    }
    out.clear();
    PutHeader(out, song);
    for (const XmPattern& pattern : song.patterns) {
        PutPattern(out, pattern);
    }
    for (const XmSample& s : song.instruments) {
        PutInstrument(out, s);
    }
    return {};
}
