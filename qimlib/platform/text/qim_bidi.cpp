/*
 * Works out bidirectional levels and visual order. BidiLevels gives FriBidi the paragraph's code
 * points and lets it pick the direction from the first strong character; it returns one level per
 * code point. VisualRuns then takes a line's slice of those levels, groups equal neighbours into
 * runs and reorders them by reversing, from the highest level down, every sequence at or above
 * each level.
 */
#include "platform/text/qim_bidi.h"

#include <fribidi.h>

#include <algorithm>
#include <memory>

namespace qim::platform {

bool BidiLevels(const std::vector<uint32_t> &codepoints, std::vector<uint8_t> &levels)
{
    const size_t count = codepoints.size();
    // Levels are filled with zeros before any failure return, so there is always one entry per
    // code point.
    levels.assign(count, 0);
    // Too long for FriBidi's 32-bit string index.
    if (count == 0 || count > size_t(INT32_MAX))
        return false;
    // Arrays, not vectors: GCC's -O3 flow analysis mistakes a vector of one-byte levels for an overflow.
    std::unique_ptr<FriBidiCharType[]> types(new FriBidiCharType[count]());
    std::unique_ptr<FriBidiBracketType[]> brackets(new FriBidiBracketType[count]());
    std::unique_ptr<FriBidiLevel[]> fribidiLevels(new FriBidiLevel[count]());
    const auto *text = reinterpret_cast<const FriBidiChar *>(codepoints.data());
    fribidi_get_bidi_types(text, FriBidiStrIndex(count), types.get());
    fribidi_get_bracket_types(text, FriBidiStrIndex(count), types.get(), brackets.get());
    // ON asks FriBidi to resolve the direction; it is overwritten with the direction found.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.get(), brackets.get(), FriBidiStrIndex(count), &direction,
                                            fribidiLevels.get()) == 0)
        return false;
    for (size_t i = 0; i < count; ++i)
        levels[i] = uint8_t(std::clamp<int>(fribidiLevels[i], 0, 125));
    return FRIBIDI_IS_RTL(direction);
}

std::vector<BidiRun> VisualRuns(const std::vector<uint8_t> &levels, size_t start, size_t end)
{
    std::vector<BidiRun> runs;
    end = std::min(end, levels.size());
    // Groups neighbours of equal level; start past end gives no runs.
    for (size_t i = start; i < end;) {
        size_t j = i + 1;
        while (j < end && levels[j] == levels[i])
            ++j;
        runs.push_back({i, j, levels[i]});
        i = j;
    }
    if (runs.empty())
        return runs;
    uint8_t highest = 0, lowestOdd = 255;
    for (const BidiRun &run : runs) {
        highest = std::max(highest, run.level);
        if (run.level & 1)
            lowestOdd = std::min(lowestOdd, run.level);
    }
    // From the highest level down to the lowest odd one, reverse every sequence at that level or above.
    for (int level = highest; level >= int(lowestOdd) && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }
    return runs;
}

} // namespace qim::platform
