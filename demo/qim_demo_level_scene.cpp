#include "qim_demo_level_scene.h"

#include "importers/quake3/qim_q3_level.h"
#include "presentation/qim_application.h"
#include "presentation/qim_world.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The tour through the sample level (demo/make-levels: four rooms of 8 x 8 engine units along x,
// doorways by turns at z = 2.5 and z = 5.5), once round the dais of the last room and back.
const CVector3 kTour[] = {
    {2.0f, 1.1f, 4.0f},   {6.0f, 1.1f, 2.6f},  {10.0f, 1.1f, 2.6f}, {12.0f, 1.3f, 4.0f},
    {14.0f, 1.1f, 5.4f},  {18.0f, 1.1f, 5.4f}, {22.0f, 1.1f, 2.6f}, {26.0f, 1.2f, 2.6f},
    {30.0f, 1.4f, 2.5f},  {30.5f, 1.5f, 5.5f}, {27.0f, 1.4f, 6.8f}, {25.0f, 1.2f, 2.4f},
    {21.5f, 1.1f, 2.4f},  {17.5f, 1.1f, 5.6f}, {13.5f, 1.1f, 5.6f}, {11.0f, 1.3f, 4.0f},
    {9.5f, 1.1f, 2.4f},   {5.5f, 1.1f, 2.4f},  {3.0f, 1.1f, 5.5f},  {1.5f, 1.1f, 4.5f},
};
constexpr int kTourPoints = int(std::size(kTour));

// Catmull-Rom through the closed loop of points, `t` in segments.
CVector3 TourPoint(float t)
{
    const int i = int(std::floor(t));
    const float f = t - float(i);
    auto at = [](int k) { return kTour[((k % kTourPoints) + kTourPoints) % kTourPoints]; };
    const CVector3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    const float f2 = f * f, f3 = f2 * f;
    return (p1 * 2.0f + (p2 - p0) * f + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * f2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * f3) *
           0.5f;
}

float SegmentLength(int i) { return (kTour[(i + 1) % kTourPoints] - kTour[i]).Length(); }

} // namespace

CDemoLevelScene::CDemoLevelScene() : CAppScene("levels") {}

CDemoLevelScene::~CDemoLevelScene() { level_.reset(); }

void CDemoLevelScene::TourPose(float time, CVector3 &position, CVector3 &rotation)
{
    float loop = 0;
    for (int i = 0; i < kTourPoints; ++i)
        loop += SegmentLength(i);
    // Each segment takes time in proportion to its length, so the pace stays about even.
    float distance = std::fmod(std::fmax(time, 0.0f) * kTourSpeed, loop);
    int segment = 0;
    while (segment + 1 < kTourPoints && distance >= SegmentLength(segment)) {
        distance -= SegmentLength(segment);
        ++segment;
    }
    const float t = float(segment) + distance / SegmentLength(segment);
    position = TourPoint(t);
    // Looking a little ahead along the way.
    const CVector3 ahead = TourPoint(std::fmod(t + 0.35f, float(kTourPoints))) - position;
    const float flat = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    rotation = CVector3(-std::atan2(ahead.y, std::fmax(flat, 1e-4f)), std::atan2(ahead.x, ahead.z), 0.0f);
}

void CDemoLevelScene::Start()
{
    CAppScene::Start();
    CWorld *world = GetWorld();
    if (!world)
        return;
    level_ = world->LoadBspLevel(kLevelFile);
    time_ = 0.0f;
    auto scene = std::make_unique<CScene>(world);
    auto camera = std::make_unique<CCamera>(world);
    camera->SetAspect(float(world->GetWindowWidth()) / float(std::max(world->GetWindowHeight(), 1)));
    camera_ = camera.get();
    CVector3 position, rotation;
    TourPose(0.0f, position, rotation);
    camera_->SetPosition(position);
    camera_->SetRotation(rotation);
    camera_->Update();
    scene->SetName("tour");
    scene->AddCamera(camera.release());
    CScene *tour = scene.release();
    GetScenes3D().Add(tour);
    GetScenes3D().SetCurrent(tour);
    tour->Activate();
    if (world->ObserverGivesView()) {
        level_->PlaceAtStart(*world->GetObserver());
        level_->SetObserver(world->GetObserver());
    } else {
        level_->SetObserver(camera_);
    }
}

void CDemoLevelScene::Finish()
{
    level_.reset();
    camera_ = nullptr;
    CAppScene::Finish();
}

void CDemoLevelScene::Update()
{
    CWorld *world = GetWorld();
    if (camera_ && world) {
        time_ += world->GetFrameDelta();
        CVector3 position, rotation;
        TourPose(time_, position, rotation);
        camera_->SetPosition(position);
        camera_->SetRotation(rotation);
        camera_->Update();
    }
    if (level_)
        level_->Update();
    CAppScene::Update();
}

void CDemoLevelScene::Render()
{
    // A level that could not be read has nothing to draw (no node to find the eye in).
    if (level_ && level_->GetFacesCount() > 0 && !level_->GetNodes().empty())
        level_->Render();
    CAppScene::Render();
}
