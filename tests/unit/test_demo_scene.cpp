#include "bsp_test_support.h"
#include "display_test_support.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_surface_image.h"
#include "frame/qim_window.h"
#include "importers/quake3/qim_q3_level.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_application.h"
#include "presentation/qim_runtime.h"
#include "presentation/qim_world.h"
#include "qim_demo_episode.h"
#include "qim_demo_level_scene.h"
#include "qim_demo_scene.h"
#include "test_support.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

using namespace qim::platform;

namespace {

class DemoSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseOffscreenVideo();
        SetOpenGLWindows(false);
        CApplication &state = GetApplication();
        state.window = std::make_unique<CWindow>("Demo", "Demo", 0, 0, 800, 600, ws::kCaption, MainWindowProc);
        SetOpenGLWindows(true);
        ASSERT_TRUE(state.window->IsCreated());
        calls = &StartRecordingDisplay();
        state.world = std::make_unique<CWorld>(state.window->GetHandle());
        state.world->SetMode(2);
        std::filesystem::create_directories(app.Dir().Path("images"));
        // Small stand-ins for the nine slides; the decoder goes by content, not by name.
        for (int i = 0; i < CDemoScene::kPictureCount; ++i)
            WriteBmp(app.Dir().Path(std::string("images/") + CDemoScene::kPictureFiles[i]), CImage(4, 4, 0xFF000000u + uint32_t(i)));
        ClearPathCache();
    }
    void TearDown() override
    {
        GetApplication().world.reset();
        GetApplication().window.reset();
        StopDirect3D();
    }


    ScratchApplication app;
    CCallLog *calls = nullptr;
};

} // namespace

TEST_F(DemoSceneTest, EpisodeAndSceneAreNamedAndCurrent)
{
    CDemoEpisode episode;
    EXPECT_EQ(episode.GetName(), "TOVRIN_DEMO");
    EXPECT_EQ(GetCurrentEpisode(), &episode);
    EXPECT_EQ(GetCurrentScene(), episode.GetScene());
    EXPECT_EQ(FindScene("tovrin_demo"), episode.GetScene());
}

TEST_F(DemoSceneTest, TimerTicksStepThroughThePictures)
{
    CDemoScene scene;
    scene.Start();
    // Only the picture on screen is decoded at the start; the others wait for their tick.
    ASSERT_NE(scene.GetPicture(0), nullptr);
    EXPECT_EQ(scene.GetLoadedCount(), 1);
    CWorld *world = GetWorld();
    EXPECT_EQ(world->GetBackgroundImage(), scene.GetPicture(0));
    EXPECT_FALSE(world->OwnsBackground());

    scene.OnTimer(4097); // another timer changes nothing
    EXPECT_EQ(scene.GetStep(), 0);
    EXPECT_EQ(world->GetBackgroundImage(), scene.GetPicture(0));

    const int shown[] = {1, 1, 2, 3, 4, 5, 6, 6, 7, 8, 8, 8};
    for (int tick = 0; tick < int(std::size(shown)); ++tick) {
        scene.OnTimer(CDemoScene::kTimerId);
        EXPECT_EQ(scene.GetStep(), tick + 1);
        ASSERT_NE(scene.GetPicture(shown[tick]), nullptr) << "tick " << tick;
        EXPECT_EQ(world->GetBackgroundImage(), scene.GetPicture(shown[tick])) << "tick " << tick;
        // The picture it replaced is let go: memory holds one picture, not nine.
        EXPECT_EQ(scene.GetLoadedCount(), 1) << "tick " << tick;
    }
    scene.Finish();
}

TEST_F(DemoSceneTest, EveryVisitRunsTheSlideshowFromItsFirstStep)
{
    CDemoScene scene;
    scene.Start();
    for (int tick = 0; tick < 12; ++tick)
        scene.OnTimer(CDemoScene::kTimerId);
    EXPECT_EQ(GetWorld()->GetBackgroundImage(), scene.GetPicture(8)) << "the first visit ends on the last picture";
    scene.Finish();
    GetWorld()->ClearBackground();

    scene.Start();
    EXPECT_EQ(scene.GetStep(), 0);
    EXPECT_EQ(GetWorld()->GetBackgroundImage(), scene.GetPicture(0));
    scene.OnTimer(CDemoScene::kTimerId);
    ASSERT_NE(scene.GetPicture(1), nullptr) << "the second visit's first tick shows picture 1 again";
    EXPECT_EQ(GetWorld()->GetBackgroundImage(), scene.GetPicture(1));
    scene.Finish();
}

TEST_F(DemoSceneTest, EveryPictureIsDestroyedExactlyOnce)
{
    {
        CDemoScene scene;
        scene.Start();
        scene.OnTimer(CDemoScene::kTimerId);
        scene.OnTimer(CDemoScene::kTimerId);
        scene.OnTimer(CDemoScene::kTimerId);
        // A switch: Finish, then the frame drops the background.
        scene.Finish();
        GetWorld()->ClearBackground();
        EXPECT_EQ(scene.GetPicture(0), nullptr);

        // Started again the pictures come back and picture 0 shows.
        scene.Start();
        EXPECT_EQ(GetWorld()->GetBackgroundImage(), scene.GetPicture(0));
        // A script's own background replaces the picture, which stays the scene's.
        GetWorld()->SetBackgroundFile(CDemoScene::kPictureFiles[4]);
        scene.Finish();
        EXPECT_NE(GetWorld()->GetBackgroundImage(), nullptr); // the world's own image stays
        scene.Start();
        // Destroyed while running (the end of the process): the scene lets go of its pictures.
    }
    EXPECT_EQ(GetWorld()->GetBackgroundImage(), nullptr);
    GetApplication().world.reset();
    const auto releases = SurfaceReleases(*calls);
    // Pictures 0, 1 and 2 in the first run, picture 0 in each of the two later starts, and the
    // world's own image.
    EXPECT_EQ(releases.size(), 3u + 1u + 1u + 1u);
    for (const auto &[surface, count] : releases)
        EXPECT_EQ(count, 1) << surface;
}

TEST_F(DemoSceneTest, TimerTicksSwitchTheScenes3D)
{
    app.WriteScript("demo.scn", "scene demo\n{\n scene3d first\n {\n }\n scene3d second\n {\n }\n"
                                " scene3d third\n {\n }\n}\n");
    CDemoScene scene;
    scene.SetImport("demo.scn");
    scene.Start();
    CScenesManager &scenes = scene.GetScenes3D();
    ASSERT_EQ(scenes.GetCount(), 3);
    CWorld *world = GetWorld();
    CScene *own = world->GetScene3D(); // the world's own empty scene until the first switch
    ASSERT_NE(own, nullptr);
    const int active[] = {-1, 1, 0, 2, 2, 0, 0, 1, 0, 2, 2};
    for (int tick = 0; tick < int(std::size(active)); ++tick) {
        scene.OnTimer(CDemoScene::kTimerId);
        CScene *expected = active[tick] < 0 ? own : scenes.GetAt(active[tick]);
        EXPECT_EQ(world->GetScene3D(), expected) << "tick " << tick;
        EXPECT_EQ(scenes.GetCurrent(), active[tick] < 0 ? scenes.GetAt(0) : expected) << "tick " << tick;
    }
    scene.Finish();
    EXPECT_EQ(world->GetScene3D(), nullptr);
    EXPECT_EQ(scenes.GetCount(), 0);
}

TEST_F(DemoSceneTest, MissingScenes3DAreSkipped)
{
    app.WriteScript("demo.scn", "scene demo\n{\n scene3d only\n {\n }\n}\n");
    CDemoScene scene;
    scene.SetImport("demo.scn");
    scene.Start();
    CWorld *world = GetWorld();
    for (int tick = 0; tick < 10; ++tick)
        scene.OnTimer(CDemoScene::kTimerId);
    EXPECT_EQ(world->GetScene3D(), scene.GetScenes3D().GetAt(0)); // index 0 was reached, 1 and 2 skipped
    scene.Finish();
}

namespace {

// The levels page over the test level of three rooms, in maps/rooms.bsp.
void WriteLevelsPage(const ScratchApplication &app)
{
    std::filesystem::create_directories(app.Dir().Path("maps"));
    const std::vector<uint8_t> level = WriteBsp(MakeRoomsLevel().description);
    WriteFile(app.Dir().Path(std::string("maps/") + CDemoLevelScene::kLevelFile),
              std::string(level.begin(), level.end()));
    app.WriteScript("levels.scn", "scene levels\n{\n}\n");
    ClearPathCache();
}

} // namespace

TEST_F(DemoSceneTest, EpisodeHoldsTheLevelsPage)
{
    CDemoEpisode episode;
    ASSERT_NE(episode.GetLevelScene(), nullptr);
    EXPECT_EQ(FindScene("levels"), episode.GetLevelScene());
    EXPECT_EQ(GetCurrentScene(), episode.GetScene()); // the slideshow stays the first scene
}

TEST_F(DemoSceneTest, LevelsPageToursTheLevel)
{
    WriteLevelsPage(app);
    CWorld *world = GetWorld();
    CDemoLevelScene scene;
    scene.SetImport("levels.scn");
    scene.Start();
    ASSERT_NE(scene.GetLevel(), nullptr);
    EXPECT_GT(scene.GetLevel()->GetFacesCount(), 0);
    // The tour's camera gives the view and picks the clusters drawn.
    CScene *tour = world->GetScene3D();
    ASSERT_NE(tour, nullptr);
    ASSERT_EQ(tour->GetCamerasCount(), 1);
    EXPECT_EQ(tour->GetCamera(0), scene.GetTourCamera());
    EXPECT_EQ(scene.GetLevel()->GetObserver(), scene.GetTourCamera());

    const CVector3 first = scene.GetTourCamera()->GetPosition();
    world->FrameClockAt(1.0f);
    world->FrameClockAt(3.0f);
    scene.Update();
    calls->Clear();
    scene.Render();
    EXPECT_GT(scene.GetLevel()->GetDrawnFacesCount(), 0);
    // The sprites drawn next set neither: the level's culling and light-map stage are undone.
    const std::vector<std::string> culls = calls->CallsStartingWith("SetRenderState(CullMode");
    ASSERT_FALSE(culls.empty());
    EXPECT_EQ(culls.back(), "SetRenderState(CullMode, 3)");
    const std::vector<std::string> stage1 = calls->CallsStartingWith("SetTextureStageState(1, ColorOp");
    ASSERT_FALSE(stage1.empty());
    EXPECT_EQ(stage1.back(), "SetTextureStageState(1, ColorOp, 1)");
    const std::vector<std::string> textures1 = calls->CallsStartingWith("SetTexture(1,");
    ASSERT_FALSE(textures1.empty());
    EXPECT_EQ(textures1.back(), "SetTexture(1, null)");
    EXPECT_FLOAT_EQ(scene.GetTourTime(), world->GetFrameDelta());
    CVector3 position, rotation;
    CDemoLevelScene::TourPose(scene.GetTourTime(), position, rotation);
    EXPECT_EQ(scene.GetTourCamera()->GetPosition(), position);
    EXPECT_GT((position - first).Length(), 1.0f);

    scene.Finish();
    EXPECT_EQ(scene.GetLevel(), nullptr);
    EXPECT_EQ(world->GetScene3D(), nullptr);
    EXPECT_EQ(scene.GetScenes3D().GetCount(), 0);
}

TEST_F(DemoSceneTest, LevelsPageWithObserverKeysStartsAtThePlayerStart)
{
    WriteLevelsPage(app);
    CWorld *world = GetWorld();
    world->SetCameraMode(1);
    CDemoLevelScene scene;
    scene.SetImport("levels.scn");
    scene.Start();
    ASSERT_NE(scene.GetLevel(), nullptr);
    EXPECT_EQ(scene.GetLevel()->GetObserver(), world->GetObserver());
    // The test level's start stands at (256, 256, 64) in the file.
    const EnginePoint start = FromFile(256, 256, 64 + 26);
    EXPECT_NEAR(world->GetObserverPosition().x, start.x, 1e-4f);
    EXPECT_NEAR(world->GetObserverPosition().y, start.y, 1e-4f);
    EXPECT_NEAR(world->GetObserverPosition().z, start.z, 1e-4f);
    scene.Finish();
}

TEST_F(DemoSceneTest, LevelsPageWithoutItsLevelDrawsNothing)
{
    app.WriteScript("levels.scn", "scene levels\n{\n}\n");
    CDemoLevelScene scene;
    scene.SetImport("levels.scn");
    scene.Start();
    ASSERT_NE(scene.GetLevel(), nullptr);
    EXPECT_EQ(scene.GetLevel()->GetFacesCount(), 0);
    scene.Update();
    scene.Render(); // an empty level has no node to find the eye in: it is not drawn
    EXPECT_EQ(scene.GetLevel()->GetDrawnFacesCount(), 0);
    scene.Finish();
}

// The tour is written for the sample level (demo/make-levels): four rooms of 8 x 8 units along x,
// 4 high, the doorway of the wall at x = 8k spanning z 1.5..3.5 for odd k and 4.5..6.5 for even
// k, 2.75 high. The eye must stay inside and pass the walls through their doorways only.
TEST(DemoLevelTour, StaysInsideTheRoomsAndGoesThroughTheDoorways)
{
    const float margin = 0.2f;
    CVector3 last, rotation;
    CDemoLevelScene::TourPose(0.0f, last, rotation);
    int crossings = 0;
    for (float time = 0.02f; time < 120.0f; time += 0.02f) {
        CVector3 p;
        CDemoLevelScene::TourPose(time, p, rotation);
        ASSERT_GT(p.x, margin) << time;
        ASSERT_LT(p.x, 32 - margin) << time;
        ASSERT_GT(p.z, margin) << time;
        ASSERT_LT(p.z, 8 - margin) << time;
        ASSERT_GT(p.y, margin) << time;
        ASSERT_LT(p.y, 2.75f - margin) << time;
        for (int wall = 1; wall < 4; ++wall) {
            const float x = 8.0f * float(wall);
            if ((last.x - x) * (p.x - x) > 0)
                continue;
            ++crossings;
            const float low = wall % 2 == 1 ? 1.5f : 4.5f;
            EXPECT_GT(p.z, low + margin) << "wall " << wall << " at " << time;
            EXPECT_LT(p.z, low + 2 - margin) << "wall " << wall << " at " << time;
        }
        last = p;
    }
    EXPECT_GE(crossings, 6); // there and back through every doorway
}
