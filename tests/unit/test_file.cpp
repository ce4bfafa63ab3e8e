/*
 * Tests the length-prefixed string format written and read through a CStdFile, the failure paths
 * of CStdFile itself, and the file helpers FileExists and CopyFile, which resolve paths without
 * regard to case or separator. Every file lives in a TempDir, and raw bytes are compared through
 * ReadFile and WriteFile so the layout on disk is checked exactly.
 */
#include "foundation/qim_file.h"
#include "foundation/qim_stdfile.h"
#include "platform/system/qim_message_sink.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FileString, WritesLengthThenCharacters)
{
    TempDir dir;
    const std::string path = dir.Path("s.bin");
    {
        CStdFile file;
        ASSERT_TRUE(file.Open(path.c_str(), "wb"));
        EXPECT_TRUE(WriteFileString(file, "abc"));
        EXPECT_TRUE(WriteFileString(file, ""));
        EXPECT_TRUE(WriteFileString(file, CString("\xff")));
    }
    // Each string is a four-byte little-endian length followed by its bytes with no terminator: 3
    // then "abc", 0, then 1 and 0xff, 16 bytes in all.
    EXPECT_EQ(ReadFile(path), std::string("\x03\x00\x00\x00"
                                          "abc"
                                          "\x00\x00\x00\x00"
                                          "\x01\x00\x00\x00\xff",
                                          16));
    CStdFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    CString text;
    EXPECT_TRUE(ReadFileString(file, text));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(ReadFileString(file, text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(ReadFileString(file, text));
    EXPECT_EQ(text, "\xff");
    EXPECT_FALSE(ReadFileString(file, text)); // end of file
}

TEST(FileString, LengthIsNeverTrustedBeyondTheFile)
{
    struct Case {
        const char *what;
        std::string bytes;
    };
    // In every case the file holds fewer bytes than needed, or a negative length; each read must
    // fail and empty the output rather than keep "stale".
    const Case cases[] = {
        {"short length field", std::string("\x03\x00", 2)},
        {"fewer characters than the length", std::string("\x05\x00\x00\x00" "ab", 6)},
        {"length near 2^31 in a tiny file", std::string("\xff\xff\xff\x7f" "abc", 7)},
        {"negative length", std::string("\xff\xff\xff\xff" "abc", 7)},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path("t.bin");
        WriteFile(path, c.bytes);
        CStdFile file;
        ASSERT_TRUE(file.Open(path.c_str(), "rb"));
        CString text("stale");
        EXPECT_FALSE(ReadFileString(file, text));
        EXPECT_TRUE(text.IsEmpty());
    }
}

TEST(StdFile, FailedOpenTellsTheUser)
{
    MessageCapture capture;
    TempDir dir;
    const std::string path = dir.Path("none/x.bin");
    CStdFile file;
    EXPECT_FALSE(file.Open(path.c_str(), "rb"));
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(capture.messages.size(), 1u);
    // The message quotes the full path and the open mode exactly.
    EXPECT_EQ(capture.messages[0], "Can't open file: " + path + " in mode: rb");
    // A file that failed to open reads zero bytes and refuses to seek.
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_FALSE(file.Seek(0, SEEK_SET));
}

TEST(StdFile, ReopenClosesTheFirstAndSeekWorks)
{
    TempDir dir;
    WriteFile(dir.Path("a.bin"), "0123456789");
    WriteFile(dir.Path("b.bin"), "xyz");
    CStdFile file;
    ASSERT_TRUE(file.Open(dir.Path("a.bin").c_str(), "rb"));
    ASSERT_TRUE(file.Seek(4, SEEK_SET));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "456");
    // The position is 4 from the seek plus the 3 bytes read.
    EXPECT_EQ(file.Tell(), 7);
    ASSERT_TRUE(file.Open(dir.Path("B.BIN").c_str(), "rb")); // resolved without regard to case
    // Four bytes asked of the three-byte file return 3, so the new file is read from its start
    // after the first one was closed.
    EXPECT_EQ(file.Read(buffer, 4), 3u);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
}

TEST(FileHelpers, ExistsAndCopy)
{
    TempDir dir;
    WriteFile(dir.Path("Data/src.txt"), "payload");
    // Backslash separators and case differences both resolve to the Data/src.txt written above.
    EXPECT_TRUE(FileExists(CString(dir.Path("DATA\\SRC.TXT"))));
    EXPECT_FALSE(FileExists(CString(dir.Path("data\\other.txt"))));
    EXPECT_FALSE(FileExists(CString(dir.Path("Data")))); // a directory is not a file

    EXPECT_TRUE(CopyFile(CString(dir.Path("data\\src.txt")), CString(dir.Path("data\\dst.txt"))));
    EXPECT_EQ(ReadFile(dir.Path("Data/dst.txt")), "payload");
    WriteFile(dir.Path("Data/src.txt"), "changed");
    // CopyFile refuses to overwrite an existing target, so the destination keeps the first
    // payload.
    EXPECT_FALSE(CopyFile(CString(dir.Path("Data/src.txt")), CString(dir.Path("DATA/DST.TXT")))); // target exists
    EXPECT_EQ(ReadFile(dir.Path("Data/dst.txt")), "payload");
    // A missing source fails and leaves no target file behind.
    EXPECT_FALSE(CopyFile(CString(dir.Path("Data/missing.txt")), CString(dir.Path("Data/new.txt"))));
    EXPECT_FALSE(FileExists(CString(dir.Path("Data/new.txt"))));
}
