#include "platform/files/qim_file_watch.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using qim::platform::CFileWatch;

namespace {

// The watch reads what the kernel queued; the calls below give it a moment of "now" each.
bool SettledAfter(CFileWatch &watch, uint32_t &now, std::string *changed = nullptr)
{
    // A change is only reported after the quiet time has passed since it came.
    if (watch.Poll(now, 100, changed))
        return true;
    now += 100;
    return watch.Poll(now, 100, changed);
}

} // namespace

TEST(FileWatch, ReportsChangesInFoldersOnceTheyAreQuiet)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.Path("images").c_str(), 0777), 0);
    WriteFile(dir.Path("images/first.jpg"), "old");
    CFileWatch watch;
    ASSERT_TRUE(watch.Start(dir.Root(), true));
    uint32_t now = 1000;
    EXPECT_FALSE(SettledAfter(watch, now)) << "nothing changed yet";

    WriteFile(dir.Path("images/first.jpg"), "new");
    EXPECT_FALSE(watch.Poll(now, 100)) << "reported before the quiet time";
    std::string changed;
    now += 100;
    EXPECT_TRUE(watch.Poll(now, 100, &changed));
    EXPECT_EQ(changed, dir.Path("images/first.jpg"));
    EXPECT_FALSE(SettledAfter(watch, now)) << "one change is reported once";

    // Files beside the folders (logs, settings, screenshots) are the program's own.
    WriteFile(dir.Path("Application_windowed.log"), "line");
    EXPECT_FALSE(SettledAfter(watch, now));
    // Editors' hidden swap files and backups are not the presentation's.
    WriteFile(dir.Path("images/.first.jpg.swp"), "x");
    WriteFile(dir.Path("images/first.jpg~"), "x");
    EXPECT_FALSE(SettledAfter(watch, now));
}

TEST(FileWatch, FollowsFoldersMadeAfterTheStart)
{
    TempDir dir;
    CFileWatch watch;
    ASSERT_TRUE(watch.Start(dir.Root(), true));
    uint32_t now = 0;
    ASSERT_EQ(mkdir(dir.Path("sounds").c_str(), 0777), 0);
    EXPECT_TRUE(SettledAfter(watch, now)) << "a new folder is a change";
    WriteFile(dir.Path("sounds/click.wav"), "RIFF");
    std::string changed;
    EXPECT_TRUE(SettledAfter(watch, now, &changed));
    EXPECT_EQ(changed, dir.Path("sounds/click.wav"));
}

TEST(FileWatch, AMissingDirectoryGivesNoWatch)
{
    TempDir dir;
    CFileWatch watch;
    EXPECT_FALSE(watch.Start(dir.Path("missing")));
    EXPECT_FALSE(watch.IsWatching());
    uint32_t now = 0;
    EXPECT_FALSE(SettledAfter(watch, now));
}
