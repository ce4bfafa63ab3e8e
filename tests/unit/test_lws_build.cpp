/*
 * Tests the step from a parsed LightWave scene to engine objects. ConvertLwsMotion is checked for
 * channel order and FindLwsMeshFile for its path fallback. LoadLWS is run on scene text written
 * into a ScratchWorld and checked for shapes, nulls, motions, parents and timeline. Scene-script
 * imports are run through CAppScene, including the build order of sounds and 3D scenes. The demo
 * scenes are checked as objects and as pixels drawn on a real device, and BuildLwsScene's lights
 * are checked on a recording device.
 */
#include "authoring/qim_lwo_shapes.h"
#include "authoring/qim_lwo_writer.h"
#include "foundation/qim_value.h"
#include "frame/qim_3ddevice.h"
#include "geometry/qim_material.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry_test_support.h"
#include "importers/lightwave/qim_lws_build.h"
#include "importers/lightwave/qim_lws_items.h"
#include "importers/lightwave/qim_lws_motion.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "objects2d/qim_wavefile.h"
#include "platform/files/qim_fs.h"
#include "platform/gpu/qim_device.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_scenes_manager.h"
#include "presentation/qim_world.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d/qim_motion.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A channel with a single key holding value, so the converted channel reads that value at time 0.
std::unique_ptr<CLwsChannel> Channel(float value)
{
    auto channel = std::make_unique<CLwsChannel>();
    auto key = std::make_unique<CLwsKey>();
    key->value = value;
    channel->keys.push_back(std::move(key));
    return channel;
}

// A version 1 scene of 30 frames at 30 frames per second. The first object's path names
// directories that do not exist, so the loader must find box.lwo beside the scene. Its motion line
// holds values 1..9. The Pivot null is listed between the two meshes.
const char kV1Scene[] = "LWSC\n1\n\nFirstFrame 1\nLastFrame 30\nFrameStep 1\nPreviewFirstFrame 0\n"
                        "PreviewLastFrame 29\nPreviewFrameStep 1\nFramesPerSecond 30\n"
                        "LoadObject Somewhere/Else/box.lwo\nObjectMotion (unnamed)\n9\n1\n"
                        "1 2 3 4 5 6 7 8 9\n0 0 0 0 0\n"
                        "AddNullObject Pivot\nObjectMotion (unnamed)\n9\n1\n"
                        "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n"
                        "LoadObject box.lwo\nParentObject 2\n";

} // namespace

TEST(LwsBuild, MotionKeepsTheExchangedChannelOrder)
{
    CLwsMotion motion;
    for (float v : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
        motion.AddChannel(Channel(v));
    // After the exchange, positions 3 and 4 hold 4 and 3; the conversion must keep that order, not
    // the channels' indexes.
    motion.ExchangeChannels(3, 4);
    // A non-default pre-behaviour on channel 0 must not change its value at time 0.
    motion.GetChannel(0)->preBehaviour = 1;
    auto converted = ConvertLwsMotion(motion);
    ASSERT_EQ(converted->GetChannelsCount(), 5);
    const float expected[5] = {0, 1, 2, 4, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(converted->GetChannel(i)->GetValue(0.0f), expected[i]) << i;
}

TEST(LwsBuild, MeshPathFallsBackToTheSceneDirectory)
{
    TempDir dir;
    WriteFile(dir.Path("box.lwo"), WriteLwo2Mesh(MakeLwoBox(1, CString("Box"))));
    CLwsScene model(CString(dir.Path("scene.lws").c_str()));
    const std::string box = qim::platform::ResolveFsPath(dir.Path("box.lwo"));
    // A Windows path with other directories and another letter case still resolves to box.lwo in
    // the scene's directory. Both sides pass through ResolveFsPath so equal files compare equal.
    EXPECT_EQ(qim::platform::ResolveFsPath(FindLwsMeshFile(model, CString("C:\\LW\\Objects\\BOX.lwo"))), box);
    EXPECT_EQ(qim::platform::ResolveFsPath(FindLwsMeshFile(model, CString(dir.Path("box.lwo").c_str()))), box);
    // A name that cannot be found, and an empty one, both give an empty path.
    EXPECT_EQ(FindLwsMeshFile(model, CString("nothing.lwo")), "");
    EXPECT_EQ(FindLwsMeshFile(model, CString("")), "");
}

TEST(LwsBuild, VersionOneSceneBuildsObjectsMotionsAndParents)
{
    ScratchWorld scratch;
    scratch.Write("scenes/v1.lws", kV1Scene);
    scratch.Write("scenes/box.lwo", WriteLwo2Mesh(MakeLwoBox(1, CString("Box"))));
    // The scene file is named without its directory and is found under scenes/, beside box.lwo.
    auto scene = LoadLWS(scratch.World(), CString("v1.lws"), nullptr);
    EXPECT_EQ(scene->GetFramesCount(), 30.0f);
    EXPECT_NEAR(scene->GetEndTime(), 1.0f, 1e-6f);
    ASSERT_EQ(scene->GetShapesCount(), 2);
    ASSERT_EQ(scene->GetNullsCount(), 1);
    CObject3D *first = scene->GetShape(0), *second = scene->GetShape(1), *pivot = scene->GetNull(0);
    ASSERT_TRUE(first->GetMesh());
    auto *frames = dynamic_cast<CAnimFrames *>(first->GetMesh());
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->GetFramesCount(), 1);
    // Channels 3 and 4 hold the fifth and fourth values.
    ASSERT_EQ(first->GetMotionsCount(), 1);
    EXPECT_EQ(first->GetMotion(0)->GetChannel(3)->GetValue(0.0f), 5.0f);
    EXPECT_EQ(first->GetMotion(0)->GetChannel(4)->GetValue(0.0f), 4.0f);
    // "ParentObject 2" names the second object: the null listed between the meshes.
    EXPECT_EQ(second->GetParent(), pivot);
    // The parent link is one-way: pivot reports no children.
    EXPECT_EQ(pivot->GetChildrenCount(), 0);
    EXPECT_EQ(first->GetParent(), nullptr);
}

TEST(LwsBuild, TimelineRunsToThePreviewEndOrForeverWithoutAFrameRate)
{
    const float forever = std::numeric_limits<float>::infinity();
    struct Case {
        const char *text;
        float frames;
        float previewFrames;
        float end;
    };
    // A scene without First and Last frames has 1 frame. PreviewLastFrame 9 alone gives 10 preview
    // frames, and 0..49 gives 50. With 25 frames per second the end is 50 / 25 = 2 s, and without
    // a frame rate it is infinite.
    const Case cases[] = {
        {"LWOB\n", 1, 1, forever}, // not a scene: the empty model still gives a timeline
        {"LWSC\n3\nFirstFrame 1\nLastFrame 10\nPreviewLastFrame 9\n", 10, 10, forever},
        {"LWSC\n3\nPreviewFirstFrame 0\nPreviewLastFrame 49\nFramesPerSecond 25\n", 1, 50, 2},
    };
    for (const Case &c : cases) {
        ScratchWorld scratch;
        scratch.Write("scenes/t.lws", c.text);
        // Collects the messages shown while loading, such as the not-a-scene message of the first
        // case.
        MessageCapture capture;
        auto scene = LoadLWS(scratch.World(), CString("t.lws"), nullptr);
        EXPECT_EQ(scene->GetObjectsCount(), 0) << c.text;
        EXPECT_EQ(scene->GetFramesCount(), c.frames) << c.text;
        EXPECT_EQ(scene->GetPreviewFramesCount(), c.previewFrames) << c.text;
        EXPECT_EQ(scene->GetStartTime(), 0.0f) << c.text;
        EXPECT_EQ(scene->GetEndTime(), c.end) << c.text;
    }
}

TEST(LwsBuild, ParentLinkIsDroppedWhenTheParentGoes)
{
    ScratchWorld scratch;
    auto parent = std::make_unique<CNullObject>(scratch.World());
    CNullObject child(scratch.World());
    // The link is dropped when the parent is destroyed, so the child never holds a dangling parent
    // pointer.
    child.SetParentLink(parent.get());
    EXPECT_EQ(child.GetParent(), parent.get());
    parent.reset();
    EXPECT_EQ(child.GetParent(), nullptr);
}

TEST(LwsBuild, SceneEntryWithImportBuildsTheScene)
{
    ScratchWorld scratch;
    scratch.Write("scenes/v1.lws", kV1Scene);
    scratch.Write("scenes/box.lwo", WriteLwo2Mesh(MakeLwoBox(1, CString("Box"))));
    // The entry with import_type = obj is not built as a 3D scene, which leaves exactly one.
    scratch.WriteScript("s.scn", "scene page\n{\n scene3d Imported\n {\n  import = v1.lws\n  import_type = lws\n }\n"
                                 " scene3d Other\n {\n  import = v1.lws\n  import_type = obj\n }\n}\n");
    CAppScene page("page");
    page.SetImport("s.scn");
    page.Start();
    ASSERT_EQ(page.GetScenes3D().GetCount(), 1);
    CScene *scene = page.GetScenes3D().GetAt(0);
    EXPECT_EQ(scene->GetShapesCount(), 2);
    EXPECT_EQ(scene->GetNullsCount(), 1);
    page.Finish();
}

TEST(LwsBuild, SceneEntriesAreBuiltAfterTheSounds)
{
    // The 3D scene comes first in the file, but sounds are built before 3D scenes: the unplayable
    // sound speaks before the missing scene file does.
    ScratchWorld scratch;
    qim::platform::PcmFormat floats = qim::platform::MakePcmFormat(1, 22050, 16);
    floats.formatTag = 3;
    const char samples[4] = {};
    scratch.Write("sounds/float.wav", MakeWaveFileBytes(floats, samples, sizeof samples));
    // import_type is matched whatever its case, and the page stores entry names in upper case, as
    // the IMPORTED check shows.
    scratch.WriteScript("s.scn", "scene page\n{\n scene3d Imported\n {\n  import = missing.lws\n  import_type = LWS\n }\n"
                                 " sound Beep\n {\n  filename = float.wav\n }\n}\n");
    MessageCapture capture;
    CAppScene page("page");
    page.SetImport("s.scn");
    page.Start();
    // The sound's format tag says float with 16-bit samples: nothing can decode it.
    ASSERT_EQ(capture.messages.size(), 2u);
    // The message starts with the fixed text and names the file in upper case.
    EXPECT_EQ(capture.messages[0].rfind("Can't decode file: ", 0), 0u) << capture.messages[0];
    EXPECT_NE(capture.messages[0].find("FLOAT.WAV"), std::string::npos) << capture.messages[0];
    EXPECT_EQ(capture.messages[1], "Can't open " + scratch.World()->GetScenePath("missing.lws") + "!");
    // An import that reads nothing is still a 3D scene of the page, named after its entry.
    ASSERT_EQ(page.GetScenes3D().GetCount(), 1);
    EXPECT_EQ(page.GetScenes3D().GetAt(0)->GetName(), "IMPORTED");
    EXPECT_EQ(page.GetScenes3D().GetAt(0)->GetObjectsCount(), 0);
    page.Finish();
}

TEST(LwsBuild, DemoScenesFindTheirObjectsInTheObjectsDirectory)
{
    // The demo data sits two directories above the test data directory.
    const std::string demo = std::string(QIM_TEST_DATA) + "/../../demo/data/";
    ScratchWorld scratch;
    for (const char *object : {"box.lwo", "sphere.lwo", "torus.lwo"})
        scratch.Write(std::string("objects/") + object, ReadFile(demo + "objects/" + object));
    scratch.Write("images/slide0.jpg", ReadFile(demo + "images/slide0.jpg"));
    for (const char *name : {"orbit.lws", "spin.lws"}) {
        scratch.Write(std::string("scenes/") + name, ReadFile(demo + "scenes/" + name));
        MessageCapture capture;
        auto scene = LoadLWS(scratch.World(), CString(name), nullptr);
        EXPECT_TRUE(capture.messages.empty()) << name << (capture.messages.empty() ? "" : capture.messages[0]);
        EXPECT_EQ(scene->GetCamerasCount(), 1) << name;
        EXPECT_EQ(scene->GetLightsCount(), 1) << name;
        EXPECT_EQ(scene->GetNullsCount(), 1) << name;
        ASSERT_EQ(scene->GetShapesCount(), 2) << name;
        for (int i = 0; i < 2; ++i) {
            // Each shape's mesh must be frame animation with one frame and one subset.
            auto *frames = dynamic_cast<CAnimFrames *>(scene->GetShape(i)->GetMesh());
            ASSERT_TRUE(frames && frames->GetFramesCount() == 1) << name;
            EXPECT_EQ(frames->GetFrame(0)->GetSubsetsCount(), 1) << name;
        }
        EXPECT_EQ(scene->GetShape(1)->GetParent(), scene->GetNull(0)) << name;
        // The box's image comes from the images directory.
        CObject3D *box = scene->GetShape(std::string(name) == "orbit.lws" ? 0 : 1);
        EXPECT_TRUE(static_cast<CAnimFrames *>(box->GetMesh())->GetFrame(0)->GetSubset(0)->GetMaterial()->GetColorTexture());
    }
}

// The demo's LightWave scenes drawn through the OpenGL device after the sprites' alpha test: each
// colour-only object shows its surface colour, lit by the scene's own light, somewhere in the first
// second, and a camera whose motion has a single key takes its place.
TEST(LwsBuild, DemoScenesShowTheirColourSurfaces)
{
    const std::string demo = std::string(QIM_TEST_DATA) + "/../../demo/data/";
    // true asks for a scratch world with a real drawing device, which the next line requires.
    ScratchWorld scratch(true);
    CWorld *world = scratch.World();
    ASSERT_TRUE(world->GetDevice() && world->GetDevice()->IsCreated());
    for (const char *object : {"box.lwo", "sphere.lwo", "torus.lwo"})
        scratch.Write(std::string("objects/") + object, ReadFile(demo + "objects/" + object));
    scratch.Write("images/slide0.jpg", ReadFile(demo + "images/slide0.jpg"));

    struct Case {
        const char *scene;
        uint32_t surface; // the colour-only object's surface colour, as the builder packs it
    };
    // Surfaces are packed as 0xRRGGBB, the layout the pixel loop unpacks.
    for (const Case &c : {Case{"orbit.lws", 0x4C99FFu}, Case{"spin.lws", 0xFFB233u}}) {
        scratch.Write(std::string("scenes/") + c.scene, ReadFile(demo + "scenes/" + c.scene));
        std::unique_ptr<CScene> scene = LoadLWS(world, CString(c.scene), nullptr);
        world->FrameClockAt(1.0f); // frames from here on last 0.1 s, as in a running program
        scene->Activate();
        int most = 0;
        for (int frame = 0; frame < 10; ++frame) {
            // Frame k is drawn at 1.0 + 0.1 * (k + 1) s, covering the first second after
            // activation.
            world->FrameClockAt(1.0f + 0.1f * float(frame + 1));
            world->Update();
            if (frame == 0) {
                // Both cameras start at (0, 2, -9); one of them moves slowly from there.
                const CVector3 eye = scene->GetCamera(0)->GetPosition();
                EXPECT_LT((eye - CVector3(0, 2, -9)).Length(), 0.05f) << c.scene;
            }
            C3DDevice *device = world->GetDevice();
            // The alpha test is left on as the sprites leave it, so the scene must still draw
            // under it.
            device->SetRenderState(qim::platform::RenderState::AlphaTestEnable, 1);
            device->SetRenderState(qim::platform::RenderState::AlphaRef, 0);
            device->SetRenderState(qim::platform::RenderState::AlphaFunc, uint32_t(qim::platform::CompareFunc::Greater));
            world->BeginFrame();
            world->EndFrame();
            qim::platform::CImage picture;
            ASSERT_EQ(world->GetDevice()->GetDevice()->ReadBackBuffer(picture), qim::platform::Result::Ok);
            // Lit by the scene's light, a pixel of the object is its surface colour shaded: the same
            // proportions of red, green and blue at some brightness.
            int count = 0;
            for (uint32_t pixel : picture.Pixels()) {
                float seen[3], wanted[3];
                float seenTop = 0, wantedTop = 0;
                for (int i = 0; i < 3; ++i) {
                    // Red, green and blue are taken from bits 16, 8 and 0 of the pixel and of the
                    // wanted colour.
                    seen[i] = float((pixel >> (16 - 8 * i)) & 0xFF);
                    wanted[i] = float((c.surface >> (16 - 8 * i)) & 0xFF);
                    seenTop = std::max(seenTop, seen[i]);
                    wantedTop = std::max(wantedTop, wanted[i]);
                }
                // Pixels whose brightest channel is under 96 are too dark to judge and are
                // skipped.
                if (seenTop < 96)
                    continue;
                float off = 0;
                for (int i = 0; i < 3; ++i)
                    off = std::max(off, std::abs(seen[i] / seenTop - wanted[i] / wantedTop));
                count += off <= 0.08f;
            }
            most = std::max(most, count);
        }
        // The best of the ten frames must have more than 50 matching pixels.
        EXPECT_GT(most, 50) << c.scene;
        // The world lets go of the scene before the scene is destroyed at the end of this pass.
        world->SetScene3D(nullptr);
    }
}

// Imported lights shine like scripted ones: enabled, their colour scaled by the intensity, placed
// and aimed by their motion (a quarter turn about y, the fifth channel as the reader leaves it, takes +z to +x).
using LwsLights = RecordingWorldTest;

TEST_F(LwsLights, ImportedLightsAreEnabledWithTheirColourAndPlace)
{
    using qim::platform::LightType;
    CLwsScene model;
    struct Case {
        int32_t type;
        LightType expected;
    };
    const Case cases[] = {{CLwsLight::kDistant, LightType::Directional},
                          {CLwsLight::kPoint, LightType::Point},
                          {CLwsLight::kSpot, LightType::Spot},
                          {CLwsLight::kArea, LightType::Point}};
    for (const Case &c : cases) {
        auto light = std::make_unique<CLwsLight>();
        light->type = c.type;
        light->red = 1.0f, light->green = 0.5f, light->blue = 0.25f;
        light->intensity = 0.8f;
        light->motion = std::make_unique<CLwsMotion>();
        // Position (1, 2, 3), rotation 0, pi/2, 0 in channels 3..5, and scale 1.
        for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 1.5707964f, 0.0f, 1.0f, 1.0f, 1.0f})
            light->motion->AddChannel(Channel(v));
        model.lights.push_back(std::move(light));
    }
    // Distant, point and spot lights map to their device types, and an area light becomes a point
    // light.
    std::unique_ptr<CScene> scene = BuildLwsScene(world.get(), model);
    ASSERT_EQ(scene->GetLightsCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(scene->IsLightEnabled(i)) << i;
    world->dt = 0.1f;
    scene->Activate();
    // The motion poses the light after the first commit; the second builds its matrix.
    scene->Update();
    scene->Update();
    scene->Render();
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Device().IsLightEnabled(i));
        const qim::platform::Light &record = Device().GetLightValue(i);
        EXPECT_EQ(record.type, cases[i].expected);
        // Diffuse is the colour times the intensity: (1, 0.5, 0.25) * 0.8 = (0.8, 0.4, 0.2).
        EXPECT_NEAR(record.diffuse.r, 0.8f, 1e-6f);
        EXPECT_NEAR(record.diffuse.g, 0.4f, 1e-6f);
        EXPECT_NEAR(record.diffuse.b, 0.2f, 1e-6f);
        EXPECT_NEAR(record.position.x, 1.0f, 1e-5f);
        EXPECT_NEAR(record.position.y, 2.0f, 1e-5f);
        EXPECT_NEAR(record.position.z, 3.0f, 1e-5f);
        // Only the size of x is checked, not its sign, while z must be 0.
        EXPECT_NEAR(std::abs(record.direction.x), 1.0f, 1e-5f);
        EXPECT_NEAR(record.direction.z, 0.0f, 1e-5f);
        // A point light without attenuation would be infinitely bright (or black) on a device.
        EXPECT_GT(record.attenuation0 + record.attenuation1 + record.attenuation2, 0.0f);
    }
}
