// How many of the frames written to the sound server may still be rewritten: those after the
// point a rewrite can start at, worked out from the server's positions alone (no wait on the
// server here, no libpulse type), so that the rules can be tested with plain numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Where the stream stands, in bytes counted from its start.
struct StreamPositions {
    std::int64_t heard = 0;       // the byte being heard now (negative while nothing is yet)
    std::int64_t taken = 0;       // the byte the device or graph takes next
    std::int64_t writeIndex = 0;  // just after the last byte written
};

// How far, in bytes, a rewrite keeps from the positions.
struct RewriteMargins {
    std::int64_t afterHeard = 0;  // after the byte being heard
    std::int64_t afterTaken = 0;  // after what is taken, where the server cannot rewind
    std::int64_t reachBack = 0;   // how far back a rewrite may start at an earlier silence
};

// The frames from where a rewrite starts up to the write index; 0 when the positions are not
// known or the start is at or past the write index. The start is `margins.afterHeard` after
// the byte heard; where the server cannot rewind its device, at least `margins.afterTaken`
// after what it has taken. A silence the last rewrite ended in, beginning at `silenceFrom`
// (-1 for none), before that start and at most `margins.reachBack` before it, moves the start
// back to it.
std::size_t UnheardFrames(const std::optional<StreamPositions>& positions,
                          const RewriteMargins& margins, bool serverRewinds,
                          std::int64_t silenceFrom, std::size_t frameBytes);
