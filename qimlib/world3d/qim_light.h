#pragma once
// CLight: a 3D object that carries a device light record; the 3D scene hands the record to the device.

#include "platform/gpu/qim_device.h"
#include "world3d/qim_object3d.h"

#include <memory>

class CLight : public CObject3D {
public:
    // A light of the given device type at the origin, shining along +z, white.
    CLight(CWorldBase *world, qim::platform::LightType type);
    // The scripts' light: directional, along +y, dark with a grey ambient, recorded at (0, 0, 10).
    explicit CLight(CWorldBase *world);

    // The record's position follows the object's.
    using CObject3D::SetPosition;
    void SetPosition(float x, float y, float z) override;
    // A root light posed by its motion takes the record along.
    void AnimateAt(float time) override;
    // An aimed light takes its record's position and direction (+z) from the world matrix.
    void Render() override;

    // 1 point, 2 spot, anything else directional.
    void SetLightType(int type);
    void SetDiffuse(float r, float g, float b) { record_.diffuse = {r, g, b, 0.0f}; }
    void SetSpecular(float r, float g, float b) { record_.specular = {r, g, b, 1.0f}; }
    void SetAmbient(float r, float g, float b) { record_.ambient = {r, g, b, 1.0f}; }
    void SetRange(float range) { record_.range = range; }
    void SetAttenuation(float constant, float linear, float quadratic)
    {
        record_.attenuation0 = constant;
        record_.attenuation1 = linear;
        record_.attenuation2 = quadratic;
    }
    // Full cone angles in radians: inside `inner` full strength, fading out to `outer`.
    void SetCone(float inner, float outer)
    {
        record_.theta = inner;
        record_.phi = outer;
        record_.falloff = 1.0f;
    }
    void SetDirection(float x, float y, float z) { record_.direction = {x, y, z}; }
    // Imported lights are placed and turned by their motions (and parents) like any object.
    void SetAimed(bool aimed) { aimed_ = aimed; }
    bool IsAimed() const { return aimed_; }

    const qim::platform::Light *GetLightRecord() const { return &record_; }

private:
    qim::platform::Light record_;
    bool aimed_ = false;
};

// A scripts' light with the entity's "motion" children. Optional keys make it a lamp: "type" (point;
// anything else is directional), "colour" (diffuse), "direction", "pos" and "range".
std::unique_ptr<CLight> ReadLight(CWorldBase *world, const CEntity &entity);
