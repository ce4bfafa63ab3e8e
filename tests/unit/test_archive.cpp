// Archives mounted into the file layer: their files read through OpenFile under the directories
// they are seen as, in any case; the disk comes first and a later archive before an earlier one.
#include "platform/qim_archive.h"
#include "platform/qim_fs.h"
#include "test_support.h"
#include "zip_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace qim::platform;

namespace {

std::unique_ptr<ArchiveMount> Mount(const TempDir &dir, const std::string &name,
                                    const std::vector<std::pair<std::string, std::string>> &files)
{
    WriteFile(dir.Path(name), MakeStoredZip(files));
    return MountArchive(dir.Path(name), {{dir.Path("data"), ""}, {dir.Path("data/images"), "textures"}});
}

TEST(Archive, FilesReadThroughTheirViewsInAnyCase)
{
    TempDir dir;
    std::unique_ptr<ArchiveMount> pak = Mount(dir, "pak0.pk3",
                                              {{"maps/Rooms.bsp", "level"},
                                               {"textures/base/Wall.jpg", "picture"},
                                               {"readme.txt", "hello"}});
    ASSERT_TRUE(pak);
    EXPECT_EQ(pak->GetFilesCount(), 3);
    const std::string root = dir.Root();
    struct Case {
        std::string path;
        const char *expected;
    } cases[] = {
        {root + "\\DATA\\MAPS\\ROOMS.BSP", "level"},
        {root + "/data/maps/rooms.bsp", "level"},
        {root + "/DATA/IMAGES/BASE/WALL.JPG", "picture"},    // "textures" seen as the images directory
        {root + "/data/textures/base/wall.jpg", "picture"},  // and still in its own place
        {root + "/data/./maps/../README.TXT", "hello"},
        {root + "/data/maps", "<none>"},                     // a folder is no file
        {root + "/data/images/readme.txt", "<none>"},        // outside the "textures" folder
        {root + "/other/maps/rooms.bsp", "<none>"},          // outside every view
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadThroughFileLayer(c.path), c.expected) << c.path;
    EXPECT_TRUE(FileExists(root + "/DATA/MAPS/ROOMS.BSP"));
    FileContents whole;
    ASSERT_TRUE(ReadWholeFile(root + "/data/images/base/wall.jpg", whole));
    EXPECT_EQ(std::string(whole.data.get(), whole.size), "picture");
    // Nothing is written into an archive.
    EXPECT_FALSE(OpenFile(root + "/data/readme.txt", "r+b"));
    pak.reset();
    EXPECT_EQ(ReadThroughFileLayer(root + "/data/maps/rooms.bsp"), "<none>");
    EXPECT_FALSE(ArchivesMounted());
}

TEST(Archive, DiskComesFirstThenTheArchiveMountedLast)
{
    TempDir dir;
    WriteFile(dir.Path("data/a.txt"), "disk");
    std::unique_ptr<ArchiveMount> pak0 = Mount(dir, "pak0.pk3", {{"a.txt", "pak0"}, {"b.txt", "pak0"}});
    std::unique_ptr<ArchiveMount> pak1 = Mount(dir, "pak1.pk3", {{"B.TXT", "pak1"}});
    ASSERT_TRUE(pak0 && pak1);
    EXPECT_EQ(ReadThroughFileLayer(dir.Path("data/a.txt")), "disk");
    EXPECT_EQ(ReadThroughFileLayer(dir.Path("data/b.txt")), "pak1");
    pak1.reset();
    EXPECT_EQ(ReadThroughFileLayer(dir.Path("data/b.txt")), "pak0");
}

TEST(Archive, OpenFileSeeksAndOutlivesItsMount)
{
    TempDir dir;
    std::unique_ptr<ArchiveMount> pak = Mount(dir, "pak0.pk3", {{"digits.txt", "0123456789"}});
    ASSERT_TRUE(pak);
    FilePtr file = OpenFile(dir.Path("data/digits.txt"), "rb");
    ASSERT_TRUE(file);
    pak.reset();
    EXPECT_EQ(BytesLeft(file.get()), 10);
    ASSERT_EQ(std::fseek(file.get(), -3, SEEK_END), 0);
    EXPECT_EQ(std::fgetc(file.get()), '7');
    ASSERT_EQ(std::fseek(file.get(), 2, SEEK_SET), 0);
    char two[2];
    ASSERT_EQ(std::fread(two, 1, 2, file.get()), 2u);
    EXPECT_EQ(std::string(two, 2), "23");
    ASSERT_EQ(std::fseek(file.get(), 3, SEEK_CUR), 0);
    EXPECT_EQ(std::fgetc(file.get()), '7');
    EXPECT_NE(std::fseek(file.get(), 11, SEEK_SET), 0);
    EXPECT_NE(std::fseek(file.get(), -1, SEEK_SET), 0);
    EXPECT_EQ(std::ftell(file.get()), 8);
}

TEST(Archive, WhatIsNoArchiveIsRefused)
{
    TempDir dir;
    const std::string zip = MakeStoredZip({{"a.txt", "text"}});
    std::string pastEnd = zip;
    pastEnd[pastEnd.size() - 3] = char(0x7F); // the central directory's offset lies past the end
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"text.pk3", "not an archive at all"},
        {"empty.pk3", ""},
        {"cut.pk3", zip.substr(0, zip.size() / 2)},
        {"past_end.pk3", pastEnd},
    };
    for (const Case &c : cases) {
        WriteFile(dir.Path(c.name), c.bytes);
        EXPECT_FALSE(MountArchive(dir.Path(c.name), {{dir.Path("data"), ""}})) << c.name;
    }
    std::filesystem::create_directories(dir.Path("folder.pk3"));
    EXPECT_FALSE(MountArchive(dir.Path("folder.pk3"), {{dir.Path("data"), ""}}));
    EXPECT_FALSE(MountArchive(dir.Path("missing.pk3"), {{dir.Path("data"), ""}}));
    EXPECT_FALSE(ArchivesMounted());
}

} // namespace

namespace {

// The archive harness's corpus holds what the zip writer makes; QIM_UPDATE_ARCHIVE_SEEDS=1 writes it anew.
TEST(Archive, FuzzSeedsAreTheWritersArchives)
{
    const std::string corpus = std::string(QIM_TEST_DATA) + "/../fuzz/corpus/archive/";
    struct Seed {
        const char *name;
        std::string bytes;
        bool mounts; // PhysicsFS takes no archive without files
    } seeds[] = {
        {"level.pk3", MakeStoredZip({{"maps/rooms.bsp", "IBSP"},
                                     {"textures/rooms/wall.jpg", std::string(64, 'x')},
                                     {"textures/rooms/Floor.TGA", std::string(16, '\0')},
                                     {"scripts/rooms.shader", "textures/rooms/wall\n{\n}\n"}}),
         true},
        {"one.zip", MakeStoredZip({{"a.txt", "hello"}}), true},
        {"empty.zip", MakeStoredZip({}), false},
    };
    const bool update = std::getenv("QIM_UPDATE_ARCHIVE_SEEDS") != nullptr;
    TempDir dir;
    for (const auto &[name, bytes, mounts] : seeds) {
        SCOPED_TRACE(name);
        if (update)
            WriteFile(corpus + name, bytes);
        EXPECT_TRUE(ReadFile(corpus + name) == bytes);
        WriteFile(dir.Path(name), bytes);
        EXPECT_EQ(MountArchive(dir.Path(name), {{dir.Path("data"), ""}}) != nullptr, mounts);
    }
}

} // namespace
