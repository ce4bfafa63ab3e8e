/*
 * Tests how an application description and an episode file fill the shared application state:
 * window size and format, application name, episode imports, the starting episode, the music
 * entry, and the scenes an episode creates when it starts. Each test first builds a
 * ScratchApplication, writes script files through it, and then checks globals such as
 * GetCurrentEpisode, GetCurrentScene and GetApplication().scenes. Episodes are found by name after
 * construction and no longer after destruction, so scope blocks decide what those globals see.
 */
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"
#include "presentation/qim_episode.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These starting values stand for what a description leaves unset: the reader only overwrites
// fields it finds, as height 600 and format 16 surviving in the defaults test show.
struct Description {
    int width = 800, height = 600, format = 16;
};

// Gathers the three outputs of ReadApplicationDescription into one value, each starting from the
// defaults above.
Description Read(const char *file)
{
    Description d;
    ReadApplicationDescription(file, d.width, d.height, d.format);
    return d;
}

} // namespace

TEST(ApplicationDescription, ReadsEverythingItNames)
{
    ScratchApplication app;
    // Episode names match without regard to case: episodestart = SECOND selects the episode
    // constructed as "Second".
    CEpisode first("first"), second("Second");
    app.WriteScript("show.app", "application x\n{\n name = MyShow\n width = 1024\n height = 768\n format = 32\n"
                                " episodestart = SECOND\n"
                                " episode first\n {\n  import = first.epi\n }\n"
                                " episode second\n {\n  import = second.epi\n }\n"
                                " episode ghost\n {\n  import = ghost.epi\n }\n"
                                " music m1\n {\n  filename = theme.wav\n  type = wav\n }\n"
                                " music m2\n {\n  filename = other.wav\n  type = WAV\n }\n}\n");
    // Before any file is read, the first episode constructed is the current one.
    EXPECT_EQ(GetCurrentEpisode(), &first);
    // The name is given in upper case while the script was written in lower case, so file lookup
    // ignores case.
    Description d = Read("SHOW.APP");
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);
    EXPECT_EQ(d.format, 32);
    EXPECT_EQ(GetApplicationName(), "MyShow");
    EXPECT_EQ(first.GetImport(), "first.epi");
    EXPECT_EQ(second.GetImport(), "second.epi");
    EXPECT_EQ(GetCurrentEpisode(), &second);
    // Only the first music counts.
    EXPECT_EQ(GetApplication().musicFile, "theme.wav");
    EXPECT_EQ(GetApplication().musicType, "wav");
}

TEST(ApplicationDescription, DefaultsStayForWhatIsMissing)
{
    ScratchApplication app;
    CEpisode episode("only");
    app.WriteScript("a.app", "application x\n{\n width = 640\n episodestart = nosuch\n episode only\n {\n }\n}\n");
    // A leftover name is planted to show that reading a description sets the name back to
    // "Application" when the file gives none.
    GetApplication().applicationName = "Leftover";
    Description d = Read("a.app");
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 600);
    EXPECT_EQ(d.format, 16);
    EXPECT_EQ(GetApplicationName(), "Application");
    EXPECT_EQ(GetCurrentEpisode(), &episode); // unknown episodestart keeps the current one
    EXPECT_TRUE(episode.GetImport().IsEmpty());
    EXPECT_TRUE(GetApplication().musicFile.IsEmpty());
}

TEST(ApplicationDescription, MissingFileOrEntityReadsNothing)
{
    ScratchApplication app;
    {
        // The capture scope closes before the second read, so only the missing file's message is
        // counted.
        MessageCapture log;
        Description d = Read("missing.app");
        EXPECT_EQ(d.width, 800);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find("missing.app"), std::string::npos) << log.messages[0];
    }
    // The root entity is an episode rather than an application, so its width and name are ignored
    // and the defaults remain.
    app.WriteScript("b.app", "episode x\n{\n name = Wrong\n width = 10\n}\n");
    Description d = Read("b.app");
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(GetApplicationName(), "Application");
}

TEST(Episode, FileCreatesOrFindsScenesAndChoosesTheStart)
{
    ScratchApplication app;
    CEpisode episode("demo");
    CAppScene code("Demo");
    // "demo" matches the code scene "Demo", and "menu" and "MENU" name one scene whose import
    // comes from the later entry, menu2.scn.
    app.WriteScript("demo.epi", "episode demo\n{\n scenestart = Menu\n"
                                " scene demo\n {\n  import = demo.scn\n }\n"
                                " scene menu\n {\n  import = menu1.scn\n }\n"
                                " scene credits\n {\n  import = credits.scn\n }\n"
                                " scene MENU\n {\n  import = menu2.scn\n }\n"
                                " scene bare\n {\n }\n}\n");
    episode.SetImport("demo.epi");
    // The scene built in code is current before Start; scenestart = Menu then moves it to the menu
    // scene.
    EXPECT_EQ(GetCurrentScene(), &code);
    episode.Start();
    // The scene written in code is found, not duplicated; a repeated name gives one scene.
    EXPECT_EQ(episode.GetCreatedScenesCount(), 3);
    EXPECT_EQ(code.GetImport(), "demo.scn");
    CAppScene *menu = FindScene("menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetImport(), "menu2.scn");
    EXPECT_EQ(menu->GetOwner(), &episode);
    EXPECT_EQ(GetCurrentScene(), menu);
    // Created scenes follow the code scene in the order first met in the file, and their names are
    // stored in upper case, as CREDITS shows.
    ASSERT_EQ(GetApplication().scenes.size(), 4u);
    EXPECT_EQ(GetApplication().scenes[1]->GetName(), "MENU");
    EXPECT_EQ(GetApplication().scenes[2]->GetName(), "CREDITS");
    // A child without a file keeps the import empty rather than an error text.
    CAppScene *bare = FindScene("BARE");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->GetImport().IsEmpty());
}

TEST(Episode, WithoutImportStartReadsNothingAndDestructionUnregisters)
{
    ScratchApplication app;
    {
        CEpisode episode("e");
        MessageCapture log;
        episode.Start();
        // With no import set, Start reads no file and logs nothing, yet still makes this episode
        // current.
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(GetCurrentEpisode(), &episode);
        EXPECT_EQ(FindEpisode("E"), &episode);
    }
    // Leaving the scope destroyed the episode, which removes it from lookup and clears the current
    // episode.
    EXPECT_EQ(FindEpisode("E"), nullptr);
    EXPECT_EQ(GetCurrentEpisode(), nullptr);
}

TEST(Episode, DestroyingTheEpisodeDestroysItsScenes)
{
    ScratchApplication app;
    app.WriteScript("e.epi", "episode e\n{\n scenestart = two\n scene one\n {\n  import = one.scn\n }\n scene two\n {\n  import = two.scn\n }\n}\n");
    {
        CEpisode episode("e");
        episode.SetImport("e.epi");
        episode.Start();
        EXPECT_EQ(GetApplication().scenes.size(), 2u);
        // A pending request is made so the checks after the scope show it is cleared along with
        // the scenes.
        RequestScene("one");
        EXPECT_NE(GetPendingScene(), nullptr);
    }
    EXPECT_TRUE(GetApplication().scenes.empty());
    EXPECT_EQ(GetCurrentScene(), nullptr);
    EXPECT_EQ(GetPendingScene(), nullptr);
}
