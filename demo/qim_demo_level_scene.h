#pragma once
// CDemoLevelScene: the demo's levels page, built in code: a compiled level from the maps directory
// toured by a camera on a slow loop through its rooms (or flown through with the observer keys).

#include "foundation/qim_vector.h"
#include "presentation/qim_appscene.h"

#include <memory>

class CBspLevel;
class CCamera;

class CDemoLevelScene : public CAppScene {
public:
    // The level shown, in the maps directory.
    static constexpr const char *kLevelFile = "rooms.bsp";
    // The tour's speed, in engine units per second.
    static constexpr float kTourSpeed = 1.5f;

    CDemoLevelScene();
    ~CDemoLevelScene() override;

    // Builds the scene from its file (buttons, sounds), then loads the level and makes the tour's
    // camera the view. With the observer keys on, the observer starts at the level's start instead.
    void Start() override;
    // Lets go of the level, then releases the scene's content.
    void Finish() override;
    // Moves the camera along the tour, then the sprites.
    void Update() override;
    // The level, then the sprites over it.
    void Render() override;

    CBspLevel *GetLevel() const { return level_.get(); }
    CCamera *GetTourCamera() const { return camera_; }
    float GetTourTime() const { return time_; }
    // Where the tour's eye is at `time` seconds and where it looks (pitch, yaw, roll).
    static void TourPose(float time, CVector3 &position, CVector3 &rotation);

private:
    std::unique_ptr<CBspLevel> level_;
    CCamera *camera_ = nullptr; // owned by the 3D scene made at Start
    float time_ = 0.0f;
};
