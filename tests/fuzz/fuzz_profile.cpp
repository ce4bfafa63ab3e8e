// Profile files: parsing keeps every byte, look-ups never fail, an edit reads back and leaves
// the rest of the file alone. Input: "section\0key\0text" or just the text.
#include "fuzz_support.h"
#include "platform/files/qim_profile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using fuzz::Require;

// Whether a name, blanks around it ignored, is `wanted` in any case.
bool Names(const std::string &name, const char *wanted)
{
    const size_t begin = name.find_first_not_of(" \t\r");
    const size_t end = name.find_last_not_of(" \t\r");
    if (begin == std::string::npos)
        return false;
    const std::string trimmed = name.substr(begin, end - begin + 1);
    std::string upper;
    for (char c : trimmed)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return upper == wanted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [section, key, input] = fuzz::SplitIniInput(data, size);

    qim::platform::ProfileText text(input);
    Require(text.Bytes() == input);
    const auto other = text.Get("A", "B");
    text.Get(section, key);

    const std::string value = "1.500000,2.000000,3.000000";
    if (!text.Set(section, key, value))
        return 0;
    const qim::platform::ProfileText edited(text.Bytes());
    Require(edited.Get(section, key) == value);
    // Another key keeps its value unless it is the one just written.
    if (!(Names(section, "A") && Names(key, "B")))
        Require(edited.Get("A", "B") == other);
    return 0;
}
