/*
 * Turns an argument into a presentation's directory and description name, then enters that
 * directory and runs the engine. The argument is either a directory whose scripts folder holds one
 * .app file, or a .app path inside a folder named scripts. Plain episodes are made for listed
 * names before RunApplication starts.
 */
#include "presentation/qim_presentation.h"

#include "platform/files/qim_fs.h"
#include "presentation/qim_runtime.h"
#include "presentation/qim_scripted_episodes.h"

#include <strings.h>
#include <vector>

using namespace qim::platform;

namespace {

bool HasAppExtension(const std::string &name)
{
    // There must be at least one character before the extension, so ".app" alone fails. Case is
    // ignored, so "Show.APP" matches.
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".app") == 0;
}

// The directory part of a path ("." for a bare name) and the name after the last slash.
void SplitPath(const std::string &path, std::string &directory, std::string &name)
{
    std::string trimmed = path;
    // A lone "/" survives the trim. So "a/b/" gives "a" and "b", "/x" gives "/" and "x", and "x"
    // gives "." and "x".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
    name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

bool LocatePresentation(const std::string &argument, CPresentationLocation &location, std::string &error)
{
    if (argument.empty()) {
        error = "no presentation given";
        return false;
    }
    if (IsDirectory(argument)) {
        const std::string scripts = argument + "/scripts";
        std::vector<std::string> descriptions;
        for (const std::string &name : ListFiles(scripts))
            if (HasAppExtension(name))
                descriptions.push_back(name);
        if (descriptions.empty()) {
            error = argument + " holds no presentation: no .app file in " + scripts;
            return false;
        }
        // The error lists every name, for example "d/scripts holds several .app files (a.app,
        // b.app); name the one to use".
        if (descriptions.size() > 1) {
            error = scripts + " holds several .app files (";
            for (size_t i = 0; i < descriptions.size(); ++i)
                error += (i ? ", " : "") + descriptions[i];
            error += "); name the one to use";
            return false;
        }
        location.directory = argument;
        location.description = descriptions.front();
        return true;
    }
    if (!FileExists(argument)) {
        error = argument + " not found";
        return false;
    }
    if (!HasAppExtension(argument)) {
        error = argument + " is not an application description (.app)";
        return false;
    }
    std::string scripts, name, base, folder;
    SplitPath(argument, scripts, name);
    // For a bare "show.app", the folder checked is the working directory's own name, and the
    // presentation directory is "..", its parent.
    if (scripts == ".") {
        // A description named from inside the scripts directory itself.
        SplitPath(GetCurrentDir(), base, folder);
        base = "..";
    } else {
        // For "p/scripts/show.app", scripts is "p/scripts", folder is "scripts" and base is "p".
        SplitPath(scripts, base, folder);
    }
    // The engine reads every script from the scripts directory under the presentation's directory.
    if (strcasecmp(folder.c_str(), "scripts") != 0) {
        error = argument + " is not in the scripts directory of a presentation";
        return false;
    }
    location.directory = base;
    location.description = name;
    return true;
}

bool EnterPresentationDirectory(const CPresentationLocation &location)
{
    if (SetCurrentDir(location.directory)) {
        ClearPathCache();
        return true;
    }
    return false;
}

bool RunPresentation(const CPresentationLocation &location, int count, const char *const *arguments, int width,
                     int height, int format)
{
    if (!EnterPresentationDirectory(location))
        return false;
    // These episodes live through RunApplication so the description finds them by name. They
    // unregister as this frame ends. The path is relative to the directory just entered.
    CScriptedEpisodes episodes;
    episodes.CreateMissing("scripts/" + location.description);
    return RunApplication(count, arguments, location.description.c_str(), width, height, format);
}
