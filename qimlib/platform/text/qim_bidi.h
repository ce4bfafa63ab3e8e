#pragma once
// Bidirectional text (FriBidi): embedding levels of a paragraph and the visual order of a line's runs.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qim::platform {

// Levels of the paragraph's code points (odd: right to left); its direction comes from its first
// strong character. Returns true when the paragraph runs right to left.
bool BidiLevels(const std::vector<uint32_t> &codepoints, std::vector<uint8_t> &levels);

// A stretch of one level: code points [start, end).
struct BidiRun {
    size_t start = 0, end = 0;
    uint8_t level = 0;
    bool RightToLeft() const { return (level & 1) != 0; }
};

// The runs of levels[start, end) in the order they appear on the line, left to right.
std::vector<BidiRun> VisualRuns(const std::vector<uint8_t> &levels, size_t start, size_t end);

} // namespace qim::platform
