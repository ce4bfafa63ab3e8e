#pragma once
// CScriptedEpisodes: plain episodes for the names an application description lists and no code made.

#include "foundation/qim_string.h"

#include <memory>
#include <vector>

class CEpisode;

class CScriptedEpisodes {
public:
    CScriptedEpisodes();
    // Later episodes first, so the registry empties from its end.
    ~CScriptedEpisodes();
    CScriptedEpisodes(const CScriptedEpisodes &) = delete;
    CScriptedEpisodes &operator=(const CScriptedEpisodes &) = delete;

    // Reads the description at `path` and registers an episode for every "episode" child whose name
    // no registered episode has; the description then attaches its file as for any other. A file
    // that cannot be read creates nothing (the engine reports it when it reads the description).
    void CreateMissing(const std::string &path);
    int GetCount() const { return static_cast<int>(episodes_.size()); }

private:
    std::vector<std::unique_ptr<CEpisode>> episodes_;
};
