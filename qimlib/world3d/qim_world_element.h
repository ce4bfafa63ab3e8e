#pragma once
// CWorldElement: the link of a 3D item to the world that created it (device and frame time).

class C3DDevice;
class CWorldBase;

class CWorldElement {
public:
    explicit CWorldElement(CWorldBase *world) : world_(world) {}
    virtual ~CWorldElement() = default;

    CWorldBase *GetWorld() const { return world_; }
    // The world's display device; null without a world.
    C3DDevice *GetDevice() const;
    // The world's last frame time in seconds; 0 without a world.
    float GetFrameTime() const;

private:
    CWorldBase *world_;
};
