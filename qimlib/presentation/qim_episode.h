#pragma once
// CEpisode: a group of scenes named in code; its episode file lists the scenes and the first one.

#include "foundation/qim_named.h"
#include "foundation/qim_string.h"

#include <memory>
#include <vector>

class CAppScene;

class CEpisode : public CNamed {
public:
    CEpisode();
    explicit CEpisode(const char *name);
    // Unregisters; destroys the scenes its episode file created.
    ~CEpisode() override;
    CEpisode(const CEpisode &) = delete;
    CEpisode &operator=(const CEpisode &) = delete;

    virtual void Start();
    virtual void Finish() {}
    virtual void OnSuspend() {}
    virtual void OnResume() {}

    void SetImport(const CString &file) { import_ = file; }
    const CString &GetImport() const { return import_; }
    // Reads the episode file (scripts directory + import): finds or creates its scenes, gives
    // each its scene file and makes "scenestart" current.
    void LoadEpisodeFile();

    int GetCreatedScenesCount() const { return static_cast<int>(createdScenes_.size()); }

private:
    CString import_;
    std::vector<std::unique_ptr<CAppScene>> createdScenes_;
};

// Reads the application description (scripts directory + file): attaches episode files, chooses
// the current episode, the application name and music, and may replace width, height and format.
void ReadApplicationDescription(const CString &file, int &width, int &height, int &format);
