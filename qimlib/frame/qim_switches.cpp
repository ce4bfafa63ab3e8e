/*
 * Turns command-line switches into CSwitches fields. The string form splits the line at blanks
 * into pieces that stay alive in a vector of strings for the whole call, then hands their buffers
 * to the array form. The array form walks the pieces once and sets one field per recognised
 * switch, so a later piece overwrites an earlier one.
 */
#include "frame/qim_switches.h"

#include "foundation/qim_tokenizer.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// atoi without its undefined behaviour: out-of-range numbers are clamped.
int32_t ToUnit(const char *text)
{
    // strtol stops at the first non-digit, so "12abc" gives 12 and text with no number gives 0.
    // Where long is wider than 32 bits, 3000000000 is clamped here to INT32_MAX.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

void ParseSwitches(int count, const char *const *pieces, CSwitches &switches)
{
    // "-unit" also advances i inside the loop to consume its number, so that number is never
    // matched as a switch.
    for (int i = 0; i < count; ++i) {
        const char *piece = pieces[i];
        if (std::strcmp(piece, "-window") == 0)
            switches.windowed = 1;
        else if (std::strcmp(piece, "-log") == 0)
            switches.log = 1;
        else if (std::strcmp(piece, "-unpaced") == 0)
            switches.unpaced = 1;
        else if (std::strcmp(piece, "-watch") == 0)
            switches.watch = 1;
        else if (std::strcmp(piece, "-nowatch") == 0)
            switches.watch = 0;
        else if (std::strcmp(piece, "-camera") == 0)
            switches.cameraMode = 1;
        else if (std::strcmp(piece, "-camerafpp") == 0)
            switches.cameraMode = 2;
        else if (std::strcmp(piece, "-grid") == 0)
            switches.grid = 1;
        else if (std::strcmp(piece, "-supervisor") == 0)
            switches.supervisor = 1;
        else if (std::strcmp(piece, "-unit") == 0)
            // The number is the next piece; "-unit" at the end gives unit 0.
            switches.unit = ++i < count ? ToUnit(pieces[i]) : 0;
    }
}

void ParseSwitches(const char *commandLine, CSwitches &switches)
{
    if (!commandLine)
        return;
    // These pieces must outlive texts, whose pointers borrow their buffers until the final call
    // returns.
    std::vector<CString> pieces;
    CTokenizer tokenizer(commandLine, " ");
    while (tokenizer.HasMoreTokens())
        pieces.push_back(tokenizer.NextToken());
    std::vector<const char *> texts;
    for (const CString &piece : pieces)
        texts.push_back(piece.GetBuffer());
    ParseSwitches(static_cast<int>(texts.size()), texts.data(), switches);
}
