#pragma once
// The command-line switches record and its parser.

#include <cstdint>

struct CSwitches {
    uint8_t cameraMode = 0; // 1 "-camera", 2 "-camerafpp"; the later one wins
    uint8_t windowed = 0;
    uint8_t grid = 0;
    uint8_t supervisor = 0;
    int32_t unit = 0;
    uint8_t log = 0;
    uint8_t unpaced = 0; // "-unpaced": frames go out as fast as they are drawn (benchmarks)
    uint8_t watch = 0;   // "-watch": the current scene restarts when a file of the presentation changes
};

// Cuts the command line (without the program name) at blanks and sets the fields of the pieces it
// knows, compared case-sensitively; other pieces are ignored. Fields of absent switches are kept.
void ParseSwitches(const char *commandLine, CSwitches &switches);
// The same over arguments already split (argv without the program name).
void ParseSwitches(int count, const char *const *pieces, CSwitches &switches);
