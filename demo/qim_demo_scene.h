#pragma once
// CDemoScene: the demo's slideshow scene: nine pictures shown in turn as the background, one per timer tick.

#include "presentation/qim_appscene.h"

#include <array>
#include <cstdint>
#include <memory>

class CSurfaceImage;

class CDemoScene : public CAppScene {
public:
    static constexpr uintptr_t kTimerId = 0x1000;
    static constexpr uint32_t kTimerPeriodMs = 1350;
    static constexpr int kPictureCount = 9;
    // The pictures in the images directory, shown in this order.
    static const char *const kPictureFiles[kPictureCount];

    CDemoScene();
    ~CDemoScene() override;

    // Shows the first picture from the first step, builds the scene from its file, starts the timer. A picture is
    // decoded when its tick shows it and let go when the next one replaces it, so the start decodes
    // one picture and at most two are held at once.
    void Start() override;
    // Stops the timer and destroys the pictures, then releases the scene's content.
    void Finish() override;
    void OnTimer(uintptr_t id) override;

    int GetStep() const { return step_; }
    // The picture while it is loaded, else null.
    CSurfaceImage *GetPicture(int index) const { return pictures_[size_t(index)].get(); }
    int GetLoadedCount() const;

private:
    // Loads the picture when it is not held, makes it the background and lets go of the others.
    void ShowPicture(int index);
    // Takes the background back from the world when it is one of ours, then destroys all pictures.
    void ReleasePictures();

    int step_ = 0;
    std::array<std::unique_ptr<CSurfaceImage>, kPictureCount> pictures_;
};
