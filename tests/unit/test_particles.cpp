// Particle systems: emission timing, the life, motion and fading of particles, the pool bound,
// the draw's device calls, P3D1 files and the "particlessystem" entries of scene scripts.
#include "display_test_support.h"
#include "foundation/qim_entity.h"
#include "foundation/qim_script.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "geometry/qim_vbuffer.h"
#include "geometry_test_support.h"
#include "platform/files/qim_fs.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_particles.h"
#include "world3d/qim_particles_file.h"
#include "world3d/qim_scene.h"
#include "world3d/qim_scene_script.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qim::platform;

namespace {

// Encodes v as four bytes, lowest first, the order the file tests expect; Le32(7) gives the bytes
// 07 00 00 00.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Writes the float's bit pattern through Le32; memcpy copies the bits without reading the float
// through an integer pointer.
std::string F32(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}

// A value record without an envelope.
std::string ConstantRecord(float value) { return std::string(1, '\0') + F32(value); }

// Builds a whole file in the layout SaveParticlesSystem is expected to write: magic,
// zero-terminated texture name, gravity byte, 32-bit limit, three colour records of 5 bytes each,
// then ten floats. With texture "NULL" that is 4 + 5 + 1 + 4 + 15 + 40 = 69 bytes.
std::string Record(const std::string &texture, uint8_t gravity, int32_t limit, float red, float green, float blue,
                   float size, float life, CVector3 centre, CVector3 box, float period, float emitterLife)
{
    std::string bytes = "P3D1" + texture + std::string(1, '\0') + std::string(1, char(gravity)) + Le32(uint32_t(limit));
    bytes += ConstantRecord(red) + ConstantRecord(green) + ConstantRecord(blue);
    // box goes in whole, as width, height and depth; a loaded emitter reports half of it, as the
    // round-trip test shows with 4, 5, 6 becoming 2, 2.5, 3.
    for (float f : {size, life, centre.x, centre.y, centre.z, box.x, box.y, box.z, period, emitterLife})
        bytes += F32(f);
    return bytes;
}

// Live particles among the pool.
int Alive(const CParticlesSystem &system)
{
    int n = 0;
    // Scans every kPoolSize entry, not just those under the limit, so it also catches a live
    // particle outside the limit, and it can be checked against GetLiveCount.
    for (int32_t i = 0; i < CParticlesSystem::kPoolSize; ++i)
        n += system.GetParticle(i).IsAlive() ? 1 : 0;
    return n;
}

uint32_t DrawnColour(const RecordedDraw &draw, size_t i)
{
    uint32_t colour;
    // Reads the four bytes at offset 12 of vertex i, where these tests expect the packed colour;
    // with the 16-byte stride seen in the draw, vertex 1's colour starts at byte 28.
    std::memcpy(&colour, draw.vertices.data() + i * draw.stride + 12, 4);
    return colour;
}

// A system that emits one particle every `period` seconds and lets it fly without gravity.
std::unique_ptr<CParticlesSystem> Emitting(CWorldBase *world, float period, float life)
{
    auto system = std::make_unique<CParticlesSystem>(world);
    system->GetEmitter()->SetPeriod(period);
    system->SetLifeTime(life);
    // Gravity 0 keeps velocity.y fixed between frames. life is the particles' life; the emitter
    // keeps its new-made endless state.
    system->SetGravity(0);
    return system;
}

} // namespace

TEST(ParticlesTest, NewSystemHasTheDefaultSettings)
{
    CFrameWorld world;
    CParticlesSystem system(&world);
    EXPECT_EQ(system.GetType(), OBJECT_PARTICLES);
    // The limit starts at the pool bound, the same 128 that SetLimit clamps to.
    EXPECT_EQ(system.GetLimit(), 128);
    EXPECT_EQ(system.GetLifeTime(), 2.0f);
    EXPECT_EQ(system.GetFadeTime(), 2.0f);
    EXPECT_EQ(system.GetSize(), 0.5f);
    EXPECT_EQ(system.GetGravity(), 1);
    EXPECT_EQ(system.GetTexture(), nullptr);
    EXPECT_EQ(system.GetRed().GetValue(), 0.5f);
    EXPECT_EQ(system.GetBlue().GetValue(), 0.5f);
    EXPECT_EQ(system.IsRunning(), 1);
    EXPECT_EQ(Alive(system), 0);
    // The point buffer is sized for the whole pool up front, one coloured vertex per entry,
    // whatever the limit.
    EXPECT_EQ(system.GetPoints().GetVertexCount(), 128);
    EXPECT_EQ(system.GetPoints().GetVertexType(), int32_t(VERTEX_COLOR));
    const CParticlesEmitter &emitter = *system.GetEmitter();
    EXPECT_EQ(emitter.IsEndless(), 1);
    EXPECT_TRUE(emitter.IsActive());
    // A period of 0 makes an update fill every free entry at once, as the pool test shows.
    EXPECT_EQ(emitter.GetPeriod(), 0.0f);
}

TEST(ParticlesTest, OneParticleIsBornPerElapsedPeriod)
{
    struct Case {
        float period, dt;
        int frames;
        int born;
        float left;
    } cases[] = {
        {0.1f, 0.35f, 1, 3, 0.05f}, // three periods pass, 0.05 s wait for the next
        {0.5f, 0.2f, 2, 0, 0.4f},   // not yet a whole period
        {0.5f, 0.2f, 3, 1, 0.1f},
        {0.25f, 1.0f, 1, 3, 0.25f}, // ends on a whole period: that one waits for the next frame
    };
    for (const Case &c : cases) {
        // CFrameWorld(dt) gives every Update the same frame time dt.
        CFrameWorld world(c.dt);
        // A 100 s particle life keeps every born particle alive, so Alive counts births.
        auto system = Emitting(&world, c.period, 100.0f);
        for (int i = 0; i < c.frames; ++i)
            system->Update();
        EXPECT_EQ(Alive(*system), c.born) << "period " << c.period << " dt " << c.dt << " frames " << c.frames;
        // The accumulator keeps the time carried toward the next birth. For {0.5, 0.2, 3} it sums
        // 0.6, spends one 0.5 period on a birth and leaves 0.1.
        EXPECT_NEAR(system->GetEmitter()->GetAccumulator(), c.left, 1e-5f) << "period " << c.period;
        EXPECT_EQ(system->GetLiveCount(), c.born);
    }
}

TEST(ParticlesTest, EmitterWithALifeStopsWhenItRunsOutAndAnEndlessOneNever)
{
    struct Case {
        float life, dt;
        int activeFrames; // updates after which it still emits
    } cases[] = {
        {1.0f, 0.4f, 2},  // 0.6, 0.2, then -0.2 stops it
        {1.0f, 0.5f, 1},  // 0.5, then exactly 0 stops it too
        {0.25f, 1.0f, 0}, // spent in the first frame
    };
    for (const Case &c : cases) {
        CFrameWorld world(c.dt);
        CParticlesEmitter emitter(&world);
        emitter.SetLifeTime(c.life);
        // Giving the emitter a life makes it finite: IsEndless drops from 1 to 0.
        EXPECT_EQ(emitter.IsEndless(), 0);
        EXPECT_EQ(emitter.GetRemainingLife(), c.life);
        int frames = 0;
        // Counts the updates after which the emitter is still active; it stops once its remaining
        // life reaches 0 or goes below it.
        for (; frames < 10; ++frames) {
            emitter.Update();
            if (!emitter.IsActive())
                break;
        }
        EXPECT_EQ(frames, c.activeFrames) << "life " << c.life << " dt " << c.dt;
    }

    // A 1000 s frame would use up any finite life in one update. SetEndless must keep the emitter
    // active and freeze its remaining life at 1.
    CFrameWorld world(1000.0f);
    CParticlesEmitter endless(&world);
    endless.SetLifeTime(1.0f);
    endless.SetEndless();
    for (int i = 0; i < 5; ++i)
        endless.Update();
    EXPECT_TRUE(endless.IsActive());
    EXPECT_EQ(endless.GetRemainingLife(), 1.0f);
}

TEST(ParticlesTest, SystemStopsEmittingOnceItsEmitterIsSpent)
{
    CFrameWorld world(0.3f);
    auto system = Emitting(&world, 0.125f, 100.0f);
    system->GetEmitter()->SetLifeTime(0.5f);
    // dt 0.3 at a 0.125 s period gives two births (0.25 s), with 0.05 s carried over, and 0.5 -
    // 0.3 leaves 0.2 of emitter life.
    system->Update(); // life 0.2 left: emits 2, 0.05 s over
    EXPECT_EQ(Alive(*system), 2);
    system->Update(); // life runs out in this frame's emitter update: the frame still emits 2
    // Second frame: 0.05 + 0.3 = 0.35 s gives two more births, while the life goes to -0.1 and
    // stops the emitter.
    EXPECT_EQ(Alive(*system), 4);
    EXPECT_FALSE(system->GetEmitter()->IsActive());
    // Later frames add nothing, and with a 100 s particle life none of the four die, so the count
    // stays at 4.
    system->Update();
    system->Update();
    EXPECT_EQ(Alive(*system), 4);
}

TEST(ParticlesTest, ParticlesDieAtTheEndOfTheirLifeAndTheirEntryIsReused)
{
    CFrameWorld world(0.3f);
    auto system = Emitting(&world, 0.2f, 0.5f);
    // A limit of 1 confines emission to entry 0, so reuse of a dead entry can be seen.
    system->SetLimit(1);
    system->Update(); // born with 0.5 s, 0.2 s left after moving
    ASSERT_TRUE(system->GetParticle(0).IsAlive());
    EXPECT_NEAR(system->GetParticle(0).life, 0.2f, 1e-6f);
    EXPECT_EQ(system->GetLiveCount(), 1);

    // Emission runs before ageing in an update. The accumulator holds 0.1 + 0.3 = 0.4, two
    // periods, but the full pool refuses both; then 0.2 - 0.3 takes the particle below zero.
    system->Update(); // the pool is full: nothing is born; the particle dies
    EXPECT_FALSE(system->GetParticle(0).IsAlive());
    EXPECT_EQ(system->GetLiveCount(), 0);
    // The point buffer counts only live particles, so an empty pool draws zero primitives.
    EXPECT_EQ(system->GetPoints().GetPrimitiveCount(), 0);

    system->Update(); // the dead entry takes the next particle
    EXPECT_TRUE(system->GetParticle(0).IsAlive());
    // The new particle ages through the same frame: 0.5 - 0.3 = 0.2 again.
    EXPECT_NEAR(system->GetParticle(0).life, 0.2f, 1e-6f);
    EXPECT_FALSE(system->GetParticle(1).IsAlive()); // outside the limit
    EXPECT_EQ(system->GetLiveCount(), 1);
}

TEST(ParticlesTest, PoolIsBoundedTo128EntriesAndAFullPoolTakesNoMore)
{
    CFrameWorld world(1.0f);
    CParticlesSystem system(&world);
    // SetLimit clamps to 0..128: 500 and 129 both read back as 128, and -3 reads back as 0.
    for (int32_t limit : {500, 129, 128}) {
        system.SetLimit(limit);
        EXPECT_EQ(system.GetLimit(), 128) << limit;
    }
    system.SetLimit(-3);
    EXPECT_EQ(system.GetLimit(), 0);

    // A tiny period asks for a million births in one frame: the pool takes 128 and the frame ends.
    auto busy = Emitting(&world, 1e-6f, 100.0f);
    busy->SetLimit(1000);
    busy->Update();
    EXPECT_EQ(Alive(*busy), 128);
    EXPECT_EQ(busy->GetLiveCount(), 128);
    // Emission stops at the full pool, and the time left over is dropped rather than banked: the
    // accumulator ends at no more than one period.
    EXPECT_LE(busy->GetEmitter()->GetAccumulator(), 1e-6f);
    // The next frame still adds nothing to the full pool, and no particle dies with a 100 s life.
    busy->Update();
    EXPECT_EQ(Alive(*busy), 128);

    // A period of 0 or less (the loop would never end) fills the free entries and stops.
    for (float period : {0.0f, -1.0f}) {
        auto eager = Emitting(&world, period, 100.0f);
        eager->SetLimit(10);
        eager->Update();
        EXPECT_EQ(Alive(*eager), 10) << period;
        // With no usable period the accumulator is reset to 0 instead of growing.
        EXPECT_EQ(eager->GetEmitter()->GetAccumulator(), 0.0f) << period;
    }

    // No entries in use: nothing is born.
    auto none = Emitting(&world, 0.1f, 100.0f);
    none->SetLimit(0);
    none->Update();
    EXPECT_EQ(Alive(*none), 0);
}

TEST(ParticlesTest, ParticlesBornInTheBoxMoveFallAndFade)
{
    CFrameWorld world(1.0f);
    auto system = Emitting(&world, 0.5f, 10.0f);
    system->SetRed(std::make_unique<CValue>(1.0f));
    system->SetGreen(std::make_unique<CValue>(0.5f));
    system->SetBlue(std::make_unique<CValue>(0.0f));
    CParticlesEmitter &emitter = *system->GetEmitter();
    // Box sides 2, 4 and 0 about this centre give a half size of (1, 2, 0).
    emitter.SetPosition(10, 20, 30);
    emitter.SetBoxWidth(2);
    emitter.SetBoxHeight(4);
    emitter.SetBoxDepth(0);
    EXPECT_EQ(emitter.GetCentre(), CVector3(10, 20, 30));
    EXPECT_EQ(emitter.GetHalfSize(), CVector3(1, 2, 0));
    system->Update();
    ASSERT_EQ(Alive(*system), 1);
    const CParticle &p = system->GetParticle(0);
    // Velocity: x and z within (-50..49)/450, y within 0..0.99; one second of flight from the box.
    EXPECT_GE(p.velocity.x, -50 / 450.0f);
    EXPECT_LE(p.velocity.x, 49 / 450.0f);
    EXPECT_GE(p.velocity.y, 0.0f);
    EXPECT_LE(p.velocity.y, 0.99f);
    // Tolerance: half width 1 plus one second at the largest x speed, 50/450 ≈ 0.111, rounded up
    // to 0.12.
    EXPECT_NEAR(p.position.x, 10.0f, 1.0f + 0.12f);
    // y: half height 2, plus up to 0.99 of upward flight in the one second, fits within 3.
    EXPECT_NEAR(p.position.y, 20.0f, 2.0f + 1.0f);
    // Depth 0 leaves only one second of z speed, at most about 0.111.
    EXPECT_NEAR(p.position.z, 30.0f, 0.12f);
    // Colour (1, 0.5, 0) after one second with a fade time of 2.
    EXPECT_FLOAT_EQ(p.colour.r, 0.5f);
    EXPECT_FLOAT_EQ(p.colour.g, 0.0f);
    EXPECT_FLOAT_EQ(p.colour.b, 0.0f);
    // Alpha is not faded.
    EXPECT_EQ(p.colour.a, 1.0f);

    // With gravity the vertical speed drops by 9.82 a second; without it, it stays.
    const CParticle before = p;
    // Gravity 0: this frame leaves velocity.y as it was.
    system->Update();
    EXPECT_FLOAT_EQ(system->GetParticle(0).velocity.y, before.velocity.y);
    // Gravity is switched on between frames; the next update takes 9.82 × dt (dt = 1) off the
    // vertical speed.
    system->SetGravity(1);
    const CParticle fallen = system->GetParticle(0);
    system->Update();
    const CParticle &after = system->GetParticle(0);
    EXPECT_FLOAT_EQ(after.velocity.y, fallen.velocity.y - 9.82f);
    // The move uses the velocity after gravity: y grows by the new velocity.y times the 1 s frame.
    EXPECT_FLOAT_EQ(after.position.y, fallen.position.y + after.velocity.y);
}

TEST(ParticlesTest, ColourOfNewParticlesFollowsTheTimelineWhichRestartsAfterFiveSeconds)
{
    CFrameWorld world(2.0f);
    // A linear envelope from value 0 at time 0 to 1 at time 10 makes red equal time / 10.
    auto ramp = std::make_unique<CEnvelope>();
    for (float t : {0.0f, 10.0f}) {
        auto key = std::make_unique<CKey>();
        key->SetTime(t);
        key->SetValue(t / 10.0f);
        key->SetSpanType(SPAN_LINEAR);
        ramp->AddKey(std::move(key));
    }
    auto system = Emitting(&world, 0.5f, 10.0f);
    // A 1000 s fade takes only 2/1000 off per frame, which stays within the 0.01 tolerance, so r
    // shows the colour at birth.
    system->SetFadeTime(1000.0f);
    system->SetRed(std::make_unique<CValue>(std::move(ramp)));
    system->Update(); // born at timeline time 2: red 0.2
    EXPECT_FLOAT_EQ(system->GetTime(), 2.0f);
    EXPECT_NEAR(system->GetParticle(0).colour.r, 0.2f, 0.01f);
    system->Update();
    EXPECT_FLOAT_EQ(system->GetTime(), 4.0f);
    system->Update(); // 6 s is past 5: back to 0
    // The timeline restarts at exactly 0, not at 6 - 5 = 1.
    EXPECT_EQ(system->GetTime(), 0.0f);
}

TEST(ParticlesTest, PointsHoldTheLiveParticlesPackedAsTruncatedArgb)
{
    auto window = MakeTestWindow(800, 600);
    CCallLog &calls = StartRecordingDisplay();
    {
        // A device on the recording display, so that the vertex bytes of each draw are captured.
        CGeometryWorld world(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600);
        world.dt = 1.0f;
        auto system = Emitting(&world, 0.4f, 1.5f);
        system->SetRed(std::make_unique<CValue>(1.0f));
        system->SetGreen(std::make_unique<CValue>(0.5f));
        system->SetBlue(std::make_unique<CValue>(2.0f)); // out of range: clamped, not wrapped
        system->SetFadeTime(4.0f);
        // 1 s at a 0.4 s period gives two births (0.8 s, 0.2 s carried). Each loses 1 s of its 1.5
        // s life, and fade 4 takes 0.25 off each channel.
        system->Update(); // two born, each 0.5 s left; colour (0.75, 0.25, 1.75)
        ASSERT_EQ(system->GetLiveCount(), 2);
        calls.Clear();
        system->Render();
        const std::vector<RecordedDraw> &draws = calls.lastDevice->Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].type, PrimitiveType::PointList);
        EXPECT_EQ(draws[0].primitiveCount, 2u);
        // Blue 1.75 packs as 0xFF, so the packed bytes are clamped, not wrapped.
        EXPECT_EQ(DrawnColour(draws[0], 0), 0xFFBF3FFFu); // 0.75 * 255 = 191.25, 0.25 * 255 = 63.75

        // Both die in the next frame while new ones are born: only the written vertices draw.
        system->Update();
        EXPECT_FALSE(system->GetParticle(0).IsAlive());
        calls.Clear();
        system->Render();
        // Clearing the call log does not empty the device's draw list, so this render is draw 1.
        ASSERT_EQ(calls.lastDevice->Draws().size(), 2u);
        EXPECT_EQ(calls.lastDevice->Draws()[1].primitiveCount, uint32_t(system->GetLiveCount()));
    }
    // Called after the block ends, so the world and its device are destroyed first.
    StopDirect3D();
}

TEST_F(RecordingWorldTest, RenderSetsTheAdditivePointSpriteStatesThenDrawsThePoints)
{
    world->dt = 0.5f;
    auto system = Emitting(world.get(), 0.15f, 10.0f);
    system->SetSize(0.25f);
    system->Update();
    // 0.5 s at a 0.15 s period gives three births, with 0.05 s carried over.
    ASSERT_EQ(system->GetLiveCount(), 3);
    // Float render states are logged as their bit pattern in decimal, so the expected strings are
    // built the same way.
    auto fbits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return std::to_string(b);
    };
    // Expected prefixes, in order. Entries ending in "(" check only the call name.
    const std::vector<std::string> states = {
        "SetMaterial(",
        "SetRenderState(Lighting, 0)",
        "SetRenderState(ZWriteEnable, 0)",
        "SetRenderState(AlphaBlendEnable, 1)",
        "SetRenderState(SrcBlend, 2)",
        "SetRenderState(DestBlend, 2)",
        "SetRenderState(PointSpriteEnable, 1)",
        "SetRenderState(PointScaleEnable, 1)",
        "SetRenderState(PointSize, " + fbits(0.25f) + ")",
        "SetRenderState(PointSizeMin, 0)",
        "SetRenderState(PointScaleA, 0)",
        "SetRenderState(PointScaleB, 0)",
        "SetRenderState(PointScaleC, " + fbits(1.0f) + ")",
        "SetFVF(",
        "DrawPrimitiveUP(PointList, 3, 16)",
        // Left as the rest of the frame expects them.
        "SetRenderState(ZWriteEnable, 1)",
        "SetRenderState(AlphaBlendEnable, 0)",
        "SetRenderState(PointSpriteEnable, 0)",
        "SetRenderState(PointScaleEnable, 0)",
    };

    // Untextured: stage 0 and 1 cleared, the world at identity.
    system->SetPosition(5, 5, 5);
    // The position set on the system above must not reach the world transform; the draw's matrix
    // is checked below.
    calls->Clear();
    system->Render();
    std::vector<std::string> got = calls->Calls();
    // Three calls come before the shared state list: the world transform and the two texture
    // clears.
    ASSERT_EQ(got.size(), 3 + states.size());
    EXPECT_EQ(got[0].rfind("SetTransform(World", 0), 0u) << got[0];
    EXPECT_EQ(got[1], "SetTexture(0, null)");
    EXPECT_EQ(got[2], "SetTexture(1, null)");
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(got[3 + i].rfind(states[i], 0), 0u) << "call " << 3 + i << ": " << got[3 + i];
    EXPECT_EQ(Draws().back().world.m[3][0], 0.0f); // particles are in world coordinates

    // Textured: the texture modulated by the particle's colour, the alpha operation off.
    auto *texture = new CTexture(world.get(), 8, 8);
    system->SetTexture(texture);
    calls->Clear();
    system->Render();
    got = calls->Calls();
    const std::vector<std::string> stages = {
        "SetTexture(0, tex#",
        "SetTextureStageState(0, ColorOp, 4)",
        "SetTextureStageState(0, ColorArg1, 2)",
        "SetTextureStageState(0, ColorArg2, 0)",
        "SetTextureStageState(0, AlphaArg1, 2)",
        "SetTextureStageState(0, AlphaArg2, 0)",
        "SetTextureStageState(0, AlphaOp, 1)",
        "SetTextureStageState(1, ColorOp, 1)",
        "SetTextureStageState(1, AlphaOp, 1)",
        "SetTexture(1, null)",
    };
    // One call, the world transform, then the ten stage calls in place of the two clears, then the
    // same state list.
    ASSERT_EQ(got.size(), 1 + stages.size() + states.size());
    for (size_t i = 0; i < stages.size(); ++i)
        EXPECT_EQ(got[1 + i].rfind(stages[i], 0), 0u) << "call " << 1 + i << ": " << got[1 + i];
    // Once a texture is set, the recorded draw carries a nonzero texture id.
    EXPECT_NE(Draws().back().textureId, 0u);
}

TEST(ParticlesFileTest, WritesTheFieldsInFileOrderAndReadsThemBackByteForByte)
{
    TempDir dir;
    CFrameWorld world;
    CParticlesSystem system(&world);
    system.SetGravity(0);
    system.SetLimit(64);
    system.SetRed(std::make_unique<CValue>(1.0f));
    system.SetGreen(std::make_unique<CValue>(0.25f));
    system.SetBlue(std::make_unique<CValue>(0.0f));
    system.SetSize(0.75f);
    system.SetLifeTime(3.0f);
    system.SetFadeTime(9.0f); // not in the file: the life stands for it
    system.GetEmitter()->SetPosition(1, 2, 3);
    system.GetEmitter()->SetBoxWidth(4);
    system.GetEmitter()->SetBoxHeight(5);
    system.GetEmitter()->SetBoxDepth(6);
    system.GetEmitter()->SetPeriod(0.125f);
    system.GetEmitter()->SetLifeTime(7.0f);
    const std::string path = dir.Path("sparks.p3d");
    // The gravity, limit, colours, size, life, box, period and emitter life set above are all
    // expected back field by field in Record's order.
    ASSERT_TRUE(SaveParticlesSystem(path, system));
    const std::string expected =
        Record("NULL", 0, 64, 1.0f, 0.25f, 0.0f, 0.75f, 3.0f, {1, 2, 3}, {4, 5, 6}, 0.125f, 7.0f);
    EXPECT_EQ(ReadFile(path), expected);

    std::unique_ptr<CParticlesSystem> back = LoadParticlesSystem(&world, path);
    CString upper(path.c_str());
    upper.MakeUpper();
    EXPECT_EQ(back->GetName(), upper.Str()); // names are kept upper case
    EXPECT_EQ(back->GetFileName(), path);
    EXPECT_EQ(back->GetGravity(), 0);
    EXPECT_EQ(back->GetLimit(), 64);
    EXPECT_EQ(back->GetGreen().GetValue(), 0.25f);
    EXPECT_EQ(back->GetLifeTime(), 3.0f);
    EXPECT_EQ(back->GetFadeTime(), 3.0f);
    EXPECT_EQ(back->GetEmitter()->GetCentre(), CVector3(1, 2, 3));
    // The stored box 4, 5, 6 comes back as half size 2, 2.5, 3.
    EXPECT_EQ(back->GetEmitter()->GetHalfSize(), CVector3(2, 2.5f, 3));
    EXPECT_EQ(back->GetEmitter()->GetPeriod(), 0.125f);
    // A loaded emitter never stops, whatever life the file gives it.
    EXPECT_EQ(back->GetEmitter()->IsEndless(), 1);
    // Written again, the file differs only in the emitter's life, which the loaded one no longer has.
    const std::string again = dir.Path("again.p3d");
    // Life 7 then SetEndless writes the same bytes as the original, so an endless emitter still
    // writes the life it holds.
    back->GetEmitter()->SetLifeTime(7.0f);
    back->GetEmitter()->SetEndless();
    ASSERT_TRUE(SaveParticlesSystem(again, *back));
    EXPECT_EQ(ReadFile(again), expected);
}

TEST(ParticlesFileTest, ColourEnvelopesAndTheTextureNameSurviveARoundTrip)
{
    TempDir dir;
    auto window = MakeTestWindow(800, 600);
    StartRecordingDisplay();
    {
        CTestWorld world(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600);
        // A 4×4 white bitmap to load as the texture.
        WriteBmp(dir.Path("spark.bmp"), CImage(4, 4, 0xFFFFFFFF));
        CParticlesSystem system(&world);
        CTexture *texture = world.LoadTexture(dir.Path("spark.bmp"), false);
        system.SetTexture(texture);
        // Drops the loader's use, leaving the system's use as the only one; loading the copy
        // raises it to 2.
        world.GetTexturesManager()->Release(texture);
        auto envelope = std::make_unique<CEnvelope>();
        // Keys are added out of time order, at times 2, 0 and 1 with values t / 4.
        for (float t : {2.0f, 0.0f, 1.0f}) {
            auto key = std::make_unique<CKey>();
            key->SetTime(t);
            key->SetValue(t * 0.25f);
            envelope->AddKey(std::move(key));
        }
        system.SetBlue(std::make_unique<CValue>(0.5f, std::move(envelope)));
        const std::string first = dir.Path("first.p3d");
        ASSERT_TRUE(SaveParticlesSystem(first, system));
        const std::string bytes = ReadFile(first);
        // Texture name, zero-terminated; the blue record: flag 1, constant, envelope of 3 keys.
        const std::string name = texture->GetName().Str();
        EXPECT_EQ(bytes.substr(4, name.size() + 1), name + std::string(1, '\0'));
        // 4 magic, the name and its 0, 1 gravity, 4 limit, 5 each for red and green, then the blue
        // head of 5, 4 more bytes and 36 per key, and 40 for the ten floats.
        EXPECT_EQ(bytes.size(), 4 + name.size() + 1 + 1 + 4 + 5 + 5 + (5 + 4 + 3 * 36) + 40);

        std::unique_ptr<CParticlesSystem> back = LoadParticlesSystem(&world, first);
        EXPECT_EQ(back->GetTexture(), texture); // shared by name
        EXPECT_EQ(world.GetTexturesManager()->GetUses(texture), 2); // one use for each system
        ASSERT_TRUE(back->GetBlue().HasEnvelope());
        EXPECT_EQ(back->GetBlue().GetKeysCount(), 3);
        const std::string second = dir.Path("second.p3d");
        ASSERT_TRUE(SaveParticlesSystem(second, *back));
        EXPECT_EQ(ReadFile(second), bytes);
        // Destroying the loaded system gives back its texture use: 2 becomes 1.
        back.reset();
        EXPECT_EQ(world.GetTexturesManager()->GetUses(texture), 1);
    }
    StopDirect3D();
}

TEST(ParticlesFileTest, MissingForeignAndCutFilesGiveTheDefaultSystemWithoutAMessage)
{
    TempDir dir;
    CFrameWorld world;
    MessageCapture messages;
    const std::string whole = Record("NULL", 0, 7, 1, 1, 1, 2.0f, 9.0f, {1, 1, 1}, {2, 2, 2}, 0.5f, 1.0f);
    // A wrong magic, a magic cut short, and an empty file.
    std::vector<std::string> files = {"E3D1" + whole.substr(4), "P3D", ""};
    // Every cut of a good file, including one that ends inside the texture name.
    for (size_t n = 4; n < whole.size(); ++n)
        files.push_back(whole.substr(0, n));
    // A value record claiming an envelope of 32767 keys that the file does not hold.
    files.push_back("P3D1NULL" + std::string(1, '\0') + "\x01" + Le32(7) + "\x01" + F32(0) + "\x00\x00\xFF\x7F");
    files.push_back("");
    // Goes one past the list: that index has no file written.
    for (size_t i = 0; i <= files.size(); ++i) {
        const std::string path = dir.Path("f" + std::to_string(i) + ".p3d");
        if (i < files.size())
            WriteFile(path, files[i]);
        // The last one is never written: a missing file.
        std::unique_ptr<CParticlesSystem> system = LoadParticlesSystem(&world, path);
        ASSERT_NE(system, nullptr);
        // Every check is a default, even for fields that a cut file still holds, such as a limit
        // of 7, so a failed read keeps none of what it read.
        EXPECT_EQ(system->GetLimit(), 128) << i;
        EXPECT_EQ(system->GetGravity(), 1) << i;
        EXPECT_EQ(system->GetSize(), 0.5f) << i;
        EXPECT_EQ(system->GetLifeTime(), 2.0f) << i;
        EXPECT_EQ(system->GetRed().GetValue(), 0.5f) << i;
        EXPECT_EQ(system->GetEmitter()->GetPeriod(), 0.0f) << i;
        // The path is kept on the system even when the load fails.
        EXPECT_EQ(system->GetFileName(), path) << i; // kept, so a saved scene still names it
    }
    EXPECT_TRUE(messages.messages.empty());

    // A whole file with a limit above the pool is bounded; the emitter life is ignored.
    WriteFile(dir.Path("big.p3d"), Record("NULL", 1, 100000, 1, 1, 1, 1, 1, {}, {}, 0.5f, 3.0f));
    std::unique_ptr<CParticlesSystem> big = LoadParticlesSystem(&world, dir.Path("big.p3d"));
    EXPECT_EQ(big->GetLimit(), 128);
    // The period from the file is applied, but the life of 3 is ignored: the emitter stays
    // endless.
    EXPECT_EQ(big->GetEmitter()->GetPeriod(), 0.5f);
    EXPECT_TRUE(big->GetEmitter()->IsEndless());
}

TEST(ParticlesFileTest, WritingToAPlaceThatCannotHoldAFileFails)
{
    TempDir dir;
    CFrameWorld world;
    CParticlesSystem system(&world);
    // The directories on the path do not exist, so the save reports failure.
    EXPECT_FALSE(SaveParticlesSystem(dir.Path("no/such/dir/x.p3d"), system));
}

TEST(ParticlesSceneTest, WorldLoadsParticleFilesFromTheObjectsDirectory)
{
    ScratchWorld scratch;
    scratch.Write("objects/fountain.p3d", Record("NULL", 0, 16, 1, 1, 1, 0.5f, 1, {0, 1, 0}, {1, 0, 1}, 0.05f, 0));
    // The directories in the given path are dropped: the file is found in the world's objects
    // directory, which then appears upper case in the stored file name.
    std::unique_ptr<CParticlesSystem> system = scratch.World()->LoadParticlesSystem("some\\where\\fountain.p3d");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetLimit(), 16);
    EXPECT_EQ(system->GetEmitter()->GetCentre(), CVector3(0, 1, 0));
    EXPECT_NE(system->GetFileName().find("OBJECTS"), std::string::npos) << system->GetFileName();
}

TEST(ParticlesSceneTest, ScriptEntriesBuildParticleSystemsAndSavingWritesThemBack)
{
    ScratchWorld scratch;
    scratch.Write("objects/fountain.p3d", Record("NULL", 0, 16, 1, 1, 1, 0.5f, 1, {0, 1, 0}, {1, 0, 1}, 0.05f, 0));
    // Two particlessystem entries and a camera; the second names a file that is not there.
    scratch.Write("scenes/sparks.scn", "scene sparks\n{\n"
                                       " particlessystem fountain\n {\n  filename = fountain.p3d\n"
                                       "  motion m\n  {\n   EnvelopesNo = 0\n  }\n }\n"
                                       " particlessystem missing\n {\n  filename = nothing.p3d\n }\n"
                                       " camera eye\n {\n }\n"
                                       "}\n");
    std::unique_ptr<CScene> scene = LoadSceneScript(scratch.World(), nullptr, CString("sparks.scn"));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetParticlesSystemsCount(), 2);
    // The object count takes in both systems and the camera.
    EXPECT_EQ(scene->GetObjectsCount(), 3);
    auto *fountain = static_cast<CParticlesSystem *>(scene->GetParticlesSystem(0));
    EXPECT_EQ(fountain->GetType(), OBJECT_PARTICLES);
    // The entry name is upper-cased, while the file name is kept as written in the script.
    EXPECT_EQ(fountain->GetName(), "FOUNTAIN");
    EXPECT_EQ(fountain->GetFileName(), "fountain.p3d");
    EXPECT_EQ(fountain->GetLimit(), 16);
    // The nested motion block gives the system one motion.
    EXPECT_EQ(fountain->GetMotionsCount(), 1);
    // A missing file still gives a system, with the default settings.
    auto *missing = static_cast<CParticlesSystem *>(scene->GetParticlesSystem(1));
    EXPECT_EQ(missing->GetLimit(), 128);

    // The scene's update runs the systems.
    for (int i = 0; i < 3; ++i) {
        // The clock moves in 0.1 s steps, twice the fountain's 0.05 s period, so frames after the
        // first have time to emit.
        scratch.World()->FrameClockAt(1.0f + 0.1f * float(i));
        scene->Update();
    }
    EXPECT_GT(fountain->GetLiveCount(), 0);

    const std::string saved = scratch.Dir().Path("scenes/saved.scn");
    // The saved script must name both systems and their files again, the missing one included,
    // along with the camera.
    ASSERT_TRUE(SaveSceneScript(CString(saved.c_str()), *scene));
    std::unique_ptr<CScene> again = LoadSceneScript(scratch.World(), nullptr, CString("saved.scn"));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetParticlesSystemsCount(), 2);
    auto *reloaded = static_cast<CParticlesSystem *>(again->GetParticlesSystem(0));
    EXPECT_EQ(reloaded->GetName(), "FOUNTAIN");
    EXPECT_EQ(reloaded->GetFileName(), "fountain.p3d");
    EXPECT_EQ(reloaded->GetLimit(), 16);
    EXPECT_EQ(again->GetParticlesSystem(1)->GetName(), "MISSING");
    EXPECT_EQ(again->GetParticlesSystem(1)->GetFileName(), "nothing.p3d");
    EXPECT_EQ(again->GetCamerasCount(), 1);
}

// The demo's particles page: its 3D scene shows the embers and the sparks with their glow texture.
TEST(ParticlesSceneTest, DemoPageShowsItsTwoTexturedSystems)
{
    ScratchWorld scratch;
    // The demo's files are read from beside the test data and copied into the scratch world.
    const std::string demo = std::string(QIM_TEST_DATA) + "/../../demo/data/";
    for (const char *file : {"scripts/particles.scn", "objects/embers.p3d", "objects/sparks.p3d", "images/spark.tga",
                             "sprites/back.spr", "sounds/glow.wav", "sounds/click.wav"})
        scratch.Write(file, ReadFile(demo + file));
    MessageCapture messages;
    CAppScene page("particles");
    page.SetImport("particles.scn");
    page.Start(); // its init method plays the 3D scene
    CScene *scene = scratch.World()->GetScene3D();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetParticlesSystemsCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto *system = static_cast<CParticlesSystem *>(scene->GetParticlesSystem(i));
        // A device texture behind each system's texture shows that the image file actually loaded.
        ASSERT_NE(system->GetTexture(), nullptr) << i;
        EXPECT_NE(system->GetTexture()->GetD3DTexture(), nullptr) << i;
        EXPECT_EQ(system->GetLimit(), 128) << i;
    }
    EXPECT_EQ(static_cast<CParticlesSystem *>(scene->GetParticlesSystem(1))->GetGravity(), 1);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    // Cleared so that only draws from the frames below are searched.
    scratch.calls->Clear();
    // Ten frames 0.05 s apart run through update and the frame calls; at least one point-list draw
    // must come out of them.
    for (int frame = 0; frame < 10; ++frame) {
        scratch.World()->FrameClockAt(1.0f + 0.05f * float(frame));
        scratch.World()->Update();
        scratch.World()->BeginFrame();
        scratch.World()->EndFrame();
    }
    EXPECT_FALSE(scratch.calls->CallsStartingWith("DrawPrimitiveUP(PointList").empty());
    page.Finish();
}
