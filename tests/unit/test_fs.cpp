/*
 * Checks that the file layer resolves backslash paths in any letter case against a mixed-case
 * tree, when reading, testing for existence, writing and appending. It also checks that missing
 * files and directories give no file, that files made behind its back are still found, and that
 * relative names follow the working directory. ReadTextLine and ReadWholeFile are checked on line
 * endings, empty, large and binary files, and a pipe. SetMtime pins directory timestamps so that
 * lookups cannot tell listings apart by time. CwdGuard restores the working directory after the
 * test changes it.
 */
#include "platform/files/qim_fs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Gives a directory a fixed modification time, as a coarse clock or an unpacked archive would.
void SetMtime(const std::string &path, time_t seconds)
{
    // utimensat takes the access time first and the modification time second; both are set to the
    // same whole second.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Restores the working directory when a test changed it.
class CwdGuard {
public:
    // The directory is saved on construction and restored by the destructor, so it is put back
    // even when an ASSERT ends the test early.
    CwdGuard() : saved_(qim::platform::GetCurrentDir()) {}
    ~CwdGuard() { qim::platform::SetCurrentDir(saved_); }

private:
    std::string saved_;
};

} // namespace

TEST(Fs, UpperCasedBackslashPathFindsMixedCaseTree)
{
    TempDir dir;
    WriteFile(dir.Path("Data/Images/Pic.bmp"), "BM");
    WriteFile(dir.Path("Data/scripts/intro.Txt"), "scene");
    // Each path component matches regardless of case; the read and ResolveFsPath both reach the
    // spelling on disk, Data/Images/Pic.bmp.
    EXPECT_EQ(ReadThroughFileLayer(dir.Root() + "\\DATA\\IMAGES\\PIC.BMP"), "BM");
    EXPECT_EQ(ReadThroughFileLayer(dir.Root() + "\\data\\SCRIPTS\\Intro.txt"), "scene");
    EXPECT_EQ(qim::platform::ResolveFsPath(dir.Root() + "\\DATA\\IMAGES\\PIC.BMP"), dir.Path("Data/Images/Pic.bmp"));
    EXPECT_TRUE(qim::platform::FileExists(dir.Root() + "\\DATA\\images\\pic.BMP"));
}

TEST(Fs, MissingFile)
{
    TempDir dir;
    WriteFile(dir.Path("Data/a.txt"), "a");
    // Data exists but holds no B.TXT, so no file is opened.
    EXPECT_EQ(qim::platform::OpenFile(dir.Root() + "\\DATA\\B.TXT", "r"), nullptr);
    EXPECT_FALSE(qim::platform::FileExists(dir.Root() + "\\DATA\\B.TXT"));
    EXPECT_FALSE(qim::platform::FileExists(dir.Root() + "\\NOPE\\A.TXT"));
    // The directories that exist are resolved; the rest is kept as written.
    EXPECT_EQ(qim::platform::ResolveFsPath(dir.Root() + "\\DATA\\NEW\\B.TXT"), dir.Path("Data/NEW/B.TXT"));
}

TEST(Fs, DirectoriesAreNotFiles)
{
    TempDir dir;
    WriteFile(dir.Path("Images/a.bmp"), "a");
    // Naming a directory as a file, with or without a trailing separator, neither opens it nor
    // counts as an existing file.
    EXPECT_EQ(qim::platform::OpenFile(dir.Root() + "\\IMAGES", "r"), nullptr);
    EXPECT_EQ(qim::platform::OpenFile(dir.Path("Images/"), "rb"), nullptr);
    EXPECT_FALSE(qim::platform::FileExists(dir.Root() + "\\images\\"));
}

TEST(Fs, WritingIntoMixedCaseDirectoryKeepsTheNewName)
{
    TempDir dir;
    WriteFile(dir.Path("Data/Out/keep.txt"), "k");
    {
        // The existing Data/Out is found in any case, while the new file keeps the case written,
        // New.Log.
        qim::platform::FilePtr file = qim::platform::OpenFile(dir.Root() + "\\DATA\\OUT\\New.Log", "wt");
        ASSERT_NE(file, nullptr);
        std::fputs("line\n", file.get());
    }
    EXPECT_EQ(ReadFile(dir.Path("Data/Out/New.Log")), "line\n");
    EXPECT_EQ(ReadThroughFileLayer(dir.Root() + "\\data\\out\\NEW.LOG"), "line\n");
    // Appending finds the file under any case instead of creating a second one.
    {
        qim::platform::FilePtr file = qim::platform::OpenFile(dir.Root() + "\\DATA\\OUT\\NEW.LOG", "a");
        ASSERT_NE(file, nullptr);
        std::fputs("more\n", file.get());
    }
    EXPECT_EQ(ReadFile(dir.Path("Data/Out/New.Log")), "line\nmore\n");
    EXPECT_FALSE(qim::platform::FileExists(dir.Path("Data/Out/NEW.LOG.missing")));
}

TEST(Fs, FilesCreatedBehindTheCacheAreFound)
{
    TempDir dir;
    WriteFile(dir.Path("Data/old.txt"), "o");
    // The mtime is pinned before the listing and again after Fresh.txt appears, so the directory
    // looks unchanged; the second lookup must still find the new file.
    SetMtime(dir.Path("Data"), 1000000000);
    EXPECT_EQ(ReadThroughFileLayer(dir.Root() + "\\DATA\\OLD.TXT"), "o"); // lists Data
    WriteFile(dir.Path("Data/Fresh.txt"), "f");               // not through OpenFile
    SetMtime(dir.Path("Data"), 1000000000);                   // same tick as the listing
    EXPECT_EQ(ReadThroughFileLayer(dir.Root() + "\\DATA\\FRESH.TXT"), "f");
}

TEST(Fs, RelativeLookupsFollowTheWorkingDirectory)
{
    TempDir dir;
    CwdGuard guard;
    WriteFile(dir.Path("one/File.txt"), "1");
    WriteFile(dir.Path("two/fILE.txt"), "2");
    // Each directory holds a file matching FILE.TXT and both have the same mtime, so only the
    // working directory can decide which file is read.
    SetMtime(dir.Path("one"), 1000000000);
    SetMtime(dir.Path("two"), 1000000000);
    ASSERT_TRUE(qim::platform::SetCurrentDir(dir.Path("one")));
    EXPECT_EQ(ReadThroughFileLayer("FILE.TXT"), "1");
    ASSERT_TRUE(qim::platform::SetCurrentDir(dir.Path("two")));
    EXPECT_EQ(ReadThroughFileLayer("FILE.TXT"), "2");
}

TEST(Fs, TextLinesDropCarriageReturnBeforeLineFeed)
{
    TempDir dir;
    // The length 11 is given explicitly. CR LF and LF both end a line and drop the CR; the lone
    // CRs in "c\rd\r" stay, and the last line is returned without a line feed.
    WriteFile(dir.Path("t.txt"), std::string("a\r\nb\n\r\nc\rd\r", 11));
    qim::platform::FilePtr file = qim::platform::OpenFile(dir.Path("t.txt"), "r");
    ASSERT_NE(file, nullptr);
    std::vector<std::string> lines;
    std::string line;
    while (qim::platform::ReadTextLine(file.get(), line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c\rd\r"}));
}

TEST(Fs, WholeFilesReadAsTheyAre)
{
    TempDir dir;
    // The 200000 bytes follow i * 7 + i / 251 and include zero bytes, so a read that stops at a
    // NUL or misplaces a block shows up.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {{"empty.bin", ""}, {"Small.TXT", "one\r\ntwo"}, {"big.bin", big}};
    for (const auto &c : cases) {
        WriteFile(dir.Path(c.name), c.bytes);
        qim::platform::FileContents read;
        // Upper-cased, as the engine's scripts name files.
        std::string upper = c.name;
        for (char &ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        // Only the file name is upper-cased and a forward slash is used, so the lookup must match
        // the name in any case.
        ASSERT_TRUE(qim::platform::ReadWholeFile(dir.Root() + "/" + upper, read)) << c.name;
        // The empty file must also succeed, with size 0.
        ASSERT_EQ(read.size, c.bytes.size()) << c.name;
        EXPECT_EQ(std::string(read.data.get(), read.size), c.bytes) << c.name;
    }
    qim::platform::FileContents none;
    EXPECT_FALSE(qim::platform::ReadWholeFile(dir.Path("missing.bin"), none));
    // A pipe has no size to take first.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "piped", 5), 5);
    ::close(fds[1]);
    qim::platform::FileContents piped;
    // The /proc/self/fd path opens the pipe's read end; the write end is already closed, so
    // reading ends after the 5 bytes.
    ASSERT_TRUE(qim::platform::ReadWholeFile("/proc/self/fd/" + std::to_string(fds[0]), piped));
    EXPECT_EQ(std::string(piped.data.get(), piped.size), "piped");
    ::close(fds[0]);
}
