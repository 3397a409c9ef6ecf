#include "platform/audio/UnheardFrames.h"

#include <algorithm>

std::size_t UnheardFrames(const std::optional<StreamPositions>& positions,
                          const RewriteMargins& margins, bool serverRewinds,
                          std::int64_t silenceFrom, std::size_t frameBytes) {
    if (!positions) {
        return 0;
    }
    std::int64_t from = positions->heard + margins.afterHeard;
    if (!serverRewinds) {
        from = std::max(from, positions->taken + margins.afterTaken);
    }
    if (silenceFrom >= 0 && silenceFrom < from && from - silenceFrom <= margins.reachBack) {
        from = silenceFrom;
    }
    const std::int64_t writeIndex = positions->writeIndex;
    return writeIndex > from ? static_cast<std::size_t>(writeIndex - from) / frameBytes : 0;
}
