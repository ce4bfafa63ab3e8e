/*
 * Tests CWorld, which holds the display device, background, frame sequence, cameras, 3D scene,
 * texture loading and resource path rules, against a recording display whose CCallLog keeps every
 * device call as a string. The fixture opens an 800 by 600 window, starts recording before making
 * the world, puts the world in mode 2 and writes red and blue 8 by 8 bitmaps into a scratch
 * application's images directory. The tests then compare call sequences, release counts, resolved
 * paths, shared or separate texture pointers, camera matrices and loader messages. TearDown
 * destroys the world before StopDirect3D.
 */
#include "display_test_support.h"
#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_surface_image.h"
#include "frame/qim_textures_manager.h"
#include "geometry/qim_material.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_shader.h"
#include "objects2d/qim_textureschain.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_application.h"
#include "presentation/qim_world.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_generators.h"
#include "world3d/qim_light.h"
#include "world3d/qim_scene.h"
#include "world3d/qim_shape_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace qim::platform;

namespace {

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeTestWindow(800, 600);
        ASSERT_TRUE(window);
        // Recording starts before the world exists, so every device call the world makes from its
        // construction on is logged.
        calls = &StartRecordingDisplay();
        world = std::make_unique<CWorld>(window.get());
        ASSERT_TRUE(world->GetDevice()->IsCreated());
        // Mode 2 is the path mode most tests rely on; ResolvesPathsByModeAndKind sets its rules
        // against those of mode 3.
        world->SetMode(2);
        std::filesystem::create_directories(app.Dir().Path("images"));
        WriteBmp(app.Dir().Path("images/red.bmp"), CImage(8, 8, 0xFFFF0000));
        WriteBmp(app.Dir().Path("images/blue.bmp"), CImage(8, 8, 0xFF0000FF));
        // The bitmaps are written after the world is made, and the path cache is cleared so that
        // lookups find them.
        ClearPathCache();
    }
    void TearDown() override
    {
        // The world is destroyed before Direct3D stops, so its releases still reach the recording
        // device.
        world.reset();
        StopDirect3D();
    }


    // Where the device's view puts the origin along the view axis.
    float ViewDepth() const
    {
        Matrix view;
        calls->lastDevice->GetTransform(TransformState::View, view);
        // Row 3 of the view matrix holds the translation, so a camera at z = -5 gives 5 here.
        return view.m[3][2];
    }

    ScratchApplication app;
    std::unique_ptr<CNativeWindow> window;
    CCallLog *calls = nullptr;
    std::unique_ptr<CWorld> world;
};

} // namespace

TEST_F(WorldTest, EveryBackgroundImageIsDestroyedExactlyOnce)
{
    world->SetBackgroundFile("red.bmp");
    CSurfaceImage *first = world->GetBackgroundImage();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(world->OwnsBackground());
    // Names match regardless of case: "BLUE.BMP" still loads the blue file.
    world->SetBackgroundFile("BLUE.BMP"); // the first, loaded by the world, goes
    EXPECT_NE(world->GetBackgroundImage(), first);

    auto given = std::make_unique<CSurfaceImage>(world.get(), world->GetImagePath("red.bmp"));
    world->SetBackgroundImage(given.get()); // the world's own goes, the given one stays its giver's
    EXPECT_FALSE(world->OwnsBackground());
    world->ClearBackground();
    EXPECT_EQ(world->GetBackgroundImage(), nullptr);
    world->SetBackgroundImage(given.get());
    world->SetBackgroundImage(nullptr);
    EXPECT_NE(given->GetSurface(), nullptr); // still alive, still usable
    given.reset();

    world->SetBackgroundFile("red.bmp");
    world.reset(); // the world's own image goes with it
    // Four surfaces were made: red, blue, the given one, and red again. Blue went at the swap to
    // the given image, the given one when its holder reset it, and the last red with the world,
    // and each must appear exactly once among the releases.
    const auto releases = SurfaceReleases(*calls);
    EXPECT_EQ(releases.size(), 4u);
    for (const auto &[surface, count] : releases)
        EXPECT_EQ(count, 1) << surface;
}

TEST_F(WorldTest, BeginFrameClearsOrCopiesTheBackgroundThenSetsTheStates)
{
    const std::vector<std::string> states = {
        "SetRenderState(ZEnable, 1)",       "SetRenderState(ZFunc, 2)",
        "SetRenderState(Lighting, 0)",      "SetRenderState(Ambient, 16777215)",
        "SetRenderState(ShadeMode, 2)",     "SetRenderState(FogEnable, 0)",
        // The world's camera gives the view of the world's own empty 3D scene (not updated yet).
        "SetTransform(View, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1])",
        "SetTransform(Projection, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1])",
    };
    // Runs one BeginFrame and EndFrame pair on a cleared log and returns the calls made.
    auto frame = [&] {
        calls->Clear();
        world->BeginFrame();
        world->EndFrame();
        return calls->Calls();
    };

    world->SetBackgroundColor(0x00123456);
    // With a colour only, the frame clears with that colour, sets the fixed states, then ends and
    // presents.
    std::vector<std::string> expected = {"Clear(3, 0x00123456, 1, 0)", "BeginScene"};
    expected.insert(expected.end(), states.begin(), states.end());
    expected.insert(expected.end(), {"EndScene", "Present"});
    EXPECT_EQ(frame(), expected);

    world->SetBackgroundFile("red.bmp");
    // With an image, the frame first fetches the render target and copies the image into it. The
    // clear after that no longer uses the background colour, and its first argument drops from 3
    // to 2.
    std::vector<std::string> withImage = frame();
    ASSERT_GE(withImage.size(), 3u);
    EXPECT_EQ(withImage[0], "GetRenderTarget(0)");
    EXPECT_EQ(withImage[1].rfind("UpdateSurface(", 0), 0u) << withImage[1];
    EXPECT_EQ(withImage[2], "Clear(2, 0x00000000, 1, 0)");

    // White flash frames: a white clear and nothing else before the end of the frame.
    world->SetFlash();
    EXPECT_TRUE(world->IsFlashPhase());
    // A flash frame sets no states at all.
    EXPECT_EQ(frame(), (std::vector<std::string>{"Clear(3, 0x00FFFFFF, 1, 0)", "BeginScene", "EndScene", "Present"}));
    world->RemoveFlash();
    // Removing the flash brings back the image frame with the same number of calls.
    EXPECT_EQ(frame().size(), withImage.size());
}

TEST_F(WorldTest, LostDeviceAtPresentIsHandled)
{
    // Present reports a lost device and the following cooperative-level check says it can be
    // reset; EndFrame must then call Reset exactly once.
    calls->FailNext("Present", Result::DeviceLost);
    calls->FailNext("TestCooperativeLevel", Result::DeviceNotReset);
    calls->Clear();
    world->EndFrame();
    const auto resets = calls->CallsStartingWith("Reset(");
    EXPECT_EQ(resets.size(), 1u);
}

TEST_F(WorldTest, ResolvesPathsByModeAndKind)
{
    const std::string images = GetResourceDirs()->GetDirectory(kResImage);
    // With the third argument true, the directories in the name are dropped; with false, "sub\\"
    // stays under the images directory. Every result is upper-cased.
    EXPECT_EQ(world->ResolvePath("sub\\Pic.jpg", kResImage, true), UpperCasePath(images + "Pic.jpg"));
    EXPECT_EQ(world->ResolvePath("sub\\Pic.jpg", kResImage, false), UpperCasePath(images + "sub\\Pic.jpg"));
    EXPECT_EQ(world->ResolvePath("a.lws", kResScene, true), UpperCasePath(GetResourceDirs()->GetDirectory(kResScene) + "a.lws"));
    // An unknown kind such as 99 falls back to the base directory.
    EXPECT_EQ(world->ResolvePath("x.dat", 99, true), UpperCasePath(GetBaseDirectory() + "x.dat"));
    // In mode 2 the given directories are ignored, and a texture resolves in the images directory
    // like any image.
    EXPECT_EQ(world->ResolvePathWithFallback("objects\\box", "textures", "wood.bmp", kResTexture, true),
              UpperCasePath(images + "wood.bmp"));

    world->SetMode(3);
    // In mode 3 a full path stays where it is, with forward slashes turned into backslashes and
    // everything upper-cased.
    EXPECT_EQ(world->ResolvePath("c:/data/Pic.jpg", kResImage, true), "C:\\DATA\\PIC.JPG");
    const std::string dir = app.Dir().Path("images");
    // The first directory is used when the file exists there, and the fallback directory
    // otherwise.
    EXPECT_EQ(world->ResolvePathWithFallback(dir, "c:\\fallback", "red.bmp", kResTexture, true), UpperCasePath(dir + "\\red.bmp"));
    EXPECT_EQ(world->ResolvePathWithFallback(dir, "c:\\fallback", "none.bmp", kResTexture, true), "C:\\FALLBACK\\NONE.BMP");
}

TEST_F(WorldTest, WindowedWorldSharesTexturesFullScreenLoadsEachAnew)
{
    WriteBmp(app.Dir().Path("images/wall.bmp"), CImage(8, 8, 0xFF808080));
    ClearPathCache();
    CTexture *a = world->LoadTexture("wall.bmp", true);
    // A windowed world hands out the same texture for the same name, whatever its case.
    EXPECT_EQ(world->LoadTexture("WALL.BMP", true), a);

    world.reset();
    // Built with a size and depth, the world is the full-screen kind, whose loads give a new
    // texture each time.
    world = std::make_unique<CWorld>(window.get(), 800, 600, 16);
    ASSERT_TRUE(world->GetDevice()->IsCreated());
    world->SetMode(2);
    CTexture *b = world->LoadTexture("wall.bmp", true);
    CTexture *c = world->LoadTexture("wall.bmp", true);
    EXPECT_NE(b, c);
    calls->Clear();
    world.reset(); // both go with the world
    // Both textures are destroyed with the world, which shows in the log as two calls starting
    // with "tex#".
    EXPECT_EQ(calls->CallsStartingWith("tex#").size(), 2u);
}

TEST_F(WorldTest, TexturesHandedOutGoWithTheirLastHolderOnlyWhenLoadedAnew)
{
    WriteBmp(app.Dir().Path("images/wall.bmp"), CImage(8, 8, 0xFF808080));
    WriteBmp(app.Dir().Path("images/door.bmp"), CImage(4, 4, 0xFF404040));
    ClearPathCache();
    // Resolved names as the chain takes them, computed once with the fixture's world in mode 2.
    const CString names[] = {CString(world->ResolvePath("wall.bmp", kResTexture, true).c_str()),
                             CString(world->ResolvePath("door.bmp", kResTexture, true).c_str())};
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        world.reset();
        // Each round makes a new world on the same window, windowed first, then full screen.
        world = fullScreen ? std::make_unique<CWorld>(window.get(), 800, 600, 16) : std::make_unique<CWorld>(window.get());
        world->SetMode(2);
        CTexturesManager *manager = world->GetTexturesManager();
        {
            CTexturesChain chain(world.get(), names, 2);
            CTexture *wall = chain.GetTexture(0);
            // A material holds its own use; the loader lets go of the request's.
            CTexture *door = world->LoadTexture("door.bmp", true);
            auto material = std::make_unique<CMaterial>(world.get());
            material->SetColorTexture(door);
            material->SetBumpTexture(door);
            // After this release the door's uses come only from the material's slots and from the
            // chain.
            manager->Release(door);
            auto copy = material->Clone();
            material.reset();
            // The copy's two slots count separately. In a windowed world the chain's door is the
            // same texture, adding a third use; in a full-screen world the chain holds a separate
            // one.
            EXPECT_EQ(manager->GetUses(door), fullScreen ? 2 : 3) << "the copy's two slots, and the chain's";
            copy.reset();
            // The wall is held only by the chain.
            EXPECT_EQ(manager->GetUses(wall), 1);
            EXPECT_EQ(manager->FindByName(names[1].GetBuffer()) != nullptr, true) << "the chain still holds one";
        }
        // The chain went: loaded anew, its textures went too; shared, they wait for the next request.
        EXPECT_EQ(manager->GetCount(), fullScreen ? 0 : 2);
        calls->Clear();
        world.reset();
        // The two shared textures go with a windowed world; in a full-screen world none are left
        // to go.
        EXPECT_EQ(calls->CallsStartingWith("tex#").size(), fullScreen ? 0u : 2u);
    }
    // A windowed world in mode 2 is made again, leaving the fixture as SetUp left it for TearDown.
    world = std::make_unique<CWorld>(window.get());
    world->SetMode(2);
}

TEST_F(WorldTest, LoaderCreatesImagesFromTheImagesDirectory)
{
    // The loader drops "sub\\" and finds blue.bmp in the images directory.
    std::unique_ptr<CSurfaceImage> image(world->GetLoader()->CreateImage("sub\\blue.bmp"));
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->GetSurface(), nullptr);
    MessageCapture messages;
    std::unique_ptr<CSurfaceImage> missing(world->GetLoader()->CreateImage("none.bmp"));
    // A missing image yields a single message.
    EXPECT_EQ(messages.messages.size(), 1u);
}

TEST_F(WorldTest, OwnsCameraObserverAndAnEmpty3DScene)
{
    CCamera *camera = world->GetCamera();
    CCamera *observer = world->GetObserver();
    EXPECT_EQ(camera->GetName(), "QIM_CAMERA");
    EXPECT_EQ(camera->GetActive(), 1);
    // The world's camera is the active one and does not draw its own mesh; the observer is
    // inactive and does.
    EXPECT_EQ(camera->GetDrawsOwnMesh(), 0);
    EXPECT_EQ(observer->GetName(), "QIM_OBSERVER");
    EXPECT_EQ(observer->GetActive(), 0);
    EXPECT_EQ(observer->GetDrawsOwnMesh(), 1);
    ASSERT_NE(world->GetScene3D(), nullptr);
    EXPECT_EQ(world->GetScene3D()->GetObjectsCount(), 0);

    // The first scene set replaces (and destroys) the world's own; later ones stay their owners'.
    auto scene = std::make_unique<CScene>(world.get());
    world->SetScene3D(scene.get());
    EXPECT_EQ(world->GetScene3D(), scene.get());
    world->SetScene3D(nullptr);
    EXPECT_NE(scene->GetWorld(), nullptr); // still alive
}

TEST_F(WorldTest, UpdateAndBeginFrameUseTheScenesFirstCameraOrTheWorlds)
{
    world->GetCamera()->SetPosition(0, 0, -5);
    CScene scene(world.get());
    // A directional light is added and enabled, so the frame's pass contains a LightEnable call
    // whose place in the order can be checked.
    auto *light = new CLight(world.get(), LightType::Directional);
    scene.AddLight(light);
    scene.EnableLight(0);
    world->SetScene3D(&scene);

    // No camera in the scene: the world's camera gives the view.
    world->Update();
    // With the world's camera at z = -5, Update gives its view a depth of 5.
    EXPECT_FLOAT_EQ(world->GetCamera()->GetViewMatrix().m[3][2], 5.0f);
    calls->Clear();
    world->BeginFrame();
    const std::vector<std::string> &pass = calls->Calls();
    // Index of the first call that starts with the prefix, or -1 when none does.
    auto at = [&](const std::string &prefix) {
        for (size_t i = 0; i < pass.size(); ++i)
            if (pass[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    };
    // The view and projection first, then the scene's pass with its light.
    ASSERT_GE(at("SetTransform(View"), 0);
    // Projection follows View directly, and the light comes after both.
    EXPECT_EQ(at("SetTransform(Projection"), at("SetTransform(View") + 1);
    EXPECT_GT(at("LightEnable(0, 1)"), at("SetTransform(Projection"));
    EXPECT_FLOAT_EQ(ViewDepth(), 5.0f);
    world->EndFrame();

    // With a camera of its own the scene's first camera is updated and applied instead.
    auto *own = new CCamera(world.get());
    own->SetPosition(0, 0, -2);
    scene.AddCamera(own);
    // The world's camera moves to -9 but is not updated while the scene has a camera of its own.
    world->GetCamera()->SetPosition(0, 0, -9);
    world->Update();
    EXPECT_FLOAT_EQ(own->GetViewMatrix().m[3][2], 2.0f);
    EXPECT_FLOAT_EQ(world->GetCamera()->GetViewMatrix().m[3][2], 5.0f); // not updated this time
    world->BeginFrame();
    EXPECT_FLOAT_EQ(ViewDepth(), 2.0f);
    world->EndFrame();
    world->SetScene3D(nullptr);

    // Without a 3D scene the world's camera still gives the view.
    world->Update();
    world->BeginFrame();
    // With the scene removed, Update updates the world's camera again, and its move to -9 shows as
    // depth 9.
    EXPECT_FLOAT_EQ(ViewDepth(), 9.0f);
    world->EndFrame();
}

TEST_F(WorldTest, ObserverKeysSetTheObserversMotionInCameraModes)
{
    CCamera *observer = world->GetObserver();
    // A rotation of 1.5707964 about y turns the observer to face +x, so its forward motion lands
    // in x.
    observer->SetRotation(0, 1.5707964f, 0); // facing +x
    world->SetCameraMode(0);
    world->OnKeyDown('W');
    EXPECT_EQ(observer->GetVelocity(), CVector3()); // mode 0: the keys are the scene's

    world->SetCameraMode(1);
    world->OnKeyDown('W');
    // In mode 1, 'W' sets a forward velocity of 3 along the facing.
    EXPECT_NEAR(observer->GetVelocity().x, 3.0f, 1e-5f);
    EXPECT_NEAR(observer->GetVelocity().z, 0.0f, 1e-5f);
    world->OnKeyUp('W');
    EXPECT_EQ(observer->GetVelocity(), CVector3());
    world->OnKeyDown(0x66); // keypad 6
    // Keypad 6 sets an angular velocity of 1.5707964 about y; releasing it clears the velocity
    // again.
    EXPECT_EQ(observer->GetAngularVelocity(), CVector3(0, 1.5707964f, 0));
    world->OnKeyUp(0x66);
    EXPECT_EQ(observer->GetAngularVelocity(), CVector3());

    world->SetCameraMode(2);
    const float fov = observer->GetFieldOfView();
    world->OnKeyDown(0x60); // keypad 0 widens
    // Pressing keypad 0 adds 0.5 to the field of view, and the half-angle tangent is recomputed
    // from the new value.
    EXPECT_FLOAT_EQ(observer->GetFieldOfView(), fov + 0.5f);
    EXPECT_FLOAT_EQ(observer->GetHalfAngleTangent(), std::tan((fov + 0.5f) / 2));
    world->OnKeyUp(0x60);
    world->OnKeyDown(0x6E); // keypad . narrows
    // Keypad period takes the 0.5 off again.
    EXPECT_FLOAT_EQ(observer->GetFieldOfView(), fov);

    // In a camera mode the world moves the observer and takes the view from it.
    world->OnKeyUp('D');
    observer->SetRotation(0, 0, 0); // facing +z
    observer->SetPosition(0, 0, -4);
    world->FrameClockAt(1.0f);
    // Clock readings at 1.0 and 1.5 set a frame step of 0.5, which Update uses for the move
    // checked below.
    world->FrameClockAt(1.5f);
    world->OnKeyDown('W');
    world->Update();
    EXPECT_NEAR(observer->GetPosition().z, -2.5f, 1e-4f); // 3 units a second for half a second
    world->BeginFrame();
    // The view now comes from the observer: at z = -2.5 it gives a depth of 2.5.
    EXPECT_NEAR(ViewDepth(), 2.5f, 1e-4f);
    world->EndFrame();
    EXPECT_EQ(observer->GetDrawsOwnMesh(), 0); // the eye does not draw its own marker

    // Back in mode 0 the observer stays where it is and the world's camera gives the view again.
    world->OnKeyUp('W');
    world->SetCameraMode(0);
    world->GetCamera()->SetPosition(0, 0, -7);
    // In mode 0, 'W' no longer moves the observer, and the world's camera at -7 gives the view.
    world->OnKeyDown('W');
    world->Update();
    EXPECT_NEAR(observer->GetPosition().z, -2.5f, 1e-4f);
    world->BeginFrame();
    EXPECT_NEAR(ViewDepth(), 7.0f, 1e-4f);
    world->EndFrame();
}

TEST_F(WorldTest, ScriptedShapesLoadFrameSetsFromTheObjectsDirectory)
{
    std::filesystem::create_directories(app.Dir().Path("objects"));
    // A 1 by 1 by 1 red box saved as a frame set gives a real cube.frm in the objects directory.
    auto box = CreateBoxOfSize(world.get(), 1, 1, 1, 0xFFFF0000u);
    ASSERT_TRUE(SaveAnimFramesFile(*box, app.Dir().Path("objects/cube.frm")));
    ClearPathCache();
    CEntity entity("cube", "shape");
    entity.AddProperty("filename", CString("sub\\Cube.frm"));
    // Only the file name counts: "sub\\Cube.frm" finds objects/cube.frm, while the shape keeps the
    // name as written.
    std::unique_ptr<CShape> shape = ReadShape(world.get(), entity, world.get());
    ASSERT_TRUE(shape->HasMesh());
    EXPECT_EQ(shape->GetFileName(), "sub\\Cube.frm");


    // A file that is not there, or is neither kind of mesh file, is said so; the shape still gets
    // the object loader's empty mesh.
    std::ofstream(app.Dir().Path("objects/junk.frm")) << "neither an object nor a frame set";
    ClearPathCache();
    struct Case {
        const char *file;
        std::string message;
    };
    // Each expected message names the path as ResolvePath gives it for objects.
    const Case cases[] = {
        {"nosuch.lwo", "Can't load file: " + world->ResolvePath("nosuch.lwo", kResObject, true)},
        {"junk.frm", world->ResolvePath("junk.frm", kResObject, true) + " is not Lightwave object!"},
    };
    for (const Case &c : cases) {
        MessageCapture capture;
        CEntity entity("bad", "shape");
        entity.AddProperty("filename", CString(c.file));
        std::unique_ptr<CShape> bad = ReadShape(world.get(), entity, world.get());
        // Even after a failed load the shape has a mesh.
        EXPECT_TRUE(bad->HasMesh()) << c.file;
        EXPECT_EQ(capture.messages, std::vector<std::string>{c.message}) << c.file;
    }
}

TEST_F(WorldTest, ShadersComeFromTheShadersDirectoryForFactoriesAndScriptedShapes)
{
    std::filesystem::create_directories(app.Dir().Path("shaders"));
    std::ofstream(app.Dir().Path("shaders/pass.vsh"))
        << "vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 r0, v0, c0\nm4x4 r1, r0, c4\nm4x4 oPos, r1, c8\nmov oD0, v1\n";
    std::ofstream(app.Dir().Path("shaders/blue.psh")) << "ps_1_1\ndef c0, 0, 0, 1, 1\nmov r0, c0\n";
    std::ofstream(app.Dir().Path("shaders/bad.psh")) << "ps_1_1\nmov r0, q7\n";
    ClearPathCache();

    // The file name alone counts, in any case.
    std::unique_ptr<CVertexShader> vertex = world->LoadVertexShader("sub\\Pass.VSH");
    // The vertex shader resolves under kResShaderAlt and the pixel shader under kResShader, each
    // by its file name alone.
    EXPECT_EQ(vertex->GetPath(), world->ResolvePath("pass.vsh", kResShaderAlt, true));
    EXPECT_NE(vertex->GetDeviceShader(), nullptr);
    std::unique_ptr<CPixelShader> pixel = world->LoadPixelShader(std::string("blue.psh"));
    EXPECT_EQ(pixel->GetPath(), world->ResolvePath("blue.psh", kResShader, true));
    EXPECT_NE(pixel->GetDeviceShader(), nullptr);

    // A shape's every subset draws with the shaders; a file that fails is shown once.
    MessageCapture capture;
    CEntity entity("box", "shape");
    entity.AddProperty("primitive", CString("box"));
    entity.AddProperty("vertex_shader", CString("pass.vsh"));
    entity.AddProperty("pixel_shader", CString("bad.psh"));
    // The box primitive gets both shaders on each subset of its first frame.
    std::unique_ptr<CShape> shape = ReadShape(world.get(), entity, world.get());
    ASSERT_TRUE(shape->HasMesh());
    auto *frames = dynamic_cast<CAnimFrames *>(shape->GetMesh());
    ASSERT_NE(frames, nullptr);
    CMeshFrame *frame = frames->GetFrame(0);
    ASSERT_GT(frame->GetSubsetsCount(), 0);
    for (int i = 0; i < frame->GetSubsetsCount(); ++i) {
        const CMaterial *material = frame->GetSubset(i)->GetMaterial();
        ASSERT_NE(material->GetVertexShader(), nullptr);
        EXPECT_NE(material->GetVertexShader()->GetDeviceShader(), nullptr);
        ASSERT_NE(material->GetPixelShader(), nullptr);
        // bad.psh fails to build, so each subset holds a pixel shader object with no device
        // shader.
        EXPECT_EQ(material->GetPixelShader()->GetDeviceShader(), nullptr);
    }
    ASSERT_EQ(capture.messages.size(), 1u);
    // The single message starts with the shader's path and ":2: ", the line of bad.psh that holds
    // its mov.
    EXPECT_EQ(capture.messages[0].rfind(world->ResolvePath("bad.psh", kResShader, true) + ":2: ", 0), 0u)
        << capture.messages[0];
}

TEST(FullScreenWorld, ObserverCarriesAMarker)
{
    ScratchApplication app;
    auto window = MakeTestWindow(800, 600);
    ASSERT_TRUE(window);
    RecordingAdapter adapter = DefaultRecordingAdapter();
    // The adapter offers one mode, 800 by 600 at 75 in R5G6B5, which matches the full-screen
    // world's 16-bit request below.
    adapter.modes = {{800, 600, 75, Format::R5G6B5}};
    StartRecordingDisplay({adapter});
    {
        CWorld world(window.get(), 800, 600, 16);
        ASSERT_TRUE(world.GetObserver()->HasMesh());
        // A full-screen world's observer carries a mesh named "NULL", while a windowed world's
        // observer has none.
        EXPECT_EQ(world.GetObserver()->GetMesh()->GetName(), "NULL");
        CWorld windowed(window.get());
        EXPECT_FALSE(windowed.GetObserver()->HasMesh());
    }
    // Both worlds were destroyed at the end of the block, before Direct3D stops.
    StopDirect3D();
}
