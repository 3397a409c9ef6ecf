/*
 * Checks UnheardFrames against a table of cases. Each case gives stream positions, whether the
 * server rewinds, and where a silence begins. The expected result is the whole frames from the
 * point where a rewrite may start up to the write index. The rewrite start lies a margin after the
 * byte heard, or after the byte taken when the server does not rewind. It can move back to an
 * earlier silence.
 */
#include "platform/audio/UnheardFrames.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
constexpr std::size_t kFrameBytes = 4;
// 100 frames after the byte heard, 25 after the byte taken, a reach back of 200 frames.
constexpr RewriteMargins kMargins{400, 100, 800};

TEST(UnheardFramesTest, CountsFromWhereARewriteMayStart) {
    struct Case {
        const char* what;
        // These are the byte heard, the byte taken and the write index. When they are unknown, the
        // count is 0.
        std::optional<StreamPositions> positions;
        bool serverRewinds;
        // This is the byte where a silence begins, or -1 for none. A silence before the start by
        // at most 800 bytes moves the start back to it, so 600 turns a start of 1400 into 600,
        // giving 2100 frames.
        std::int64_t silenceFrom;
        std::size_t frames;
    };
    // With rewinds, the start is 1000 + 400 = 1400, leaving (9000 - 1400) / 4 = 1900 frames.
    // Without them, it is 5000 + 100 = 5100, leaving 975.
    const std::vector<Case> cases = {
        {"positions not known", std::nullopt, true, 1000, 0},
        {"a margin after the byte heard", StreamPositions{1000, 5000, 9000}, true, -1, 1900},
        {"what is taken does not count where the server rewinds", StreamPositions{1000, 8000, 9000},
         true, -1, 1900},
        {"no rewind: a margin after what is taken", StreamPositions{1000, 5000, 9000}, false, -1,
         975},
        {"no rewind: the margin after the byte heard when that is later",
         StreamPositions{1000, 1200, 9000}, false, -1, 1900},
        {"the start just at the write index", StreamPositions{8600, 0, 9000}, true, -1, 0},
        {"the start past the write index", StreamPositions{9000, 0, 9000}, true, -1, 0},
        {"read index ahead of the write index", StreamPositions{1000, 9500, 9000}, false, -1, 0},
        {"bytes short of a frame are left", StreamPositions{1000, 0, 1406}, true, -1, 1},
        {"nothing heard yet", StreamPositions{-900, 0, 1000}, true, -1, 375},
        {"a silence just within reach", StreamPositions{1000, 0, 9000}, true, 600, 2100},
        {"a silence one byte out of reach", StreamPositions{1000, 0, 9000}, true, 599, 1900},
        {"a silence at the start", StreamPositions{1000, 0, 9000}, true, 1400, 1900},
        {"a silence after the start", StreamPositions{1000, 0, 9000}, true, 2000, 1900},
        {"no silence, though -1 would be within reach", StreamPositions{-300, 0, 1000}, true, -1,
         225},
        {"a silence at the stream's start", StreamPositions{-300, 0, 1000}, true, 0, 250},
        {"no rewind: reach back from the margin after what is taken",
         StreamPositions{1000, 5000, 9000}, false, 4400, 1150},
        {"no rewind: a silence within reach of the byte heard only",
         StreamPositions{1000, 5000, 9000}, false, 1000, 975},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnheardFrames(c.positions, kMargins, c.serverRewinds, c.silenceFrom, kFrameBytes),
                  c.frames);
    }
}
}  // namespace
