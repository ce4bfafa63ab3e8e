#pragma once
// Helpers for tests of 3D objects and scenes: a world with a frame time, and motions built in code.

#include "frame/qim_3ddevice.h"
#include "frame/qim_world_base.h"
#include "world3d/qim_motion.h"

#include <memory>
#include <vector>

class CScene;

// A world whose frame time the test sets; with a device when one is given.
class CFrameWorld : public CWorldBase {
public:
    explicit CFrameWorld(float dt = 0.0f, std::unique_ptr<C3DDevice> device = nullptr)
        : dt(dt), device_(std::move(device))
    {
    }
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return nullptr; }
    int GetWindowWidth() const override { return 800; }
    int GetWindowHeight() const override { return 600; }
    float GetFrameDelta() const override { return dt; }
    void SetScene3D(CScene *scene) override { scene3d = scene; }
    CScene *GetScene3D() const override { return scene3d; }

    float dt;
    CScene *scene3d = nullptr;

private:
    std::unique_ptr<C3DDevice> device_;
};

// A motion whose channels run linearly from `from` to `to` over 0..length, one channel per value
// (position x, y, z, rotation x, y, z and, given nine values, scale x, y, z).
std::unique_ptr<CMotion> LinearMotion(float length, const std::vector<float> &from, const std::vector<float> &to);
// A motion that holds one pose from 0 to `length`.
std::unique_ptr<CMotion> PoseMotion(float length, const std::vector<float> &pose);
