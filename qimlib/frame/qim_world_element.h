#pragma once
// CWorldElement: the world an item of the 3D world was made for, and through it the display
// device and the frame time.

class C3DDevice;
class CWorldBase;
namespace qim::platform {
class CDisplayDevice;
}

class CWorldElement {
public:
    explicit CWorldElement(CWorldBase *world = nullptr) : world_(world) {}
    virtual ~CWorldElement() = default;

    CWorldBase *GetWorld() const { return world_; }
    void SetWorld(CWorldBase *world) { world_ = world; }
    // The world's display device; null without a world or a created device.
    C3DDevice *GetDevice() const;
    qim::platform::CDisplayDevice *GetDisplayDevice() const;
    // The world's last frame time in seconds; 0 without a world.
    float GetFrameDelta() const;

private:
    CWorldBase *world_;
};
