/*
 * Tests CLog, the indented text log. Pieces written with Write join into one line, the indent is
 * emitted only at a line start, WriteLine formats like printf, and the indent stays between 0 and
 * 32. The file is truncated on its first successful opening and appended to afterwards. Nothing
 * touches it while disabled or while it cannot be opened.
 */
#include "foundation/qim_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

TEST(Log, IndentedPiecesMakeOneLine)
{
    TempDir dir;
    CLog log(dir.Path("a.log").c_str());
    log.SetIndent(2);
    log.Write("a");
    log.Write("b");
    log.WriteLine("c");
    // The format's "%%" prints one percent sign, while the argument's own "%" is copied as plain
    // text.
    log.WriteLine("100%% %s", "50%");
    EXPECT_EQ(ReadFile(dir.Path("a.log")), "\t\tabc\n\t\t100% 50%\n");
}

TEST(Log, IndentationIsClamped)
{
    CLog log("unused.log");
    // 40 is clamped to the maximum of 32; unindenting 5 from 3 and setting -4 both stop at 0.
    log.Indent(40);
    EXPECT_EQ(log.GetIndent(), 32);
    log.SetIndent(3);
    log.Unindent(5);
    EXPECT_EQ(log.GetIndent(), 0);
    log.SetIndent(-4);
    EXPECT_EQ(log.GetIndent(), 0);
}

TEST(Log, SectionFramingAndBlocks)
{
    TempDir dir;
    CLog log(dir.Path("s.log").c_str());
    log.SetIndent(1);
    log.WriteSection("Initialize block");
    log.BeginNamedBlock("scene", "intro");
    log.WriteKeyValue("type", "wav");
    // After the key-value line, the first of the two new lines gets the block's indent and the
    // second is bare.
    log.NewLines(2);
    log.EndNamedBlock();
    const std::string frame = "+------------------------------------------------------+\n";
    EXPECT_EQ(ReadFile(dir.Path("s.log")),
              "\n" + frame + "\tInitialize block\n" + frame + "\n" +
                  "\tscene intro\n\t{\n\t\ttype = wav\n\t\t\n\n\t}\n");
}

TEST(Log, FirstWriteTruncatesLaterWritesAppend)
{
    TempDir dir;
    const std::string path = dir.Path("t.log");
    WriteFile(path, "old run\n");
    {
        CLog log(path.c_str());
        log.WriteLine("one");
        log.WriteLine("two");
    }
    EXPECT_EQ(ReadFile(path), "one\ntwo\n");
}

TEST(Log, DisabledWriterNeverTouchesItsFile)
{
    TempDir dir;
    const std::string path = dir.Path("d.log");
    WriteFile(path, "keep\n");
    CLog log(path.c_str());
    log.SetEnabled(false);
    log.WriteLine("x");
    log.WriteSection("y");
    log.NewLines(1);
    EXPECT_EQ(ReadFile(path), "keep\n");
}

TEST(Log, LongLinesAreWrittenWhole)
{
    TempDir dir;
    CLog log(dir.Path("l.log").c_str());
    const std::string text(3000, 'q');
    log.WriteLine("%s", text.c_str());
    EXPECT_EQ(ReadFile(dir.Path("l.log")), text + "\n");
}

TEST(Log, SkippedWriteLeavesLineStateAndTruncation)
{
    TempDir dir;
    const std::string path = dir.Path("later/x.log");
    CLog log(path.c_str());
    log.SetIndent(1);
    log.Write("lost"); // the directory does not exist yet: skipped silently
    log.WriteSection("lost too");
    WriteFile(path, "old run\n");
    log.WriteLine("kept");
    // Still at a line start, so the indent is due; still the first opening, so the file is truncated.
    EXPECT_EQ(ReadFile(path), "\tkept\n");
}
