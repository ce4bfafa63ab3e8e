#include "qim_demo_scene.h"

#include "frame/qim_surface_image.h"
#include "frame/qim_window.h"
#include "presentation/qim_application.h"
#include "presentation/qim_world.h"
#include "world3d/qim_scene.h"

namespace {

struct Step {
    int picture; // background picture to show, or -1
    int scene3d; // index of the 3D scene to activate, or -1
};

// One row per timer tick; later ticks change nothing.
constexpr Step kSteps[] = {
    {1, -1}, {-1, 1}, {2, 0}, {3, 2}, {4, -1}, {5, 0}, {6, -1}, {-1, 1}, {7, 0}, {8, 2},
};

} // namespace

const char *const CDemoScene::kPictureFiles[kPictureCount] = {
    "slide0.jpg", "slide1.tga", "slide2.bmp", "slide3.jpg", "slide4.tga",
    "slide5.jpg", "slide6.bmp", "slide7.jpg", "slide8.tga",
};

CDemoScene::CDemoScene() = default;

CDemoScene::~CDemoScene() { ReleasePictures(); }

void CDemoScene::Start()
{
    ReleasePictures();
    // Every visit runs the whole slideshow again.
    step_ = 0;
    ShowPicture(0);
    CAppScene::Start();
    if (CWindow *window = GetMainWindow())
        window->GetHandle()->SetTimer(kTimerId, kTimerPeriodMs);
}

void CDemoScene::Finish()
{
    ReleasePictures();
    if (CWindow *window = GetMainWindow())
        window->GetHandle()->KillTimer(kTimerId);
    CAppScene::Finish();
}

void CDemoScene::OnTimer(uintptr_t id)
{
    CAppScene::OnTimer(id);
    if (id != kTimerId)
        return;
    if (step_ >= 0 && step_ < int(std::size(kSteps))) {
        const Step &step = kSteps[step_];
        if (step.picture >= 0)
            ShowPicture(step.picture);
        // A scene file with fewer 3D scenes than the steps name skips the switch.
        CScenesManager &scenes = GetScenes3D();
        if (step.scene3d >= 0 && step.scene3d < scenes.GetCount()) {
            scenes.SetCurrent(scenes.GetAt(step.scene3d));
            scenes.GetCurrent()->Activate();
        }
    }
    ++step_;
}

void CDemoScene::ShowPicture(int index)
{
    CWorld *world = GetWorld();
    if (!world)
        return;
    auto &picture = pictures_[size_t(index)];
    if (!picture)
        picture.reset(world->GetLoader()->CreateImage(kPictureFiles[index]));
    world->SetBackgroundImage(picture.get());
    // The world no longer shows the others: only the picture on screen stays in memory.
    for (int i = 0; i < kPictureCount; ++i)
        if (i != index)
            pictures_[size_t(i)].reset();
}

int CDemoScene::GetLoadedCount() const
{
    int count = 0;
    for (const auto &picture : pictures_)
        count += picture ? 1 : 0;
    return count;
}

void CDemoScene::ReleasePictures()
{
    if (CWorld *world = GetWorld())
        for (const auto &picture : pictures_)
            if (picture && world->GetBackgroundImage() == picture.get())
                world->ClearBackground();
    for (auto &picture : pictures_)
        picture.reset();
}
