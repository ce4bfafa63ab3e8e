// Pixel tests of particle systems on the OpenGL device: additive point sprites sized by distance,
// textured across the sprite, that never write depth.
#include "display_test_support.h"
#include "foundation/qim_matrix.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_texture.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "geometry_test_support.h"
#include "world3d/qim_particles.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

class GLParticlesTest : public GLWorldTest {
protected:
    void SetUp() override
    {
        GLWorldTest::SetUp();
        if (world)
            world->dt = 0.001f;
    }

    // One grey particle at the origin, size 0.5: 0.5 * 600 / 5 = 60 pixels across seen from the eye.
    std::unique_ptr<CParticlesSystem> OneParticle()
    {
        auto system = std::make_unique<CParticlesSystem>(world.get());
        system->SetLimit(1);
        system->SetGravity(0);
        system->SetLifeTime(100.0f);
        system->SetFadeTime(100.0f);
        system->Update();
        EXPECT_EQ(system->GetLiveCount(), 1);
        return system;
    }
};

} // namespace

TEST_F(GLParticlesTest, ParticlesAddTheirColourToWhatIsBehindThemAndWriteNoDepth)
{
    auto wall = ColouredSquare(world.get(), -3, -3, 3, 3, 2, 0xFF404040);
    auto system = OneParticle();
    auto behind = ColouredSquare(world.get(), -0.05f, -0.05f, 0.05f, 0.05f, 1, 0xFF00FF00);
    BeginView();
    wall->Draw();
    system->Render();
    // Drawn after the particle and farther away: it shows, since the particle left no depth.
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    behind->Draw();
    const CImage frame = EndView();

    // The wall's grey 0x40 plus the particle's 0x7F, where the particle covers it.
    const uint32_t lit = frame.At(400 + 20, 300 - 20);
    EXPECT_NEAR(int(Red(lit)), 0x40 + 0x7F, 3) << std::hex << lit;
    EXPECT_NEAR(int(Green(lit)), 0x40 + 0x7F, 3) << std::hex << lit;
    // Outside the 60-pixel sprite the wall is as it was.
    EXPECT_EQ(frame.At(400 + 45, 300), 0xFF404040u);
    EXPECT_EQ(frame.At(400, 300 + 45), 0xFF404040u);
    // The small square behind the particle is not hidden by it.
    EXPECT_EQ(frame.At(400, 300), 0xFF00FF00u);
}

TEST_F(GLParticlesTest, SpritesShrinkWithDistanceAndCarryTheWholeTexture)
{
    // A texture red on its left half and blue on its right: each sprite shows both halves.
    auto *texture = new CTexture(world.get(), 8, 8);
    ASSERT_TRUE(texture->Lock());
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            texture->SetPixel(x, y, x < 4 ? 0xFFFF0000 : 0xFF0000FF);
    texture->Unlock();
    auto system = OneParticle();
    system->SetTexture(texture);
    BeginView();
    system->Render();
    CImage frame = EndView();
    const uint32_t left = frame.At(400 - 20, 300);
    const uint32_t right = frame.At(400 + 20, 300);
    // The texture modulated by the particle's grey.
    EXPECT_GT(Red(left), 0x60u) << std::hex << left;
    EXPECT_EQ(Blue(left), 0u) << std::hex << left;
    EXPECT_GT(Blue(right), 0x60u) << std::hex << right;
    EXPECT_EQ(Red(right), 0u) << std::hex << right;

    // Five units farther away the sprite is half as wide: 30 pixels.
    auto far = std::make_unique<CParticlesSystem>(world.get());
    far->SetLimit(1);
    far->SetGravity(0);
    far->GetEmitter()->SetPosition(0, 0, 5);
    far->Update();
    BeginView();
    far->Render();
    frame = EndView();
    EXPECT_NE(frame.At(400 + 10, 300), 0xFF000000u);
    EXPECT_EQ(frame.At(400 + 20, 300), 0xFF000000u);
}

TEST_F(GLParticlesTest, EveryFrameStreamsThePointsWithoutNewStorage)
{
    auto system = std::make_unique<CParticlesSystem>(world.get());
    system->GetEmitter()->SetPeriod(0.01f);
    world->dt = 0.05f;
    auto frame = [&] {
        system->Update();
        BeginView();
        system->Render();
        device->EndScene();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    const StreamCounters before = device->GetDevice()->GetStreamCounters();
    for (int i = 0; i < 40; ++i)
        frame();
    const StreamCounters after = device->GetDevice()->GetStreamCounters();
    EXPECT_EQ(after.uploads - before.uploads, 40u);
    EXPECT_EQ(after.allocations, before.allocations);
}
