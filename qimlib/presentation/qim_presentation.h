#pragma once
// Finding a presentation on disk (its directory or its description file) and playing it.

#include <string>

struct CPresentationLocation {
    // The directory that holds the resource directories (scripts, images, ...).
    std::string directory;
    // The application description's file name inside the scripts directory.
    std::string description;
};

// `argument` is a presentation directory (whose scripts directory holds exactly one ".app" file) or
// a ".app" file inside the scripts directory of one. False with a sentence in `error` otherwise.
bool LocatePresentation(const std::string &argument, CPresentationLocation &location, std::string &error);

// Runs the presentation as the program that owns it would: from its directory, with a plain episode
// for every episode its description names and no code made. `arguments` are the command-line
// switches. False when the directory cannot be entered or the start-up failed.
bool RunPresentation(const CPresentationLocation &location, int count, const char *const *arguments, int width,
                     int height, int format);

// Enters the presentation's directory; false when it cannot be entered.
bool EnterPresentationDirectory(const CPresentationLocation &location);
