/*
 * Tests CResourceDirs. A root directory gets a subfolder for each numeric kind, and unknown kinds
 * map to the root itself. Roots are normalized to backslashes with a trailing separator, the
 * sub-name is appended when one is given, and an empty root gives relative paths. Resolve builds
 * an upper-cased path inside a kind's folder.
 */
#include "foundation/qim_resourcedirs.h"

#include <gtest/gtest.h>

TEST(ResourceDirs, DirectoryOfEveryKind)
{
    // The trailing backslash is added to the root, so every directory is "C:\DEMO\" plus the
    // kind's folder.
    const CResourceDirs dirs("C:\\DEMO");
    const std::pair<int, const char *> kinds[] = {
        {6, "images\\"},  {18, "images\\"}, {7, "maps\\"},     {8, "objects\\"}, {15, "objects\\"},
        {10, "music\\"},  {12, "shaders\\"}, {19, "shaders\\"}, {13, "scenes\\"}, {14, "scripts\\"},
        {16, "sprites\\"}, {17, "sounds\\"}, {0, ""},           {9, ""},          {20, "fonts\\"},
        {21, "videos\\"}, {22, ""},         {-1, ""},
    };
    for (auto [kind, name] : kinds)
        EXPECT_EQ(dirs.GetDirectory(kind), std::string("C:\\DEMO\\") + name) << kind;
    EXPECT_EQ(dirs.GetBackgroundsDir().GetFullPath(), "C:\\DEMO\\backgrounds\\");
    EXPECT_EQ(dirs.GetMotionsDir().GetFullPath(), "C:\\DEMO\\motions\\");
    EXPECT_EQ(dirs.GetRootDir().GetFullPath(), "C:\\DEMO\\");
    EXPECT_EQ(dirs.GetSpritesDir().GetFoldersCount(), 3);
}

TEST(ResourceDirs, RootFromBaseAndSub)
{
    const std::pair<CResourceDirs, const char *> cases[] = {
        {CResourceDirs("C:\\DEMO\\"), "C:\\DEMO\\"},
        {CResourceDirs("C:\\DEMO", "pack"), "C:\\DEMO\\pack\\"},
        {CResourceDirs("C:\\DEMO\\", ""), "C:\\DEMO\\"},
        {CResourceDirs("/home/u/demo/"), "\\home\\u\\demo\\"}, // a Linux working directory
        {CResourceDirs(""), ""},                               // relative directories
    };
    for (const auto &[dirs, root] : cases) {
        EXPECT_EQ(dirs.GetRootDir().GetFullPath(), root);
        EXPECT_EQ(dirs.GetDirectory(17), std::string(root) + "sounds\\");
    }
}

TEST(ResourceDirs, ResolvesNamesUpperCased)
{
    const CResourceDirs dirs("C:\\DEMO\\");
    // With true, the name's own folders are dropped and only the file name is placed in the kind's
    // folder. With false, "sub" is kept. Kind 99 has no folder, so the result lands in the root.
    EXPECT_EQ(dirs.Resolve("sub\\Hero.SPR", 16, true), "C:\\DEMO\\SPRITES\\HERO.SPR");
    EXPECT_EQ(dirs.Resolve("sub\\Pic.jpg", 6, false), "C:\\DEMO\\IMAGES\\SUB\\PIC.JPG");
    EXPECT_EQ(dirs.Resolve("a.txt", 99, true), "C:\\DEMO\\A.TXT");
    // toupper of the C locale: Windows-1250 letters are left alone.
    EXPECT_EQ(UpperCasePath("\xb1x.bmp"), "\xb1X.BMP");
}
