// qimplay: plays any presentation directory, as the demo plays its own, without code of its own.
#include "presentation/qim_presentation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE *out)
{
    // Goes to stdout for --help, which succeeds, and to stderr after a bad argument.
    std::fputs("usage: qimplay [DIR|FILE.app] [-window] [-log] [-camera] [-camerafpp] [-unpaced] [-nowatch]\n"
               "  DIR       a presentation directory: its scripts directory holds one .app file\n"
               "            (the current directory when none is given)\n"
               "  FILE.app  an application description inside a presentation's scripts directory\n"
               "Full screen unless -window is given; the window can be resized and maximised.\n"
               "A scene restarts when one of the presentation's files changes (not with -nowatch); F5\n"
               "restarts it by hand. Tab, Shift+Tab and the arrows step through the buttons, Enter or\n"
               "Space clicks; a gamepad's D-pad or stick, A and B do the same. Escape ends the\n"
               "presentation, F12 saves a screenshot.\n",
               out);
}

// Exit status 2 marks a usage error, apart from 1 for a presentation that cannot be found or did
// not start.
int BadArgument(const char *argument, const char *why)
{
    std::fprintf(stderr, "qimplay: %s: %s\n", argument, why);
    PrintUsage(stderr);
    return 2;
}

// The engine's switches qimplay passes on; "-unit" takes the next argument as its number.
bool KnownSwitch(const char *arg)
{
    // Matching is exact and case-sensitive.
    static const char *const kSwitches[] = {"-window", "-log",  "-camera",     "-camerafpp", "-unpaced",
                                            "-grid",   "-unit", "-supervisor", "-watch",     "-nowatch"};
    for (const char *known : kSwitches)
        if (std::strcmp(arg, known) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::string presentation;
    // Live reload is on unless asked off; a later "-nowatch" turns it off again.
    std::vector<const char *> switches = {"-watch"};
    // Arguments are handled left to right and the first bad one ends the program, so "qimplay
    // -bogus --help" fails on -bogus before help is seen.
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        // Anything starting with '-' is treated as a switch, so it can never be taken as the
        // presentation path.
        if (arg[0] == '-') {
            if (!KnownSwitch(arg))
                return BadArgument(arg, "unknown switch");
            // Switches reach the engine in the order given, after the leading "-watch".
            switches.push_back(arg);
            if (std::strcmp(arg, "-unit") == 0) {
                // "-unit" as the last argument is an error. The next argument is passed on as
                // given, even if it starts with '-'.
                if (i + 1 >= argc)
                    return BadArgument(arg, "needs a number after it");
                switches.push_back(argv[++i]);
            }
        } else if (presentation.empty()) {
            // The first argument that is not a switch names the presentation; a second one is
            // refused.
            presentation = arg;
        } else {
            return BadArgument(arg, "only one presentation can be played");
        }
    }
    if (presentation.empty())
        presentation = ".";
    CPresentationLocation location;
    std::string error;
    // On failure LocatePresentation leaves its reason in `error`, which is printed as it stands.
    if (!LocatePresentation(presentation, location, error)) {
        std::fprintf(stderr, "qimplay: %s\n", error.c_str());
        return 1;
    }
    // 800 x 600 at 16 bits unless the description says otherwise, as for the demo.
    const bool started = RunPresentation(location, static_cast<int>(switches.size()), switches.data(), 800, 600, 16);
    // The message names the argument as typed, or "." when none was given.
    if (!started)
        std::fprintf(stderr, "qimplay: %s did not start\n", presentation.c_str());
    return started ? 0 : 1;
}
