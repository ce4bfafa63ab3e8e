/*
 * Checks two path classes, CPath and CPath2, against one shared table of parse cases, so both
 * parsers must give the same results for each input. The tests then cover their setters, folder
 * edits and log dumps. Each table row gives an input string and the full path, directory, file
 * name, folder list, title and extension expected from it. The setter tests show that changing one
 * part rebuilds the full path and parses it again, while folder edits change only the path built
 * from the folders. Dump output goes through CLog into a temporary directory and is compared byte
 * for byte.
 */
#include "foundation/qim_log.h"
#include "foundation/qim_path.h"
#include "foundation/qim_path2.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected parse, held as C strings so the table can be a constant array. folders is the list
// Folders() must return, in order from the root, with one empty string for each empty segment, as
// in the UNC row.
struct ParseCase {
    const char *input;
    const char *fullPath;
    const char *directory;
    const char *fileName;
    std::vector<std::string> folders;
    const char *title;
    const char *extension;
};

// The rows cover these cases: forward slashes become backslashes, and a trailing separator leaves
// an empty file name. A name with several dots takes everything after the first dot as its
// extension (archive.tar.gz gives tar.gz). A drive with no separator gets one inserted after the
// colon, control characters are removed, a UNC prefix is kept, bytes above 127 stay as given, and
// the empty string and a name without a dot are also covered.
const ParseCase kParseCases[] = {
    {"C:/games/demo/file.ext", "C:\\games\\demo\\file.ext", "C:\\games\\demo\\", "file.ext", {"C:", "games", "demo"},
     "file", "ext"},
    {"data\\", "data\\", "data\\", "", {"data"}, "", ""},
    {"archive.tar.gz", "archive.tar.gz", "", "archive.tar.gz", {}, "archive", "tar.gz"},
    {"C:data\\x.bmp", "C:\\data\\x.bmp", "C:\\data\\", "x.bmp", {"C:", "data"}, "x", "bmp"},
    {"C:", "C:", "", "C:", {}, "C:", ""},                     // a final colon gets no backslash
    {"a\tb\x01/c.txt\r\n", "ab\\c.txt", "ab\\", "c.txt", {"ab"}, "c", "txt"}, // control characters go
    {"\\\\srv\\share\\f", "\\\\srv\\share\\f", "\\\\srv\\share\\", "f", {"", "", "srv", "share"}, "f", ""},
    {"img\\\xb1\xea.bmp", "img\\\xb1\xea.bmp", "img\\", "\xb1\xea.bmp", {"img"}, "\xb1\xea", "bmp"}, // 1250 letters stay
    {"", "", "", "", {}, "", ""},
    {"noext", "noext", "", "noext", {}, "noext", ""},
};

// Collects GetFolder(0) through GetFolder(GetFoldersCount() - 1) as standard strings, so a whole
// folder list can be compared in one EXPECT_EQ.
std::vector<std::string> Folders(const CPath &p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.GetFoldersCount(); ++i)
        out.push_back(p.GetFolder(i).Str());
    return out;
}

// Same walk for CPath2, which needs its own overload because it is a separate type.
std::vector<std::string> Folders(const CPath2 &p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.GetFoldersCount(); ++i)
        out.push_back(p.GetFolder(i).Str());
    return out;
}

} // namespace

TEST(Path, ParsesLikeBothPathClasses)
{
    for (const ParseCase &c : kParseCases) {
        // Tags each failure in this iteration with the input, since the loop alone would not show
        // which row failed.
        SCOPED_TRACE(c.input);
        const CPath p(c.input);
        EXPECT_EQ(p.GetFullPath(), c.fullPath);
        EXPECT_EQ(p.GetDirectory(), c.directory);
        EXPECT_EQ(p.GetFileName(), c.fileName);
        // On CPath, GetName must give the same text as GetFileName.
        EXPECT_EQ(p.GetName(), c.fileName);
        EXPECT_EQ(Folders(p), c.folders);
        EXPECT_EQ(p.GetTitle(), c.title);
        EXPECT_EQ(p.GetExtension(), c.extension);
        // HasExtension must be true exactly when the file name holds a dot, so "data\\" and
        // "noext" give false and "archive.tar.gz" gives true.
        EXPECT_EQ(p.HasExtension(), std::string(c.fileName).find('.') != std::string::npos);
        EXPECT_EQ(p.GetPath(), c.fullPath); // folders and name give the path back

        const CPath2 q(c.input);
        EXPECT_EQ(q.GetFullPath(), c.fullPath);
        EXPECT_EQ(q.GetDirectory(), c.directory);
        EXPECT_EQ(q.GetFileName(), c.fileName);
        EXPECT_EQ(Folders(q), c.folders);
        EXPECT_EQ(q.GetTitle(), c.title);
        EXPECT_EQ(q.GetExtension(), c.extension);
        // HasFileName must be false only for the rows with an empty file name: the
        // trailing-separator row and the empty input.
        EXPECT_EQ(q.HasFileName(), *c.fileName != '\0');
    }
}

TEST(Path, DefaultIsDriveRoot)
{
    const CPath p;
    EXPECT_EQ(p.GetFullPath(), "C:\\");
    EXPECT_EQ(p.GetDirectory(), "C:\\");
    EXPECT_EQ(p.GetFileName(), "");
    const CPath2 q;
    EXPECT_EQ(q.GetFullPath(), "C:\\");
    EXPECT_EQ(q.GetDirectory(), "C:\\");
    EXPECT_FALSE(q.HasFileName());
}

TEST(Path, SettersRebuildAndParseAgain)
{
    CPath p("C:\\data\\a.txt");
    p.SetFileName("b.bmp");
    EXPECT_EQ(p.GetFullPath(), "C:\\data\\b.bmp");
    p.SetDirectory("D:/x");
    EXPECT_EQ(p.GetFullPath(), "D:\\x\\b.bmp");
    EXPECT_EQ(Folders(p), (std::vector<std::string>{"D:", "x"}));
    p.SetExtension("jpg");
    EXPECT_EQ(p.GetFullPath(), "D:\\x\\b.jpg");
    p.SetExtension("");
    EXPECT_EQ(p.GetFullPath(), "D:\\x\\b"); // no trailing dot: on Linux "b." is another file

    CPath bare("");
    bare.SetFileName("a.wav"); // an empty directory adds no backslash (that would make it absolute)
    EXPECT_EQ(bare.GetFullPath(), "a.wav");

    CPath appended("C:\\data");
    appended.Append("\\x.bmp");
    EXPECT_EQ(appended.GetDirectory(), "C:\\data\\");
    EXPECT_EQ(appended.GetFileName(), "x.bmp");

    CPath2 q("C:\\data\\a.txt");
    q.SetDirectory("E:\\y");
    EXPECT_EQ(q.GetFullPath(), "E:\\y\\a.txt");
    // SetTitle keeps the extension. SetFileName with two dots splits at the first dot, giving
    // title m and extension x.obj, as in the table's archive.tar.gz row.
    q.SetTitle("pic");
    EXPECT_EQ(q.GetFullPath(), "E:\\y\\pic.txt");
    q.SetExtension("tga");
    EXPECT_EQ(q.GetFileName(), "pic.tga");
    q.SetFileName("m.x.obj");
    EXPECT_EQ(q.GetTitle(), "m");
    EXPECT_EQ(q.GetExtension(), "x.obj");
    EXPECT_EQ(q.GetFullPath(), "E:\\y\\m.x.obj");
}

TEST(Path, FoldersCanBeEditedAndDropped)
{
    CPath p("C:\\games\\demo\\f.ext");
    // The copy is taken before any edit, so it can show later that p's edits did not reach it.
    CPath copy = p;
    // Index 1 is the second folder, games, which becomes dev. Only the folder list and GetPath
    // change.
    p.SetFolder("dev", 1);
    EXPECT_EQ(p.GetPath(), "C:\\dev\\demo\\f.ext");
    EXPECT_EQ(p.GetFullPath(), "C:\\games\\demo\\f.ext"); // the folders alone change
    // GetFolders(n) joins the first n folders, each followed by a backslash. 0 gives an empty
    // string and -1 gives all the folders.
    EXPECT_EQ(p.GetFolders(2), "C:\\dev\\");
    EXPECT_EQ(p.GetFolders(0), "");
    EXPECT_EQ(p.GetFolders(-1), "C:\\dev\\demo\\");
    EXPECT_EQ(copy.GetFolder(1), "games"); // copies are deep

    // DropFirstFolder removes the drive folder, and the full path follows. On a path with no
    // folders it leaves the path as it was.
    copy.DropFirstFolder();
    EXPECT_EQ(copy.GetFullPath(), "games\\demo\\f.ext");
    EXPECT_EQ(copy.GetFoldersCount(), 2);
    CPath plain("f.ext");
    plain.DropFirstFolder();
    EXPECT_EQ(plain.GetFullPath(), "f.ext");

#if defined(QIM_DEBUG_ASSERTS)
    // With debug asserts on, any index past the last folder aborts, and the death message names
    // the source file of the class that asserted. p has three folders and q has one, so each index
    // here is out of range.
    EXPECT_DEATH(p.GetFolder(3), "qim_path.cpp");
    EXPECT_DEATH(p.GetFolders(4), "qim_path.cpp");
    CPath2 q("a\\b");
    EXPECT_DEATH(q.SetFolder("x", 1), "qim_path2.cpp");
#endif
}

TEST(Path, Dumps)
{
    TempDir dir;
    {
        // The log lives in its own block so it is closed before the file is read back.
        CLog log(dir.Path("p.log").c_str());
        // Indent 2 puts two tabs before every line of the dump. The drive folder is one level
        // deeper than the header, and each further folder one level deeper again.
        log.SetIndent(2);
        CPath("C:\\games\\f.ext").Dump(log);
        EXPECT_EQ(log.GetIndent(), 2); // the enclosing dump keeps its indentation
    }
    EXPECT_EQ(ReadFile(dir.Path("p.log")),
              "\t\tPath \n\t\t{\n\t\t\tC:\n\t\t\t\tgames\n\t\t\tFilename = f.ext\n\t\t}\n");

    {
        CLog log(dir.Path("p2.log").c_str());
        CPath2("C:\\games\\f.ext").Dump(log);
    }
    // CPath2 frames its header with a rule of 54 dashes, numbers the folders from 0, and pads each
    // label to one column.
    const std::string frame = "+" + std::string(54, '-') + "+\n";
    EXPECT_EQ(ReadFile(dir.Path("p2.log")), "\n" + frame + "\tPath\n" + frame + "\n" +
                                                "0] C:\n1] games\n"
                                                "Full Path      = C:\\games\\f.ext\n"
                                                "Dir            = C:\\games\\\n"
                                                "File Name      = f.ext\n"
                                                "File Title     = f\n"
                                                "File Extension = ext\n");
}
