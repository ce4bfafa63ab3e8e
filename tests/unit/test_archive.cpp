// Archives mounted into the file layer: their files read through OpenFile under the directories
// they are seen as, in any case; the disk comes first and a later archive before an earlier one.
#include "platform/files/qim_archive.h"
#include "platform/files/qim_fs.h"
#include "test_support.h"
#include "zip_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace qim::platform;

namespace {

// Writes a stored zip and mounts it under two views: the archive root seen as dir/data, and its
// "textures" folder seen as dir/data/images.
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
    // The count is of files only; the folders implied by the paths do not add to it.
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
    // FileExists and ReadWholeFile see the same case-insensitive views as OpenFile.
    EXPECT_TRUE(FileExists(root + "/DATA/MAPS/ROOMS.BSP"));
    FileContents whole;
    ASSERT_TRUE(ReadWholeFile(root + "/data/images/base/wall.jpg", whole));
    EXPECT_EQ(std::string(whole.data.get(), whole.size), "picture");
    // Nothing is written into an archive.
    EXPECT_FALSE(OpenFile(root + "/data/readme.txt", "r+b"));
    // Unmounting removes the archive's views, and no mount remains afterwards.
    pak.reset();
    EXPECT_EQ(ReadThroughFileLayer(root + "/data/maps/rooms.bsp"), "<none>");
    EXPECT_FALSE(ArchivesMounted());
}

TEST(Archive, DiskComesFirstThenTheArchiveMountedLast)
{
    TempDir dir;
    WriteFile(dir.Path("data/a.txt"), "disk");
    // The disk copy of a.txt must win over pak0's. b.txt exists in both archives, in different
    // case.
    std::unique_ptr<ArchiveMount> pak0 = Mount(dir, "pak0.pk3", {{"a.txt", "pak0"}, {"b.txt", "pak0"}});
    std::unique_ptr<ArchiveMount> pak1 = Mount(dir, "pak1.pk3", {{"B.TXT", "pak1"}});
    ASSERT_TRUE(pak0 && pak1);
    EXPECT_EQ(ReadThroughFileLayer(dir.Path("data/a.txt")), "disk");
    EXPECT_EQ(ReadThroughFileLayer(dir.Path("data/b.txt")), "pak1");
    pak1.reset();
    // With pak1 gone, pak0's b.txt becomes visible again.
    EXPECT_EQ(ReadThroughFileLayer(dir.Path("data/b.txt")), "pak0");
}

TEST(Archive, OpenFileSeeksAndOutlivesItsMount)
{
    TempDir dir;
    std::unique_ptr<ArchiveMount> pak = Mount(dir, "pak0.pk3", {{"digits.txt", "0123456789"}});
    ASSERT_TRUE(pak);
    FilePtr file = OpenFile(dir.Path("data/digits.txt"), "rb");
    ASSERT_TRUE(file);
    // The open file keeps working after its mount is destroyed, with all ten bytes still ahead of
    // it.
    pak.reset();
    EXPECT_EQ(BytesLeft(file.get()), 10);
    // Ten bytes minus three puts the position at 7, so '7' is read and the position becomes 8.
    ASSERT_EQ(std::fseek(file.get(), -3, SEEK_END), 0);
    EXPECT_EQ(std::fgetc(file.get()), '7');
    // Seeking to 2 and reading two bytes yields "23" and leaves the position at 4. Seeking 3
    // further lands on 7.
    ASSERT_EQ(std::fseek(file.get(), 2, SEEK_SET), 0);
    char two[2];
    ASSERT_EQ(std::fread(two, 1, 2, file.get()), 2u);
    EXPECT_EQ(std::string(two, 2), "23");
    ASSERT_EQ(std::fseek(file.get(), 3, SEEK_CUR), 0);
    EXPECT_EQ(std::fgetc(file.get()), '7');
    // Seeks before the start or past the ten-byte end fail and leave the position at 8.
    EXPECT_NE(std::fseek(file.get(), 11, SEEK_SET), 0);
    EXPECT_NE(std::fseek(file.get(), -1, SEEK_SET), 0);
    EXPECT_EQ(std::ftell(file.get()), 8);
}

TEST(Archive, WhatIsNoArchiveIsRefused)
{
    TempDir dir;
    const std::string zip = MakeStoredZip({{"a.txt", "text"}});
    std::string pastEnd = zip;
    // The archive has no comment, so the byte three from the end is the top byte of the central
    // directory offset; 0x7F there points far past this small file.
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
    // A directory named like an archive is refused, and so is a path that does not exist.
    std::filesystem::create_directories(dir.Path("folder.pk3"));
    EXPECT_FALSE(MountArchive(dir.Path("folder.pk3"), {{dir.Path("data"), ""}}));
    EXPECT_FALSE(MountArchive(dir.Path("missing.pk3"), {{dir.Path("data"), ""}}));
    EXPECT_FALSE(ArchivesMounted());
}

// "level bytes, level bytes, ... bytes! " eight times over, as a compressor deflates it (fixed codes).
const std::string kLevelText = [] {
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "level bytes, level bytes, level bytes, level bytes, level bytes! ";
    return text;
}();
// The length is given explicitly so that the trailing zero byte is kept in the string.
const std::string kLevelPacked("\xcb\x49\x2d\x4b\xcd\x51\x48\xaa\x2c\x49\x2d\xd6\x51\xc8\x21\x99\xa3\x48\x86\x9e\x51\x03"
                               "\x06\xa1\x01\x00",
                               26);

std::string Whole(const std::string &path)
{
    FileContents bytes;
    return ReadWholeFile(path, bytes) ? std::string(bytes.data.get(), bytes.size) : "<none>";
}

TEST(Archive, WholeFilesComeInOneReadStoredOrDeflated)
{
    TempDir dir;
    // 200000 bytes need four stored deflate blocks of at most 65535 bytes each.
    std::string big(200000, '\0'); // more than one stored block
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    // Two entries come with no packed bytes, one with the fixed-code stream, and one with a
    // multi-block stored stream. The last field is left at 0 in every entry.
    WriteFile(dir.Path("pak0.pk3"), MakeZip({{"readme.txt", "hello", "", 0},
                                             {"maps/Rooms.bsp", kLevelText, kLevelPacked, 0},
                                             {"empty.txt", "", "", 0},
                                             {"textures/big.tga", big, DeflateStored(big), 0}}));
    std::unique_ptr<ArchiveMount> pak = MountArchive(dir.Path("pak0.pk3"), {{dir.Path("data"), ""}});
    ASSERT_TRUE(pak);
    struct Case {
        const char *name;
        std::string expected;
    } cases[] = {
        {"readme.txt", "hello"},
        {"MAPS/ROOMS.BSP", kLevelText},
        {"empty.txt", ""},
        {"textures/big.tga", big}, // the last entry, right before the central directory
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileContents bytes;
        // The direct read, the whole-file read, the stream read and FileExists must all agree on
        // each entry, whatever its case.
        ASSERT_TRUE(ReadArchivedFile(dir.Path("data/") + c.name, bytes));
        EXPECT_TRUE(std::string(bytes.data.get(), bytes.size) == c.expected);
        EXPECT_TRUE(Whole(dir.Path("data/") + c.name) == c.expected);
        EXPECT_TRUE(ReadThroughFileLayer(dir.Path("data/") + c.name) == c.expected);
        EXPECT_TRUE(FileExists(dir.Path("data/") + c.name));
    }
    FileContents none;
    EXPECT_FALSE(ReadArchivedFile(dir.Path("data/missing.txt"), none));
    EXPECT_FALSE(FileExists(dir.Path("data/missing.txt")));
    EXPECT_FALSE(FileExists(dir.Path("data/maps"))); // a folder is no file
}

// An entry that is not exactly what the directory says is not read in one piece: the file layer
// then gives what PhysicsFS reads, as it always did.
TEST(Archive, DamagedEntriesAreLeftToTheStream)
{
    // Changing the first byte makes the stream invalid from its first block.
    std::string garbage = kLevelPacked;
    garbage[0] = char(0xFF); // a block type that does not exist
    // Keeping the first ten bytes ends the stream partway through.
    std::string cut = kLevelPacked.substr(0, 10);
    struct Case {
        const char *name;
        // The archives are built lazily. Two of the lambdas capture garbage and cut by reference,
        // and those outlive the loop.
        std::function<std::string()> zip;
    } cases[] = {
        {"wrong CRC", [] { return MakeZip({{"a.bsp", kLevelText, kLevelPacked, 0x12345678u}}); }},
        {"garbage stream", [&] { return MakeZip({{"a.bsp", kLevelText, garbage, 0}}); }},
        {"stream cut short", [&] { return MakeZip({{"a.bsp", kLevelText, cut, 0}}); }},
        {"size claimed too large", [] { return MakeZip({{"a.bsp", kLevelText + "more", kLevelPacked, 0}}); }},
        {"local header damaged",
         [] {
             std::string zip = MakeZip({{"a.bsp", kLevelText, kLevelPacked, 0}});
             zip[0] = 'X';
             return zip;
         }},
        {"data past the directory",
         [] {
             std::string zip = MakeZip({{"a.bsp", kLevelText, kLevelPacked, 0}});
             // Bytes 26 and 27 of the local header hold the name length, here 0xFFF0 = 65520.
             zip[26] = char(0xF0); // the local name length runs the data into the directory and beyond
             zip[27] = char(0xFF);
             return zip;
         }},
        {"method other than deflate",
         [] {
             std::string zip = MakeZip({{"a.bsp", kLevelText, kLevelPacked, 0}});
             // The compression method sits at byte 8 of the local header and byte 10 of the
             // central header. Both are set to 12, so the headers agree and only the method is
             // unsupported.
             zip[8] = 12; // local header
             const size_t central = zip.find("PK\x01\x02");
             zip[central + 10] = 12;
             return zip;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, so the mounts of different cases never overlap.
        TempDir dir;
        WriteFile(dir.Path("pak0.pk3"), c.zip());
        std::unique_ptr<ArchiveMount> pak = MountArchive(dir.Path("pak0.pk3"), {{dir.Path("data"), ""}});
        ASSERT_TRUE(pak); // the archive's directory is whole: only the entry is damaged
        FileContents bytes;
        EXPECT_FALSE(ReadArchivedFile(dir.Path("data/a.bsp"), bytes));
        // Whatever the stream yields, the whole-file read must give the same result.
        EXPECT_EQ(Whole(dir.Path("data/a.bsp")), ReadThroughFileLayer(dir.Path("data/a.bsp")));
    }
}

// Names met twice (in any case) are PhysicsFS's to choose between: the stream's answer stands.
TEST(Archive, NamesMetTwiceAreLeftToTheStream)
{
    TempDir dir;
    WriteFile(dir.Path("pak0.pk3"), MakeZip({{"a.txt", "first", "", 0}, {"A.TXT", "second", "", 0}}));
    std::unique_ptr<ArchiveMount> pak = MountArchive(dir.Path("pak0.pk3"), {{dir.Path("data"), ""}});
    ASSERT_TRUE(pak);
    FileContents bytes;
    // The direct read refuses a name that appears twice, and the stream picks one of the two.
    EXPECT_FALSE(ReadArchivedFile(dir.Path("data/a.txt"), bytes));
    const std::string streamed = ReadThroughFileLayer(dir.Path("data/a.txt"));
    EXPECT_TRUE(streamed == "first" || streamed == "second") << streamed;
    EXPECT_EQ(Whole(dir.Path("data/a.txt")), streamed);
}

} // namespace

namespace {

// The archive harness's corpus holds what the zip writer makes; QIM_UPDATE_ARCHIVE_SEEDS=1 writes it anew.
TEST(Archive, FuzzSeedsAreTheWritersArchives)
{
    // The corpus lives beside the test data, under the fuzz directory.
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
        {"deflated.zip",
         MakeZip({{"maps/rooms.bsp", kLevelText, kLevelPacked, 0}, {"b.txt", "stored", "", 0},
                  {"c.txt", "abc", DeflateStored("abc"), 0}}),
         true},
        {"empty.zip", MakeStoredZip({}), false},
    };
    // The mere presence of the variable, with any value, triggers the rewrite.
    const bool update = std::getenv("QIM_UPDATE_ARCHIVE_SEEDS") != nullptr;
    TempDir dir;
    for (const auto &[name, bytes, mounts] : seeds) {
        SCOPED_TRACE(name);
        if (update)
            WriteFile(corpus + name, bytes);
        // The stored seed must match the writer's bytes exactly, so a change to the writer shows
        // up here until the seeds are rewritten.
        EXPECT_TRUE(ReadFile(corpus + name) == bytes);
        WriteFile(dir.Path(name), bytes);
        // The file count decides the outcome: only the empty zip must fail to mount.
        EXPECT_EQ(MountArchive(dir.Path(name), {{dir.Path("data"), ""}}) != nullptr, mounts);
    }
}

} // namespace
