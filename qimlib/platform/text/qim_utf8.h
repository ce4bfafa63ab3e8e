#pragma once
// DecodeUtf8: code points of a UTF-8 byte string with the byte offset each starts at; bad bytes
// read as U+FFFD one byte at a time, so every input decodes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qim::platform {

constexpr uint32_t kReplacementChar = 0xFFFD;

// Appends the code points of text[0, length) to `codepoints` and their first bytes to `offsets`.
void DecodeUtf8(const char *text, size_t length, std::vector<uint32_t> &codepoints, std::vector<uint32_t> &offsets);

// The UTF-8 form of one code point (U+FFFD for surrogates and values past U+10FFFF).
void AppendUtf8(uint32_t codepoint, std::vector<char> &out);

} // namespace qim::platform
