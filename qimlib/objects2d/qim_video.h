#pragma once
// CVideo: a clip of the videos directory shown in a rectangle of the frame (or as the scene's
// background), with its sound through the engine's mixer.

#include "objects2d/qim_object2d.h"
#include "objects2d/qim_sprite.h"

#include <cstdint>
#include <memory>
#include <string>

class CScriptMethod;
namespace qim::platform {
class CDeviceTexture;
class CVideoPlayer;
}

class CVideo : public CObject2D {
public:
    explicit CVideo(CWorldBase *world);
    ~CVideo() override;
    CVideo(const CVideo &) = delete;
    CVideo &operator=(const CVideo &) = delete;

    // Opens the clip at `path` (a resolved path); false, with a message to the user, when it cannot
    // be played: the video stays and draws blank.
    bool Load(const std::string &path);
    bool IsLoaded() const { return player_ != nullptr; }
    const std::string &GetPath() const { return path_; }

    // Size drawn; 0 x 0 (the default) is the clip's own.
    void SetSize(int width, int height);
    int GetWidth() const;
    int GetHeight() const;
    void SetBackground(bool background) { background_ = background; }
    bool IsBackground() const { return background_; }
    void SetLooping(bool looping);
    bool IsLooping() const { return looping_; }
    // 0..100.
    void SetVolume(int volume);
    int GetVolume() const { return volume_; }
    // Run when a play without looping reaches the end; not owned.
    void SetEndMethod(CScriptMethod *method) { endMethod_ = method; }
    CScriptMethod *GetEndMethod() const { return endMethod_; }

    void Play();
    void Pause();
    // Back to the first picture.
    void Stop();
    bool IsPlaying() const { return wantsPlay_; }
    // The presentation's pause holds the clip without changing what the script asked for.
    void SetPresentationPaused(bool paused);

    // Once per frame: the picture due; the end method when the clip ended.
    void Update();
    void Render();
    // Picture seconds of the picture shown (-1 before the first).
    double GetPictureTime() const;
    uint64_t GetDroppedFrames() const;

private:
    bool OpenPlayer(bool onDemand);
    void ApplyPlayState();

    std::string path_;
    std::unique_ptr<qim::platform::CVideoPlayer> player_;
    std::unique_ptr<qim::platform::CDeviceTexture> texture_;
    bool onDemand_ = false;
    bool pictureChanged_ = false;
    int width_ = 0;
    int height_ = 0;
    bool background_ = false;
    bool looping_ = false;
    int volume_ = 100;
    bool wantsPlay_ = false;
    bool presentationPaused_ = false;
    double lastClock_ = 0.0;
    CScriptMethod *endMethod_ = nullptr;
    CSpriteVertex quad_[4] {};
};
