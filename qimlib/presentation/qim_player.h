#pragma once
// The front door for programs that embed the engine: play a presentation directory from code.

#include <string>
#include <vector>

struct CPlayerConfig {
    // A presentation directory (its scripts directory holds one .app file) or such a .app file.
    std::string directory = ".";
    bool windowed = true;
    // The frame's size unless the application description names another.
    int width = 800;
    int height = 600;
    // Writes the application and configuration logs into the presentation's directory.
    bool log = false;
    // Further switches as the command line gives them ("-unpaced", "-camera", ...).
    std::vector<std::string> switches;
};

// Plays the presentation until it ends. The working directory is the presentation's while it
// plays and the caller's again afterwards. False, with a sentence in `error`, when the presentation
// cannot be found or does not start.
bool PlayPresentation(const CPlayerConfig &config, std::string &error);
