#pragma once
// CParticlesSystem: a fixed pool of point particles born in an emitter's box, moved by their
// velocity and gravity, fading out, and drawn as additive point sprites. CParticle: one of them.

#include "foundation/qim_color.h"
#include "foundation/qim_value.h"
#include "foundation/qim_vector.h"
#include "platform/gpu/qim_device.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_particles_emitter.h"

#include <array>
#include <cstdint>
#include <memory>

class CLog;
class CTexture;
class CVBufferUP;

struct CParticle {
    CVector3 position {0, 0, 0};
    CVector3 velocity {0, 0, 0};
    CColor colour;
    // Seconds left; dead at 0 or less.
    float life = 0;

    bool IsAlive() const { return life > 0; }
};

class CParticlesSystem : public CObject3D {
public:
    static constexpr int32_t kPoolSize = 128;
    // The timeline restarts when it passes this many seconds.
    static constexpr float kColourCycle = 5.0f;
    static constexpr float kGravity = -9.82f;

    // Grey particles living 2 s, size 0.5, falling, from a new endless emitter.
    explicit CParticlesSystem(CWorldBase *world);
    ~CParticlesSystem() override;
    CParticlesSystem(const CParticlesSystem &) = delete;
    CParticlesSystem &operator=(const CParticlesSystem &) = delete;

    // The colour of a new particle, evaluated at the timeline's time; each replaces the old value.
    void SetRed(std::unique_ptr<CValue> value);
    void SetGreen(std::unique_ptr<CValue> value);
    void SetBlue(std::unique_ptr<CValue> value);
    void SetLifeTime(float seconds) { lifeTime_ = seconds; }
    void SetFadeTime(float seconds) { fadeTime_ = seconds; }
    void SetSize(float size) { size_ = size; }
    // Pool entries in use: bounded to 0..kPoolSize, since the pool never grows.
    void SetLimit(int32_t limit);
    // Not owned: counts as one use of a texture the world's manager handed out; null for none.
    void SetTexture(CTexture *texture);
    void SetGravity(uint8_t gravity) { gravity_ = gravity; }

    // Timeline, emission, then the motion of the live particles into the points buffer.
    void Update() override;
    // Additive point sprites of the live particles, in world coordinates.
    void Render() override;
    void Dump(CLog *log) override;

    CParticlesEmitter *GetEmitter() const { return emitter_.get(); }
    const CValue &GetRed() const { return *red_; }
    const CValue &GetGreen() const { return *green_; }
    const CValue &GetBlue() const { return *blue_; }
    float GetLifeTime() const { return lifeTime_; }
    float GetFadeTime() const { return fadeTime_; }
    float GetSize() const { return size_; }
    int32_t GetLimit() const { return limit_; }
    CTexture *GetTexture() const { return texture_; }
    uint8_t GetGravity() const { return gravity_; }
    // Particles drawn by the last update.
    int32_t GetLiveCount() const { return liveCount_; }
    const CParticle &GetParticle(int32_t index) const;
    const CVBufferUP &GetPoints() const { return *points_; }

private:
    void Emit(float dt);
    void Born(CParticle &particle);
    void Move(float dt);
    CParticle *FirstDead();

    std::unique_ptr<CValue> red_;
    std::unique_ptr<CValue> green_;
    std::unique_ptr<CValue> blue_;
    std::array<CParticle, kPoolSize> particles_;
    std::unique_ptr<CVBufferUP> points_;
    float lifeTime_ = 2.0f;
    float fadeTime_ = 2.0f;
    float size_ = 0.5f;
    int32_t limit_ = kPoolSize;
    int32_t liveCount_ = 0;
    CTexture *texture_ = nullptr;
    std::unique_ptr<CParticlesEmitter> emitter_;
    uint8_t gravity_ = 1;
    qim::platform::Material material_;
};
