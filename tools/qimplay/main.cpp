// qimplay: plays any presentation directory, as the demo plays its own, without code of its own.
#include "presentation/qim_presentation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE *out)
{
    std::fputs("usage: qimplay DIR|FILE.app [-window] [-log] [-camera] [-camerafpp] [-unpaced]\n"
               "  DIR       a presentation directory: its scripts directory holds one .app file\n"
               "  FILE.app  an application description inside a presentation's scripts directory\n"
               "Full screen unless -window is given; Escape ends the presentation, F12 saves a screenshot.\n",
               out);
}

} // namespace

int main(int argc, char **argv)
{
    std::string presentation;
    std::vector<const char *> switches;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (arg[0] == '-') {
            switches.push_back(arg);
            // "-unit" takes the next piece as its number.
            if (std::strcmp(arg, "-unit") == 0 && i + 1 < argc)
                switches.push_back(argv[++i]);
        } else if (presentation.empty()) {
            presentation = arg;
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    if (presentation.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    CPresentationLocation location;
    std::string error;
    if (!LocatePresentation(presentation, location, error)) {
        std::fprintf(stderr, "qimplay: %s\n", error.c_str());
        return 1;
    }
    // 800 x 600 at 16 bits unless the description says otherwise, as for the demo.
    const bool started = RunPresentation(location, static_cast<int>(switches.size()), switches.data(), 800, 600, 16);
    if (!started)
        std::fprintf(stderr, "qimplay: %s did not start\n", presentation.c_str());
    return started ? 0 : 1;
}
