// The 3D scenes of a page are built at first use, but a file of theirs that cannot be read is
// reported while the page starts, in the order of the page's entries.
#include "authoring/qim_lwo_shapes.h"
#include "authoring/qim_lwo_writer.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_scenes_manager.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The index of the first message naming `file`, or -1.
int MessageNaming(const std::vector<std::string> &messages, const std::string &file)
{
    for (size_t i = 0; i < messages.size(); ++i)
        if (Upper(messages[i]).find(Upper(file)) != std::string::npos)
            return int(i);
    return -1;
}

const char kLws[] = "LWSC\n1\n\nFirstFrame 1\nLastFrame 30\nFramesPerSecond 30\nLoadObject %s\n";

std::string LwsLoading(const std::string &object)
{
    std::string text = kLws;
    return text.replace(text.find("%s"), 2, object);
}

} // namespace

TEST(DeferredSceneFiles, UnreadableFilesAreReportedAtStartInTheOrderOfThePage)
{
    ScratchWorld scratch;
    scratch.Write("objects/box.lwo", WriteLwo2Mesh(MakeLwoBox(1, CString("Box"))));
    scratch.Write("objects/notlwo.lwo", "this is no LightWave object");
    scratch.Write("scenes/fine.lws", LwsLoading("box.lwo"));
    scratch.Write("scenes/lost.lws", LwsLoading("lostmesh.lwo"));
    scratch.Write("scenes/bad.lws", LwsLoading("notlwo.lwo"));
    scratch.Write("scenes/v9.lws", "LWSC\n9\n");
    scratch.WriteScript("page.scn",
                        "scene page\n{\n"
                        " scene3d Fine\n {\n  shape s\n  {\n   filename = box.lwo\n  }\n }\n"
                        " scene3d ShapeLost\n {\n  shape s\n  {\n   filename = lostshape.lwo\n  }\n }\n"
                        " scene3d FineImport\n {\n  import = fine.lws\n  import_type = LWS\n }\n"
                        " scene3d MeshLost\n {\n  import = lost.lws\n  import_type = LWS\n }\n"
                        " scene3d MeshBad\n {\n  import = bad.lws\n  import_type = LWS\n }\n"
                        " scene3d Version\n {\n  import = v9.lws\n  import_type = LWS\n }\n"
                        "}\n");
    CAppScene page{"page"};
    page.SetImport("page.scn");
    MessageCapture capture;
    page.Start();

    const int shape = MessageNaming(capture.messages, "lostshape.lwo");
    const int mesh = MessageNaming(capture.messages, "lostmesh.lwo");
    const int bad = MessageNaming(capture.messages, "notlwo.lwo");
    const int version = MessageNaming(capture.messages, "v9.lws");
    EXPECT_GE(shape, 0) << ::testing::PrintToString(capture.messages);
    EXPECT_GT(mesh, shape) << ::testing::PrintToString(capture.messages);
    EXPECT_GT(bad, mesh) << ::testing::PrintToString(capture.messages);
    EXPECT_GT(version, bad) << ::testing::PrintToString(capture.messages);

    // Scenes whose files all read stay unbuilt; the others were built to tell. The scene file of an
    // unknown version was read (and reported) at the start; it names no object to load later.
    CScenesManager &scenes = page.GetScenes3D();
    ASSERT_EQ(scenes.GetCount(), 6);
    const bool deferred[] = {true, false, true, false, false, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(scenes.GetAt(i)->HasDeferredContent(), deferred[i]) << i;

    // Showing the scenes later tells nothing new.
    const size_t told = capture.messages.size();
    for (int i = 0; i < 6; ++i)
        scenes.GetAt(i)->GetObjectsCount();
    EXPECT_EQ(capture.messages.size(), told) << ::testing::PrintToString(capture.messages);
    EXPECT_EQ(scenes.GetAt(0)->GetShapesCount(), 1);
    EXPECT_EQ(scenes.GetAt(2)->GetShapesCount(), 1);
    page.Finish();
}
