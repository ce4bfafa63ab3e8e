/*
 * Runs a particle effect as a scene object over a fixed pool of kPoolSize entries, of which only
 * the first limit_ are used. Each Update advances the object's own motions, then a looping colour
 * timeline. It then lets the emitter spawn particles into dead entries, then ages, moves and fades
 * the live ones. While doing so it packs them at the front of the points buffer. Render draws that
 * front part as additive point sprites, optionally textured. The texture is a counted use taken
 * from the world's textures manager and handed back on replacement or destruction.
 */
#include "world3d/qim_particles.h"

#include "foundation/qim_log.h"
#include "foundation/qim_matrix.h"
#include "foundation/qim_message.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_vbuffer.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using qim::platform::Blend;
using qim::platform::RenderState;
using qim::platform::TextureArg;
using qim::platform::TextureOp;
using qim::platform::TextureStageState;

namespace {

// a + (rand() mod 10000) steps of a ten-thousandth of b - a.
float RandomBetween(float a, float b) { return a + float(std::rand() % 10000) * ((b - a) / 10000.0f); }

// One component of a packed colour: truncated; out of range (or not a number) clamped first.
uint32_t ColourByte(float value)
{
    // The negated test also sends NaN to 0. For example, 0.5 becomes 127 because 127.5 is
    // truncated.
    if (!(value > 0))
        return 0;
    return value >= 1 ? 255 : uint32_t(value * 255.0f);
}

uint32_t PackArgb(const CColor &colour)
{
    return ColourByte(colour.a) << 24 | ColourByte(colour.r) << 16 | ColourByte(colour.g) << 8 | ColourByte(colour.b);
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A missing value reads as a constant 0.
std::unique_ptr<CValue> OrZero(std::unique_ptr<CValue> value)
{
    return value ? std::move(value) : std::make_unique<CValue>();
}

// Emission time left over once the pool is full: what subtracting whole periods would leave.
float Leftover(float accumulator, float period)
{
    // Subtracting periods while the accumulator exceeds one leaves a value in (0, period]. So
    // accumulator 2.5 with period 1 gives 0.5, while 3 with period 1 gives 1 rather than 0. A
    // non-positive period or a non-finite accumulator resets it to 0.
    if (!(period > 0) || !std::isfinite(accumulator))
        return 0;
    const float rest = std::fmod(accumulator, period);
    return rest > 0 ? rest : period;
}

} // namespace

// Each colour channel starts as a 0.5 value, and the points buffer holds one vertex per pool
// entry.
CParticlesSystem::CParticlesSystem(CWorldBase *world)
    : CObject3D(world, OBJECT_PARTICLES), red_(std::make_unique<CValue>(0.5f)),
      green_(std::make_unique<CValue>(0.5f)), blue_(std::make_unique<CValue>(0.5f)),
      points_(std::make_unique<CVBufferUP>(world, VERTEX_COLOR, kPoolSize)),
      emitter_(std::make_unique<CParticlesEmitter>(world))
{
    SetRunning(1);
    material_.diffuse = {1, 1, 1, 1};
    material_.ambient = {1, 1, 1, 1};
}

// Handing the texture back to the manager balances the use taken in SetTexture.
CParticlesSystem::~CParticlesSystem() { SetTexture(nullptr); }

void CParticlesSystem::SetRed(std::unique_ptr<CValue> value) { red_ = OrZero(std::move(value)); }
void CParticlesSystem::SetGreen(std::unique_ptr<CValue> value) { green_ = OrZero(std::move(value)); }
void CParticlesSystem::SetBlue(std::unique_ptr<CValue> value) { blue_ = OrZero(std::move(value)); }

// For example, 200 becomes 128 and -3 becomes 0.
void CParticlesSystem::SetLimit(int32_t limit) { limit_ = std::clamp(limit, 0, kPoolSize); }

void CParticlesSystem::SetTexture(CTexture *texture)
{
    if (texture == texture_)
        return;
    // Without the manager (the world is going) the textures went with it.
    CTexturesManager *manager = GetWorld() ? GetWorld()->GetTexturesManager() : nullptr;
    // The new use is taken before the old one is released; when the two are equal the early return
    // skips both.
    if (manager && texture)
        manager->AddUse(texture);
    CTexture *old = texture_;
    texture_ = texture;
    if (manager && old)
        manager->Release(old);
}

const CParticle &CParticlesSystem::GetParticle(int32_t index) const
{
    QIM_ASSERT(index >= 0 && index < kPoolSize);
    // With the assertion off, an index out of range reads the nearest end of the pool.
    return particles_[size_t(std::clamp(index, 0, kPoolSize - 1))];
}

CParticle *CParticlesSystem::FirstDead()
{
    // Only the first limit_ entries are searched, so lowering the limit leaves higher entries
    // untouched and unused.
    for (int32_t i = 0; i < limit_; ++i)
        if (!particles_[size_t(i)].IsAlive())
            return &particles_[size_t(i)];
    return nullptr;
}

void CParticlesSystem::Update()
{
    // The object's own motions still play, so a one-shot motion ends for its scene.
    UpdateObject();
    const float dt = GetFrameDelta();
    // The timeline wraps to 0 after kColourCycle seconds, so the colour of new particles repeats
    // every cycle.
    SetTime(GetTime() + dt);
    if (GetTime() > kColourCycle)
        SetTime(0);
    if (emitter_->IsActive())
        Emit(dt);
    Move(dt);
}

void CParticlesSystem::Emit(float dt)
{
    emitter_->Update();
    // For example, a stored accumulator of 0.05, a dt of 0.1 and a period of 0.04 give 0.15. Three
    // births then leave 0.03.
    float accumulator = emitter_->GetAccumulator() + dt;
    const float period = emitter_->GetPeriod();
    // One birth per elapsed period. Once every entry is taken the remaining periods are spent
    // unused, so the loop ends even for a period of 0 or less.
    int32_t births = 0;
    while (period < accumulator) {
        // The birth count also stops the loop at limit_ births per frame.
        CParticle *dead = births < limit_ ? FirstDead() : nullptr;
        if (!dead) {
            accumulator = Leftover(accumulator, period);
            break;
        }
        accumulator -= period;
        Born(*dead);
        ++births;
    }
    emitter_->SetAccumulator(accumulator);
}

void CParticlesSystem::Born(CParticle &particle)
{
    const CVector3 centre = emitter_->GetCentre();
    const CVector3 half = emitter_->GetHalfSize();
    // Each coordinate lands in [centre - half, centre + half). With centre 0 and half 1, that is
    // -1 to 0.9998.
    const float x = RandomBetween(centre.x - half.x, centre.x + half.x);
    const float y = RandomBetween(centre.y - half.y, centre.y + half.y);
    const float z = RandomBetween(centre.z - half.z, centre.z + half.z);
    particle.position = {x, y, z};
    particle.life = lifeTime_;
    const float time = GetTime();
    particle.colour = CColor(red_->GetValue(time), green_->GetValue(time), blue_->GetValue(time), 1.0f);
    // The three draws happen in this order, so x uses the last and z the first. Sideways speeds
    // lie between -50/450 and 49/450 (about ±0.11), and upward speed lies between 0 and 0.99.
    const int r3 = std::rand() % 100;
    const int r2 = std::rand() % 100;
    const int r1 = std::rand() % 100;
    particle.velocity = {float(r1 - 50) / 450.0f, float(r2) / 100.0f, float(r3 - 50) / 450.0f};
    DebugPrint("time = %.4f\n", double(time));
}

void CParticlesSystem::Move(float dt)
{
    // A failed lock leaves every particle unmoved and the primitive count from the last successful
    // frame.
    liveCount_ = 0;
    if (!points_->Lock())
        return;
    for (int32_t i = 0; i < limit_; ++i) {
        CParticle &particle = particles_[size_t(i)];
        if (!particle.IsAlive())
            continue;
        particle.life -= dt;
        // Velocity is updated before position, so this frame's gravity already moves the particle.
        if (gravity_ == 1)
            particle.velocity.y += dt * kGravity;
        particle.position.x += dt * particle.velocity.x;
        particle.position.y += dt * particle.velocity.y;
        particle.position.z += dt * particle.velocity.z;
        // With the defaults, a dt of 0.02 and a fade time of 2 take 0.01 off each channel per
        // frame: a 0.5 channel reaches black after 50 frames.
        const float fade = dt / fadeTime_;
        particle.colour.r = std::max(particle.colour.r - fade, 0.0f);
        particle.colour.g = std::max(particle.colour.g - fade, 0.0f);
        particle.colour.b = std::max(particle.colour.b - fade, 0.0f);
        // A particle that has just died still writes its vertex, black; the next one takes its place.
        points_->SetPosition(liveCount_, particle.position);
        points_->SetColor(liveCount_, particle.IsAlive() ? PackArgb(particle.colour) : 0);
        if (particle.IsAlive())
            ++liveCount_;
    }
    points_->Unlock();
    // Only the vertices written this frame are drawn; the rest hold particles of earlier frames.
    points_->SetPrimitiveCount(liveCount_);
}

void CParticlesSystem::Render()
{
    C3DDevice *device = GetDevice();
    if (!device)
        return;
    // Particle positions are stored as computed in the box, so this object's own matrix is not
    // used for them.
    device->SetTransform(qim::platform::TransformState::World, CMatrix());
    if (texture_) {
        device->SetTexture(0, texture_->GetD3DTexture());
        // The texture colour is modulated by the vertex colour; stage 1 is disabled so only stage
        // 0 contributes.
        device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
        device->SetTextureStageState(0, TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
        device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
        device->SetTextureStageState(0, TextureStageState::AlphaArg1, uint32_t(TextureArg::Texture));
        device->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
        device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Disable));
        device->SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Disable));
        device->SetTextureStageState(1, TextureStageState::AlphaOp, uint32_t(TextureOp::Disable));
    } else {
        device->SetTexture(0, nullptr);
    }
    device->SetTexture(1, nullptr);
    device->SetMaterial(material_);
    // Points have no normals: under the scene's lights they would show the ambient part alone. The
    // scene turns lighting on again for its lights at the next frame.
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::ZWriteEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    // One/One blending adds each sprite onto what is behind it: overlaps brighten, and black adds
    // nothing.
    device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::One));
    device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::One));
    device->SetRenderState(RenderState::PointSpriteEnable, 1);
    device->SetRenderState(RenderState::PointScaleEnable, 1);
    // Float states travel as their bit pattern in the 32-bit state value.
    device->SetRenderState(RenderState::PointSize, FloatBits(size_));
    device->SetRenderState(RenderState::PointSizeMin, FloatBits(0.0f));
    device->SetRenderState(RenderState::PointScaleA, FloatBits(0.0f));
    device->SetRenderState(RenderState::PointScaleB, FloatBits(0.0f));
    // With only the squared-distance factor set, a sprite's size falls in proportion to its
    // distance.
    device->SetRenderState(RenderState::PointScaleC, FloatBits(1.0f));
    points_->DrawPointList();
    // The next frame's objects expect depth writes and no blending: the frame start sets neither.
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::PointSpriteEnable, 0);
    device->SetRenderState(RenderState::PointScaleEnable, 0);
}

void CParticlesSystem::Dump(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    if (!log)
        return;
    // The base dump comes first, then the particle settings, each colour value and the emitter in
    // their own blocks.
    CObject3D::Dump(log);
    log->WriteLine("Texture = %s", texture_ ? texture_->GetName().GetBuffer() : "NULL");
    log->WriteLine("Gravity = %d", int(gravity_));
    log->WriteLine("Limit = %d", limit_);
    log->WriteLine("Size = %f", double(size_));
    log->WriteLine("Life time = %f", double(lifeTime_));
    log->WriteLine("Fade time = %f", double(fadeTime_));
    const std::pair<const char *, const CValue *> colours[] = {
        {"Red", red_.get()}, {"Green", green_.get()}, {"Blue", blue_.get()}};
    for (const auto &[name, value] : colours) {
        log->WriteLine("%s:", name);
        log->BeginBlock();
        value->Dump(log);
        log->EndBlock();
    }
    const CVector3 centre = emitter_->GetCentre();
    log->WriteLine("Emitter:");
    log->BeginBlock();
    log->WriteLine("Centre: %f , %f , %f", double(centre.x), double(centre.y), double(centre.z));
    log->WriteLine("Box: %f , %f , %f", double(emitter_->GetBoxWidth()), double(emitter_->GetBoxHeight()),
                   double(emitter_->GetBoxDepth()));
    log->WriteLine("Period = %f", double(emitter_->GetPeriod()));
    log->WriteLine("Life time = %f", double(emitter_->GetLifeTime()));
    log->WriteLine("Endless = %d", int(emitter_->IsEndless()));
    log->EndBlock();
}
