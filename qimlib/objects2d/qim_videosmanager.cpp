/*
 * Keeps a scene's videos in the order they were added and passes each per-frame call to every one
 * of them in that order: update, draw and presentation pause. It also looks a video up by name and
 * builds a video from the properties of a scene entity. The list is the manager's only state, so
 * the caller decides the order of UpdateAll and the two RenderAll passes. CreateVideoFromEntity
 * applies each setting, then loads the file, and only then honours autoplay.
 */
#include "objects2d/qim_videosmanager.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_methodsmanager.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_video.h"

#include <cstdlib>
#include <cstring>

CVideosManager::~CVideosManager() { DeleteAll(); }

void CVideosManager::Add(std::unique_ptr<CVideo> video)
{
    // A null pointer is dropped without notice, so the list never holds null and the loops below
    // dereference each entry without a check.
    if (video)
        videos_.push_back(std::move(video));
}

CVideo *CVideosManager::FindByName(const CString &name) const
{
    // The lookup key is the upper-cased argument; the first video, in insertion order, whose name
    // equals it is returned.
    CString key = name;
    key.MakeUpper();
    for (const std::unique_ptr<CVideo> &video : videos_)
        if (video->GetName() == key)
            return video.get();
    return nullptr;
}

// Videos are updated in insertion order, so an end method that starts another video takes effect
// in that video's own Update later in this loop or on the next frame.
void CVideosManager::UpdateAll()
{
    // An end method may stop or start another video, never add or remove one.
    for (const std::unique_ptr<CVideo> &video : videos_)
        video->Update();
}

// The caller runs this once for backgrounds and once for the rest. Each video is drawn in exactly
// one of the two passes, in insertion order.
void CVideosManager::RenderAll(bool backgrounds)
{
    for (const std::unique_ptr<CVideo> &video : videos_)
        if (video->IsBackground() == backgrounds)
            video->Render();
}

void CVideosManager::SetPresentationPaused(bool paused)
{
    for (const std::unique_ptr<CVideo> &video : videos_)
        video->SetPresentationPaused(paused);
}

// Destroying each video also releases the player and texture it owns; the destructor calls this
// too.
void CVideosManager::DeleteAll() { videos_.clear(); }

namespace {

// "A,B" as two integers; false unless both are there.
bool ReadPair(const CEntity &entity, const char *key, int &a, int &b)
{
    // The outputs are written only on success, so a missing or short property leaves the caller's
    // defaults. Values past the second are ignored.
    if (!entity.PropertyExists(key))
        return false;
    const std::vector<int> values = entity.GetPropertyValueAsIntList(key);
    if (values.size() < 2)
        return false;
    a = values[0];
    b = values[1];
    return true;
}

} // namespace

// Example: "pos" 10,20 with "size" 0,50 places the video at (10,20) but keeps the clip's own size,
// because a size is applied only when both values are positive.
std::unique_ptr<CVideo> CreateVideoFromEntity(CWorldBase *world, CMethodsManager *methods, const CEntity &entity)
{
    auto video = std::make_unique<CVideo>(world);
    video->SetName(entity.Name());
    int x = 0, y = 0, width = 0, height = 0;
    if (ReadPair(entity, "pos", x, y))
        video->SetPosition(CVector2(float(x), float(y)));
    if (ReadPair(entity, "size", width, height) && width > 0 && height > 0)
        video->SetSize(width, height);
    // An absent flag counts as FALSE; its value is read only when the property exists.
    video->SetBackground(entity.PropertyExists("background") && entity.GetPropertyValueAsBool("background"));
    video->SetLooping(entity.PropertyExists("loop") && entity.GetPropertyValueAsBool("loop"));
    if (entity.PropertyExists("volume"))
        video->SetVolume(entity.GetPropertyValueAsInt("volume"));
    // With no methods manager, "mth_end" is ignored.
    if (methods && entity.PropertyExists("mth_end"))
        video->SetEndMethod(methods->FindByName(entity.GetPropertyValueAsString("mth_end")));
    if (entity.PropertyExists("filename")) {
        const CString file = entity.GetPropertyValueAsString("filename");
        // Without a world, the filename is used as written; with one, it is resolved in the videos
        // directory.
        const std::string path = world ? world->ResolvePath(file.Str(), kResVideo, true) : file.Str();
        // The result is not checked: the video is returned and added even when the clip cannot be
        // played.
        video->Load(path);
    }
    if (entity.PropertyExists("autoplay") && entity.GetPropertyValueAsBool("autoplay"))
        video->Play();
    return video;
}
