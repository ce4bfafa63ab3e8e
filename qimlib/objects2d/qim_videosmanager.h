#pragma once
// CVideosManager: a scene's videos, owned, updated and drawn (backgrounds apart); and the factory
// of "video" entities of scene files.

#include "foundation/qim_string.h"

#include <memory>
#include <vector>

class CEntity;
class CMethodsManager;
class CVideo;
class CWorldBase;

class CVideosManager {
public:
    CVideosManager() = default;
    ~CVideosManager();
    CVideosManager(const CVideosManager &) = delete;
    CVideosManager &operator=(const CVideosManager &) = delete;

    void Add(std::unique_ptr<CVideo> video);
    // The first video of that name, any case; null when none.
    CVideo *FindByName(const CString &name) const;
    void UpdateAll();
    // The videos drawn as the scene's background, or the others.
    void RenderAll(bool backgrounds);
    void SetPresentationPaused(bool paused);
    void DeleteAll();

    int GetCount() const { return int(videos_.size()); }
    CVideo *GetAt(int index) const { return videos_[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<CVideo>> videos_;
};

// A "video" entity: "filename" in the videos directory, "pos" X,Y and "size" W,H in the frame,
// "background", "loop", "autoplay" (TRUE/FALSE), "volume" 0..100, "mth_end" among `methods` (may
// be null). Named after the entity; started when "autoplay" is TRUE.
std::unique_ptr<CVideo> CreateVideoFromEntity(CWorldBase *world, CMethodsManager *methods, const CEntity &entity);
