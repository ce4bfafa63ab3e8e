/*
 * Covers how a presentation is found from a command-line argument, how episodes described only in
 * script files are created and registered, and how screenshot names are chosen. LocatePresentation
 * takes a directory or a .app path inside a scripts directory. It returns the presentation
 * directory and the description name, or an error text. CScriptedEpisodes creates the episodes a
 * description names that no code-built episode already provides, and removes them and their scenes
 * from the global registries when it is destroyed. Tests that change the working directory set it
 * back before they finish.
 */
#include "platform/files/qim_fs.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_episode.h"
#include "presentation/qim_presentation.h"
#include "presentation/qim_runtime.h"
#include "presentation/qim_scripted_episodes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

TEST(PresentationLocation, DirectoriesAndDescriptionFiles)
{
    TempDir dir;
    // The .app check ignores case, so show.APP counts as a description, while .epi files never do.
    WriteFile(dir.Path("one/scripts/show.APP"), "");
    WriteFile(dir.Path("one/scripts/show.epi"), "");
    WriteFile(dir.Path("two/scripts/a.app"), "");
    WriteFile(dir.Path("two/scripts/b.app"), "");
    WriteFile(dir.Path("none/scripts/x.epi"), "");
    WriteFile(dir.Path("loose/show.app"), "");
    struct Case {
        std::string argument;
        bool found;
        std::string directory, description, error;
    };
    // A directory argument is kept as given, trailing slash included. A .app path gives the
    // directory above scripts. Two .app files are ambiguous, and the error lists both names.
    const Case cases[] = {
        {dir.Path("one"), true, dir.Path("one"), "show.APP", ""},
        {dir.Path("one/"), true, dir.Path("one/"), "show.APP", ""},
        {dir.Path("one/scripts/show.APP"), true, dir.Path("one"), "show.APP", ""},
        {dir.Path("two/scripts/b.app"), true, dir.Path("two"), "b.app", ""},
        {dir.Path("two"), false, "", "", "several .app files (a.app, b.app)"},
        {dir.Path("none"), false, "", "", "no .app file"},
        {dir.Path("loose/show.app"), false, "", "", "not in the scripts directory"},
        {dir.Path("one/scripts/show.epi"), false, "", "", "not an application description"},
        {dir.Path("gone"), false, "", "", "not found"},
        {"", false, "", "", "no presentation"},
    };
    for (const Case &c : cases) {
        CPresentationLocation location;
        std::string error;
        EXPECT_EQ(LocatePresentation(c.argument, location, error), c.found) << c.argument;
        if (c.found) {
            EXPECT_EQ(location.directory, c.directory) << c.argument;
            EXPECT_EQ(location.description, c.description) << c.argument;
        } else {
            // The error only has to contain the expected fragment, not match it in full.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.argument << ": " << error;
        }
    }
    // A description in the working directory's own scripts directory.
    const std::string previous = qim::platform::GetCurrentDir();
    ASSERT_TRUE(qim::platform::SetCurrentDir(dir.Path("one/scripts")));
    CPresentationLocation location;
    std::string error;
    EXPECT_TRUE(LocatePresentation("show.APP", location, error)) << error;
    // From inside the scripts directory, the bare file name resolves to the parent directory "..".
    EXPECT_EQ(location.directory, "..");
    ASSERT_TRUE(qim::platform::SetCurrentDir(previous));
}

TEST(ScriptedEpisodes, MadeForNamesNoCodeMadeAndAttachedByTheDescription)
{
    ScratchApplication app;
    // An episode built in code and registered before the scripted episodes are created. It must
    // survive the holder's destruction.
    CEpisode coded("coded");
    // The description names two episodes. coded already exists, so only the one spelled Scripted
    // is created, and FindEpisode("scripted") still finds it. Scene names come back upper-cased,
    // as TWO shows.
    app.WriteScript("show.app", "application x\n{\n episodestart = scripted\n"
                                " episode coded\n {\n  import = coded.epi\n }\n"
                                " episode Scripted\n {\n  import = scripted.epi\n }\n}\n");
    app.WriteScript("scripted.epi", "episode scripted\n{\n scenestart = two\n scene one\n {\n  import = one.scn\n }\n"
                                    " scene two\n {\n  import = two.scn\n }\n}\n");
    {
        CScriptedEpisodes episodes;
        episodes.CreateMissing(app.Dir().Path("scripts/show.app"));
        EXPECT_EQ(episodes.GetCount(), 1);
        CEpisode *scripted = FindEpisode("scripted");
        ASSERT_NE(scripted, nullptr);
        EXPECT_NE(scripted, &coded);
        int width = 800, height = 600, format = 16;
        // Reading the description makes the episode named by episodestart current.
        ReadApplicationDescription("show.app", width, height, format);
        EXPECT_EQ(GetCurrentEpisode(), scripted);
        EXPECT_EQ(scripted->GetImport(), "scripted.epi");
        // Start enters the scene named by scenestart, which is two, not the first scene listed.
        scripted->Start();
        ASSERT_NE(GetCurrentScene(), nullptr);
        EXPECT_EQ(GetCurrentScene()->GetName(), "TWO");
        // A second pass makes nothing more, and a missing description nothing at all.
        episodes.CreateMissing(app.Dir().Path("scripts/show.app"));
        episodes.CreateMissing(app.Dir().Path("scripts/gone.app"));
        EXPECT_EQ(episodes.GetCount(), 1);
    }
    // The episodes and their scenes leave the registries with the holder.
    EXPECT_EQ(FindEpisode("scripted"), nullptr);
    EXPECT_EQ(FindScene("two"), nullptr);
    EXPECT_EQ(FindEpisode("coded"), &coded);
}

TEST(Screenshot, NextFreeNameInTheWorkingDirectory)
{
    TempDir dir;
    const std::string previous = qim::platform::GetCurrentDir();
    ASSERT_TRUE(qim::platform::SetCurrentDir(dir.Root()));
    EXPECT_EQ(NextScreenshotName(), "screenshot-001.png");
    WriteFile(dir.Path("screenshot-001.png"), "x");
    WriteFile(dir.Path("screenshot-003.png"), "x");
    // Numbers count up from 001 and the lowest free one is taken, so the gap at 002 is used before
    // anything past 003.
    EXPECT_EQ(NextScreenshotName(), "screenshot-002.png");
    WriteFile(dir.Path("screenshot-002.png"), "x");
    EXPECT_EQ(NextScreenshotName(), "screenshot-004.png");
    ASSERT_TRUE(qim::platform::SetCurrentDir(previous));
}
