/*
 * Plays a presentation for an embedding program: it locates the presentation, builds the switch
 * list, runs it and restores the caller's working directory.
 */
#include "presentation/qim_player.h"

#include "platform/files/qim_fs.h"
#include "presentation/qim_presentation.h"

bool PlayPresentation(const CPlayerConfig &config, std::string &error)
{
    CPresentationLocation location;
    if (!LocatePresentation(config.directory, location, error))
        return false;
    // These pointers borrow from config's strings and from literals, and both outlive the run.
    std::vector<const char *> switches;
    if (config.windowed)
        switches.push_back("-window");
    if (config.log)
        switches.push_back("-log");
    for (const std::string &piece : config.switches)
        switches.push_back(piece.c_str());

    const std::string caller = qim::platform::GetCurrentDir();
    // 16 bits as the programs' command lines choose; the description may name another format.
    const bool started =
        RunPresentation(location, int(switches.size()), switches.data(), config.width, config.height, 16);
    // The path cache is cleared only once the working directory really is the caller's again.
    if (!caller.empty() && qim::platform::SetCurrentDir(caller))
        qim::platform::ClearPathCache();
    if (!started)
        error = config.directory + " did not start";
    return started;
}
