// Small pieces the harnesses share: a property check that stops the fuzzer, and the
// "section\0key\0text" input split of the profile harnesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

struct IniInput {
    std::string section = "OBSERVER";
    std::string key = "OBSERVER_POS";
    std::string text;
};

// "section\0key\0text" names what to look up in the text; anything else is all text.
inline IniInput SplitIniInput(const uint8_t *data, size_t size)
{
    IniInput input;
    input.text.assign(reinterpret_cast<const char *>(data), size);
    const size_t first = input.text.find('\0');
    const size_t second = first == std::string::npos ? std::string::npos : input.text.find('\0', first + 1);
    if (second != std::string::npos) {
        input.section = input.text.substr(0, first);
        input.key = input.text.substr(first + 1, second - first - 1);
        input.text.erase(0, second + 1);
    }
    return input;
}

} // namespace fuzz
