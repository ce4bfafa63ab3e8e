/*
 * Tests for the script reader and writer. ReadScriptLine is driven directly on in-memory streams
 * to check how one line is cleaned. LoadScriptFile gets text through a temporary file to check
 * entity structure, rejected forms, shown messages and the line diagnostics. SaveScriptFile is
 * checked both for its exact text and for round trips. LoadText catches every platform message
 * during a load, and DumpText turns a whole list into text so two lists compare in one assertion.
 */
#include "foundation/qim_log.h"
#include "foundation/qim_script.h"
#include "platform/system/qim_message_sink.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads `text` as a script file (collecting `diagnostics` when given) and keeps the messages shown
// meanwhile.
struct Loaded {
    // The loaded list, owned here so each test frees it with its entities; the tests dereference
    // it without a null check, and a missing file still gives a list.
    std::unique_ptr<CEntityList> list;
    std::vector<std::string> messages;
};

Loaded LoadText(const std::string &text, CScriptDiagnostics *diagnostics = nullptr)
{
    // The file lives in a directory local to this call, so the load has to finish before the
    // function returns.
    TempDir dir;
    const std::string path = dir.Path("script.txt");
    WriteFile(path, text);
    Loaded loaded;
    // The capture lambda holds a reference to loaded, so it is cleared before loaded is returned;
    // otherwise a later message would be written through a dangling reference.
    qim::platform::SetMessageCapture([&](const char *m) { loaded.messages.emplace_back(m); });
    // When diagnostics is given, problems are collected there and no message is shown, as the
    // collected-problems test checks.
    loaded.list.reset(LoadScriptFile(path.c_str(), diagnostics));
    qim::platform::SetMessageCapture({});
    return loaded;
}

// Used where two lists must match exactly, such as a CR LF file against its LF twin, or a saved
// and reloaded list against the first load.
std::string DumpText(const CEntityList &list)
{
    std::FILE *file = std::tmpfile();
    {
        // The log sits in its own block so it is finished with the file before the file is rewound
        // and read back.
        CLog log(file);
        list.Dump(&log);
    }
    std::string text;
    // Dump leaves the position at the end of the written text, so it is reset to read from the
    // start.
    std::rewind(file);
    // ch is an int so that EOF can be told apart from a byte with every bit set.
    for (int ch; (ch = std::fgetc(file)) != EOF;)
        text += static_cast<char>(ch);
    // Closing a tmpfile also removes it, so nothing is left on disk.
    std::fclose(file);
    return text;
}

// Keeps only the properties named "param", in property order, which skips the object and method
// entries at the front of a call; a call with no arguments gives an empty vector.
std::vector<std::string> Params(const CEntity &call)
{
    std::vector<std::string> params;
    for (int i = 0; i < call.GetPropertiesCount(); ++i)
        if (call.GetPropertyName(i) == "param")
            params.push_back(call.GetPropertyValue(i).Str());
    return params;
}

// In the file text, a single backslash in the path stays part of the value, a doubled backslash
// starts a trailing comment, and "empty =" gives a property with no value; the body also holds a
// nested comment, a vector value and two children.
const char kSample[] =
    "// sample scene\n"
    "scene intro\n"
    "{\n"
    "    music m1\n"
    "    {\n"
    "        type = wav\n"
    "        filename = theme.wav\n"
    "    }\n"
    "\n"
    "    pos = 1.5,2,3\n"
    "    sprite s1\n"
    "    {\n"
    "        // inside a body\n"
    "        file = images\\a.jpg \\\\ trailing comment\n"
    "        empty =\n"
    "    }\n"
    "}\n"
    "episode e1\n"
    "{\n"
    "    first = intro\n"
    "}\n";

} // namespace

// The table pins the result codes: an empty line gives -1, a line that is only a "//" comment
// gives -2, and a line of only blanks gives -3. Any other line gives 0 with both ends trimmed.
// "//" counts only at the start of a line, while a doubled backslash cuts the line anywhere,
// measured from its rightmost pair.
TEST(ScriptLine, ResultsAndCleaning)
{
    // text is checked only when result is 0.
    struct Case {
        const char *line;
        int result;
        const char *text;
    };
    // Worked case: in file text the line "a\\\b" has backslash pairs at positions 1–2 and 2–3; the
    // rightmost one starts the comment, which leaves "a\". A line that is only a backslash comment
    // gives 0 with empty text, unlike a "//" line.
    const Case cases[] = {
        {"", -1, ""},
        {"// comment", -2, ""},
        {"   \t// comment", -2, ""},
        {" \t ", -3, ""},
        {"  a = b  ", 0, "a = b"},
        {"\ta = b//c\t", 0, "a = b//c"},
        {"path = a\\\\b", 0, "path = a"},
        {"path = a\\b", 0, "path = a\\b"},
        {"x \\\\ one \\\\ two", 0, "x \\\\ one"}, // the rightmost pair starts the comment
        {"a\\\\\\b", 0, "a\\"},
        {"  \\\\ only a comment", 0, ""},
        {"/ not a comment", 0, "/ not a comment"},
    };
    for (const Case &c : cases) {
        // Each case gets a line end, so the read stops at "\n" rather than at the end of the data.
        const std::string bytes = std::string(c.line) + "\n";
        // fmemopen wants a non-const buffer, but in "r" mode it never writes, so the const_cast
        // does not change the string.
        std::FILE *file = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
        ASSERT_NE(file, nullptr);
        CScriptStream stream(file);
        CString line;
        EXPECT_EQ(ReadScriptLine(stream, line), c.result) << c.line;
        if (c.result == 0) {
            EXPECT_EQ(line, c.text) << c.line;
        }
        // No case comes near the length limit, so the stream must not be marked failed.
        EXPECT_FALSE(stream.Failed()) << c.line;
        std::fclose(file);
    }
}

TEST(ScriptLine, ZeroBytesEndTheLineAndCommentsAreFoundLineByLine)
{
    using namespace std::string_literals;
    // A zero byte ends the text (a comment mark after it is not seen); what one line held does not
    // carry over to the next.
    const std::string bytes = "a = b\0x \\\\ y\n"s + "p = q\\\\r\n"s + "k = \\v\n"s + "z\0\n"s + "\0abc\n"s;
    std::FILE *file = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
    ASSERT_NE(file, nullptr);
    CScriptStream stream(file);
    CString line;
    const struct {
        int result;
        const char *text;
    } expected[] = {{0, "a = b"}, {0, "p = q"}, {0, "k = \\v"}, {0, "z"}, {-1, ""}};
    for (const auto &e : expected) {
        EXPECT_EQ(ReadScriptLine(stream, line), e.result) << e.text;
        EXPECT_EQ(line, e.text);
    }
    std::fclose(file);
}

// A line holds at most 255 characters. The CR of a CR LF does not count toward that limit. A
// longer line is cut, it marks the stream failed, and every read after that gives -1.
TEST(ScriptLine, CarriageReturnsAndLengthLimit)
{
    const std::string exact(255, 'x');
    // The lines are: "a" CR LF, "b" CR "c" LF, 255 x's with CR LF, 257 characters (255 x's plus
    // "yz"), then "never".
    const std::string bytes = "a\r\n" "b\rc\n" + exact + "\r\n" + exact + "yz\nnever\n";
    std::FILE *file = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
    ASSERT_NE(file, nullptr);
    CScriptStream stream(file);
    CString line;
    ASSERT_EQ(ReadScriptLine(stream, line), 0);
    EXPECT_EQ(line, "a"); // CR before LF dropped
    ASSERT_EQ(ReadScriptLine(stream, line), 0);
    EXPECT_EQ(line, "b\rc"); // a lone CR is text
    ASSERT_EQ(ReadScriptLine(stream, line), 0);
    EXPECT_EQ(line.Str(), exact); // 255 characters fit, also with CR LF
    EXPECT_FALSE(stream.Failed());
    ASSERT_EQ(ReadScriptLine(stream, line), 0);
    EXPECT_EQ(line.Str(), exact); // cut at 255, and the stream fails
    EXPECT_TRUE(stream.Failed());
    // "never" is still in the data, but a failed stream returns nothing more.
    EXPECT_EQ(ReadScriptLine(stream, line), -1);
    // The count stays at the fourth line, the one that was too long.
    EXPECT_EQ(stream.LineNumber(), 4);
    std::fclose(file);
}

TEST(ScriptLine, NullFileReadsAsEmpty)
{
    // With no file the stream is failed from the start; reading a line gives -1 and parsing an
    // entity gives null.
    CScriptStream stream(nullptr);
    CString line;
    EXPECT_EQ(ReadScriptLine(stream, line), -1);
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(ParseEntity(stream), nullptr);
}

TEST(Script, LoadsTheSampleStructure)
{
    Loaded loaded = LoadText(kSample);
    EXPECT_TRUE(loaded.messages.empty());
    const CEntityList &list = *loaded.list;
    ASSERT_EQ(list.GetCount(), 2);
    // The overload with 0 picks the first entity of the category, and the one with a CString picks
    // by name.
    const CEntity *scene = list.GetEntity("scene", 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetName(), "intro");
    // The comma-separated value "1.5,2,3" is read as a vector of three floats.
    EXPECT_EQ(scene->GetPropertyValueAsVector3("pos"), CVector3(1.5f, 2, 3));
    ASSERT_EQ(scene->GetChildrenCount(), 2);
    const CEntity *music = scene->GetEntity("music", CString("m1"));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetPropertyValueAsString("type"), "wav");
    EXPECT_EQ(music->GetPropertyValueAsString("filename"), "theme.wav");
    const CEntity *sprite = scene->GetEntityByName("s1");
    ASSERT_NE(sprite, nullptr);
    // The trailing comment is cut and the blank before it trimmed, while the single backslash in
    // the path stays.
    EXPECT_EQ(sprite->GetPropertyValueAsString("file"), "images\\a.jpg");
    // "empty =" still makes a property; it just has an empty value.
    ASSERT_TRUE(sprite->PropertyExists("empty"));
    EXPECT_EQ(sprite->GetPropertyValueAsString("empty"), "");
    EXPECT_EQ(list.GetEntity("episode", CString("e1"))->GetPropertyValueAsString("first"), "intro");
}

// A value is only the first word after "=", so "two words" keeps "two" and "1, 2" keeps "1,".
// Commas without blanks stay one word, as in "1,2,3". A second "=" ends the value too.
TEST(Script, PropertyLineForms)
{
    struct Case {
        const char *line;
        const char *name;
        const char *value;
    };
    const Case cases[] = {
        {"name=value", "name", "value"},
        {"name = value", "name", "value"},
        {"name  =  value", "name", "value"},
        {"name =", "name", ""},
        {"text = two words", "text", "two"},
        {"x = 1, 2", "x", "1,"},
        {"v = 1,2,3", "v", "1,2,3"},
        {"a = b//c", "a", "b//c"},
        {"a = b = c", "a", "b"},
        {"k\t=\tv", "k", "v"},
        // Around the length where short lines are cut in one piece.
        {"abcdefg = 12345", "abcdefg", "12345"},
        {"abcdefg = 123456", "abcdefg", "123456"},
        {"abcdefghijklmn=", "abcdefghijklmn", ""},
        {"a_rather_long_name\t=\tand_a_long_value more", "a_rather_long_name", "and_a_long_value"},
    };
    for (const Case &c : cases) {
        // Each line is wrapped in a one-entity body so that the entity holds exactly that
        // property.
        Loaded loaded = LoadText(std::string("e n\n{\n") + c.line + "\n}\n");
        ASSERT_EQ(loaded.list->GetCount(), 1) << c.line;
        const CEntity *e = loaded.list->GetAt(0);
        ASSERT_EQ(e->GetPropertiesCount(), 1) << c.line;
        EXPECT_EQ(e->GetPropertyName(0), c.name) << c.line;
        EXPECT_EQ(e->GetPropertyValue(0), c.value) << c.line;
    }
}

TEST(Script, EmptyAndCommentOnlyFilesGiveEmptyLists)
{
    // "// no line end" checks that a last line without a newline is still read as a comment.
    for (const char *text : {"", "\n\n", "// one\n   // two\n\t\n", "// no line end"}) {
        Loaded loaded = LoadText(text);
        EXPECT_EQ(loaded.list->GetCount(), 0) << text;
        EXPECT_TRUE(loaded.messages.empty()) << text;
    }
}

TEST(Script, HeaderRulesAndStructure)
{
    // A trailing "{" on the header line does not open the body: the next line is a new header.
    Loaded trailing = LoadText("button b1 {\ntype = x\n}\n");
    ASSERT_EQ(trailing.list->GetCount(), 1);
    // A header is its first two words, so the line "type = x" becomes category "type" with name
    // "=".
    EXPECT_EQ(trailing.list->GetAt(0)->GetCategory(), "type");
    EXPECT_EQ(trailing.list->GetAt(0)->GetName(), "=");

    // A second header before "{" replaces the first; extra words are ignored.
    Loaded replaced = LoadText("first one\nsecond two extra words\n{\n}\n");
    ASSERT_EQ(replaced.list->GetCount(), 1);
    EXPECT_EQ(replaced.list->GetAt(0)->GetName(), "two");

    // A missing "}" at the end of the file still gives the entity with what was read.
    Loaded open = LoadText("scene s\n{\na = 1\nsprite x\n{\nb = 2\n");
    ASSERT_EQ(open.list->GetCount(), 1);
    EXPECT_EQ(open.list->GetAt(0)->GetPropertyValueAsInt("a"), 1);
    ASSERT_EQ(open.list->GetAt(0)->GetChildrenCount(), 1);
    EXPECT_EQ(open.list->GetAt(0)->GetChildEntity(0)->GetPropertyValueAsInt("b"), 2);

    // Text after "{" and "}" on their lines is ignored.
    Loaded rest = LoadText("a b\n{ ignored = 1\nc = 2\n} ignored\nd e\n{\n}\n");
    ASSERT_EQ(rest.list->GetCount(), 2);
    EXPECT_FALSE(rest.list->GetAt(0)->PropertyExists("ignored"));
    EXPECT_EQ(rest.list->GetAt(0)->GetPropertyValueAsInt("c"), 2);
}

TEST(Script, TopLevelClosingBraceEndsTheFile)
{
    Loaded loaded = LoadText("a b\n{\n}\n}\nc d\n{\n}\n");
    ASSERT_EQ(loaded.list->GetCount(), 1);
    EXPECT_EQ(loaded.list->GetAt(0)->GetName(), "b");
    ASSERT_EQ(loaded.messages.size(), 1u);
    EXPECT_NE(loaded.messages[0].find("line 4"), std::string::npos) << loaded.messages[0];
}

TEST(Script, TooLongLineKeepsWhatWasRead)
{
    const std::string value(300, 'v');
    // "long = " is 7 characters, so the 255-character cut leaves 248 v's; the load stops at that
    // line, which drops "after" and the entity "lost x".
    Loaded loaded = LoadText("done one\n{\n}\nscene s\n{\nk = 1\nlong = " + value + "\nafter = 2\n}\nlost x\n{\n}\n");
    ASSERT_EQ(loaded.list->GetCount(), 2);
    const CEntity *scene = loaded.list->GetAt(1);
    EXPECT_EQ(scene->GetPropertyValueAsInt("k"), 1);
    EXPECT_EQ(scene->GetPropertyValueAsString("long").Str(), std::string(255 - 7, 'v'));
    // After the too-long line the stream has failed, so nothing after it is read, even inside the
    // same body.
    EXPECT_FALSE(scene->PropertyExists("after"));
    ASSERT_EQ(loaded.messages.size(), 1u);
    EXPECT_NE(loaded.messages[0].find("longer than 255"), std::string::npos) << loaded.messages[0];
}

TEST(Script, CrLfReadsExactlyLikeLf)
{
    std::string crlf;
    // Puts a CR before every LF in the sample, so both files differ only in their line ends.
    for (char ch : std::string(kSample)) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    Loaded lf = LoadText(kSample);
    Loaded dos = LoadText(crlf);
    // Comparing full dumps checks that no CR is left in any name or value, not just in the sprite
    // path.
    EXPECT_EQ(DumpText(*dos.list), DumpText(*lf.list));
    ASSERT_EQ(dos.list->GetCount(), 2);
    const CEntity *sprite = dos.list->GetAt(0)->GetEntityByName("s1");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetPropertyValueAsString("file"), "images\\a.jpg");
}

// Each ";"-separated statement in a code body becomes a child entity of category "method_call".
// The object comes from the text before ".", the method from the text before "(", and each
// argument becomes a "param" property. Empty statements from ";;" or a trailing ";" make no child.
TEST(Script, CodeStatementsBecomeMethodCalls)
{
    Loaded loaded = LoadText("method mth_init\n{\n"
                             "  code c1\n  {\n"
                             "    APP.GOTOSCENE(menu);APP.SETFLASH(\"0.5\")\n"
                             "    APP.SETBKG(\"a\", \"b\");;APP.EXIT()\n"
                             "    APP.SHOWCURSOR(); APP.HIDECURSOR();  \n"
                             "    scene1.PLAY(a.b)\n"
                             "  }\n}\n");
    ASSERT_TRUE(loaded.messages.empty());
    const CEntity *code = loaded.list->GetAt(0)->GetEntity("code", 0);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetName(), "c1");
    // The statements turn into children only, so the code entity keeps no properties of its own.
    EXPECT_EQ(code->GetPropertiesCount(), 0);

    struct Call {
        const char *object;
        const char *method;
        std::vector<std::string> params;
    };
    const Call expected[] = {
        {"APP", "GOTOSCENE", {"menu"}},
        {"APP", "SETFLASH", {"0.5"}},
        {"APP", "SETBKG", {"a", ", ", "b"}},
        {"APP", "EXIT", {}},
        {"APP", "SHOWCURSOR", {}},
        {" APP", "HIDECURSOR", {}}, // the blank after ";" stays in the object part
        {"scene1", "PLAY", {"a.b"}},
    };
    // Four statement lines give 7 calls: 2, then 2 with the empty statement skipped, then 2, then
    // 1.
    ASSERT_EQ(code->GetChildrenCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const CEntity *call = code->GetChildEntity(i);
        const Call &want = expected[i];
        EXPECT_EQ(call->GetCategory(), "method_call");
        EXPECT_EQ(call->GetName(), want.method);
        ASSERT_GE(call->GetPropertiesCount(), 4);
        // Each call stores object and method twice, in this order, before its params; the count
        // check below relies on those 4 fixed entries.
        const char *order[] = {"object", "method", "object", "method"};
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(call->GetPropertyName(p), order[p]);
        EXPECT_EQ(call->GetPropertyValueAsString("object"), want.object);
        EXPECT_EQ(call->GetPropertyValueAsString("method"), want.method);
        EXPECT_EQ(Params(*call), want.params) << want.method;
        EXPECT_EQ(call->GetPropertiesCount(), 4 + static_cast<int>(want.params.size()));
    }
}

// Each case expects one good entity named "one" with no properties left, so a bad property line
// must not end up in it.
TEST(Script, UndefinedFormsAreRejectedAndReported)
{
    // Each bad form is dropped with its body; the good entities around it load, and one message
    // names the first problem with its line.
    struct Case {
        const char *text;
        const char *firstProblem;
    };
    const Case cases[] = {
        {"single\n{\nx = 1\n}\ngood one\n{\n}\n", "line 1: header without a name"},
        {"{\nx = 1\ninner a\n{\n}\n}\ngood one\n{\n}\n", "line 1: \"{\" without a header"},
        {"good one\n{\n= 5\n  =\n}\n", "line 3: property without a name"},
        {"good one\n{\nlonely\n{\ny = 1\n}\n}\n", "line 3: header without a name"},
        {"good one\n{\ncode c\n{\nNODOT;APP.EXIT()\n}\n}\n", "line 5: statement without an object"},
        {"good one\n{\n  \\\\ comment only\n}\n", nullptr},
    };
    for (const Case &c : cases) {
        Loaded loaded = LoadText(c.text);
        ASSERT_EQ(loaded.list->GetCount(), 1) << c.text;
        const CEntity *good = loaded.list->GetAt(0);
        EXPECT_EQ(good->GetName(), "one") << c.text;
        EXPECT_EQ(good->GetPropertiesCount(), 0) << c.text;
        if (!c.firstProblem) {
            EXPECT_TRUE(loaded.messages.empty()) << c.text;
            EXPECT_EQ(good->GetChildrenCount(), 0) << c.text;
            continue;
        }
        // Only one message is shown per load, however many problems there are; collecting them all
        // takes diagnostics.
        ASSERT_EQ(loaded.messages.size(), 1u) << c.text;
        EXPECT_NE(loaded.messages[0].find(c.firstProblem), std::string::npos) << loaded.messages[0];
    }

    // The statement without "." is dropped, the next one on the line is kept.
    Loaded code = LoadText(cases[4].text);
    const CEntity *block = code.list->GetAt(0)->GetEntity("code", 0);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetChildrenCount(), 1);
    EXPECT_EQ(block->GetChildEntity(0)->GetName(), "EXIT");
}

TEST(Script, DeepNestingStopsTheFile)
{
    std::string text;
    // kMaxScriptDepth + 20 nested headers, each with an open body and never closed.
    for (int i = 0; i < kMaxScriptDepth + 20; ++i)
        text += "a b\n{\n";
    // Neither "k = v" nor "after one" should load: the file stops once the depth limit is passed,
    // which leaves one top entity.
    Loaded loaded = LoadText(text + "k = v\n" + "after one\n");
    ASSERT_EQ(loaded.list->GetCount(), 1);
    // depth counts the top entity as 1, then follows the first child down to the deepest level.
    int depth = 1;
    for (const CEntity *e = loaded.list->GetAt(0); e->GetChildrenCount() > 0; e = e->GetChildEntity(0))
        ++depth;
    EXPECT_EQ(depth, kMaxScriptDepth);
    ASSERT_EQ(loaded.messages.size(), 1u);
    EXPECT_NE(loaded.messages[0].find("nested too deeply"), std::string::npos);
}

TEST(Script, MissingFileShowsMessageAndGivesEmptyList)
{
    TempDir dir;
    // The name holds a backslash, the Windows separator, so the lookup goes through a directory
    // that does not exist.
    const std::string path = dir.Path("NOPE\\missing.txt");
    std::vector<std::string> messages;
    qim::platform::SetMessageCapture([&](const char *m) { messages.emplace_back(m); });
    std::unique_ptr<CEntityList> list(LoadScriptFile(path.c_str()));
    qim::platform::SetMessageCapture({});
    // A missing file still gives an empty list, not null, together with one message that holds the
    // exact path.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't load file: " + path);
}

TEST(Script, OpensThroughCaseInsensitiveWindowsPaths)
{
    TempDir dir;
    WriteFile(dir.Path("Scripts/Intro.Txt"), "scene intro\n{\n}\n");
    // The path uses backslashes and a different letter case from the file written on disk, and
    // still finds it.
    std::unique_ptr<CEntityList> list(LoadScriptFile(CString(dir.Root() + "\\SCRIPTS\\INTRO.TXT")));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetAt(0)->GetName(), "intro");
}

// The saved text starts each top entity with an empty line and indents one tab per level. Child
// entities come after a line holding only the indentation, and a float 0.5 is written as "0.5".
TEST(ScriptSave, ExactText)
{
    TempDir dir;
    CEntityList list;
    auto *scene = new CEntity("intro", "scene");
    scene->AddProperty("type", CString("wav"));
    auto *music = new CEntity("m1", "music");
    music->AddProperty("volume", 0.5f);
    scene->AddEntity(music);
    list.Add(scene);
    // An entity with no properties or children is still written with an empty pair of braces.
    list.Add(new CEntity("e", "episode"));
    const std::string path = dir.Path("out.txt");
    ASSERT_TRUE(SaveScriptFile(list, path.c_str()));
    EXPECT_EQ(ReadFile(path), "\n"
                              "scene intro\n"
                              "{\n"
                              "\ttype = wav\n"
                              "\t\n" // child entities come after an empty line too
                              "\tmusic m1\n"
                              "\t{\n"
                              "\t\tvolume = 0.5\n"
                              "\t}\n"
                              "}\n"
                              "\n"
                              "episode e\n"
                              "{\n"
                              "}\n");
}

TEST(ScriptSave, RoundTripGivesTheSameDump)
{
    TempDir dir;
    const std::string text = std::string(kSample) +
                             "app demo\n{\n list = 1,2,3\n flag = TRUE\n  a = \n nested n\n {\n  deeper d\n  {\n   z = //x\n  }\n }\n}\n";
    Loaded first = LoadText(text);
    ASSERT_EQ(first.list->GetCount(), 3);
    const std::string path = dir.Path("saved.txt");
    ASSERT_TRUE(SaveScriptFile(*first.list, path.c_str()));
    std::unique_ptr<CEntityList> second(LoadScriptFile(path.c_str()));
    // The saved text may differ from the source, but loading it must give the same entities, which
    // the dumps show.
    EXPECT_EQ(DumpText(*second), DumpText(*first.list));

    // And once more: saving what was read back gives the same file.
    const std::string again = dir.Path("again.txt");
    ASSERT_TRUE(SaveScriptFile(*second, again.c_str()));
    // A second save of the reloaded list must match the first byte for byte.
    EXPECT_EQ(ReadFile(again), ReadFile(path));
}

TEST(ScriptSave, EmptyListEmptiesTheFileAndFailuresAreReported)
{
    TempDir dir;
    const std::string path = dir.Path("old.txt");
    WriteFile(path, "old content\n{\n}\n");
    CEntityList empty;
    ASSERT_TRUE(SaveScriptFile(empty, path.c_str()));
    // Saving an empty list truncates the old file to nothing; it does not even write the leading
    // empty line.
    EXPECT_EQ(ReadFile(path), "");

    // A directory that does not exist makes the save return false instead of creating it.
    EXPECT_FALSE(SaveScriptFile(empty, dir.Path("no/such/dir/x.txt").c_str()));
}

TEST(Script, EntitiesPropertiesAndStatementsKeepTheirLines)
{
    // Comments, blank lines, a trailing comment and a child announced mid-body all count as lines.
    CScriptDiagnostics diagnostics;
    const std::unique_ptr<CEntityList> list =
        LoadText("// comment\n\nscene s\n{\n    a = 1 \\\\ note\n\n    sprite x\n    {\n"
                 "        // inner\n        b = 2\n    }\n    method m\n    {\n        code c\n        {\n"
                 "            APP.EXIT();APP.SHOWCURSOR()\n        }\n    }\n}\n",
                 &diagnostics)
            .list;
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_TRUE(diagnostics.problems.empty());
    const CEntity *scene = list->GetAt(0);
    EXPECT_EQ(scene->GetLine(), 3);
    // Properties carry no line themselves; diagnostics maps each loaded property to its line,
    // looked up with LineOf.
    EXPECT_EQ(diagnostics.LineOf(scene->GetProperty("a", 0)), 5);
    const CEntity *sprite = scene->GetEntity("sprite", 0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetLine(), 7);
    EXPECT_EQ(diagnostics.LineOf(sprite->GetProperty("b", 0)), 10);
    const CEntity *code = scene->GetEntity("method", 0)->GetEntity("code", 0);
    ASSERT_EQ(code->GetChildrenCount(), 2);
    EXPECT_EQ(code->GetLine(), 14);
    EXPECT_EQ(code->GetChildEntity(0)->GetLine(), 16);
    EXPECT_EQ(code->GetChildEntity(1)->GetLine(), 16);
    // Entities and properties made in code have no line.
    EXPECT_EQ(CEntity("n", "c").GetLine(), 0);
    const CProperty other("k", "v");
    // A property that the load did not make is unknown to diagnostics, so LineOf gives 0.
    EXPECT_EQ(diagnostics.LineOf(&other), 0);
}

TEST(Script, CollectedProblemsComeWithTheirLinesAndNoMessage)
{
    TempDir dir;
    const std::string path = dir.Path("bad.scn");
    // The problems are a header without a name, a nameless property, a statement without ".", and
    // a body after "good one" has closed, which has no header.
    WriteFile(path, "single\n{\n}\ngood one\n{\n= 5\ncode c\n{\nNODOT;APP.EXIT()\n}\n}\n{\nx = 1\n}\n");
    std::vector<std::string> messages;
    qim::platform::SetMessageCapture([&](const char *m) { messages.emplace_back(m); });
    CScriptDiagnostics diagnostics, missingFile;
    // With diagnostics, every problem is collected and none is shown, unlike a plain load, which
    // shows only the first.
    std::unique_ptr<CEntityList> list(LoadScriptFile(path.c_str(), &diagnostics));
    std::unique_ptr<CEntityList> none(LoadScriptFile(dir.Path("none.scn").c_str(), &missingFile));
    const std::vector<CScriptProblem> &problems = diagnostics.problems;
    const std::vector<CScriptProblem> &missing = missingFile.problems;
    // The capture is cleared only after both loads, so messages covers the missing file too.
    qim::platform::SetMessageCapture({});
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(list->GetCount(), 1);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "header without a name"},
        {6, "property without a name"},
        {9, "statement without an object"},
        {12, "\"{\" without a header"},
    };
    ASSERT_EQ(problems.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(problems[i].line, expected[i].first);
        EXPECT_NE(problems[i].text.find(expected[i].second), std::string::npos) << problems[i].text;
    }
    EXPECT_EQ(none->GetCount(), 0);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].line, 0);
}

// Properties keep file order within their own entity, even when a child's body comes between them;
// each also keeps its own line.
TEST(Script, PropertiesAroundChildrenKeepTheirOrderAndLines)
{
    // Properties before, between and after children belong to their own entity, in file order.
    CScriptDiagnostics diagnostics;
    const std::unique_ptr<CEntityList> list =
        LoadText("s n\n{\na = 1\nc x\n{\nb = 2\nd y\n{\ne = 5\n}\nf = 6\n}\ng = 3\nh = 4\n}\n", &diagnostics).list;
    ASSERT_EQ(list->GetCount(), 1);
    struct Property {
        const char *name;
        const char *value;
        int line;
    };
    const struct {
        const CEntity *entity;
        std::vector<Property> properties;
    } expected[] = {
        {list->GetAt(0), {{"a", "1", 3}, {"g", "3", 13}, {"h", "4", 14}}},
        {list->GetAt(0)->GetEntityByName("x"), {{"b", "2", 6}, {"f", "6", 11}}},
        {list->GetAt(0)->GetEntityByName("x")->GetEntityByName("y"), {{"e", "5", 9}}},
    };
    for (const auto &e : expected) {
        ASSERT_NE(e.entity, nullptr);
        ASSERT_EQ(e.entity->GetPropertiesCount(), static_cast<int>(e.properties.size()));
        for (size_t i = 0; i < e.properties.size(); ++i) {
            const CProperty *property = e.entity->GetProperty(static_cast<int>(i));
            EXPECT_EQ(property->Name(), e.properties[i].name);
            EXPECT_EQ(property->Value(), e.properties[i].value);
            EXPECT_EQ(diagnostics.LineOf(property), e.properties[i].line) << e.properties[i].name;
        }
    }
}

// Worked numbers for cutAt 0: the header lines take 8 bytes, and 2621 fillers of 100 bytes bring
// the text to 262108. A "g" line then fills the 36 bytes left, so the target starts exactly at
// byte 262144.
TEST(Script, LinesAcrossTheReadBlocksEnd)
{
    // The reader takes the file in blocks of 256 KiB: a line that the block's end cuts (in its
    // name, between CR and LF, just after LF) or an over-long line across it reads as in one piece.
    constexpr size_t kBlock = size_t(256) << 10;
    const std::string target = "key = value\r\n";
    const std::string longLine = "long = " + std::string(400, 'v') + "\r\n";
    struct Case {
        const std::string *line;
        size_t cutAt; // bytes of the line before the block's end
    };
    // cutAt 2 cuts inside the name, 11 just before the CR, 12 between CR and LF, and 13 just after
    // the LF.
    const Case cases[] = {{&target, 0}, {&target, 2}, {&target, 11}, {&target, 12}, {&target, 13}, {&longLine, 100}};
    for (const Case &c : cases) {
        // Filler properties of 100 bytes with CR LF, then one shorter to put the line in place.
        std::string text = "e n\r\n{\r\n";
        int lines = 2;
        const std::string filler = "f = " + std::string(94, 'x') + "\r\n";
        // A filler is added only while one more filler still leaves room for the part of the line
        // that goes before the block's end.
        while (text.size() + filler.size() + c.cutAt < kBlock) {
            text += filler;
            ++lines;
        }
        // The "g" line is exactly gap bytes long: 4 for "g = ", gap − 6 y's and 2 for CR LF. The
        // assert that gap is at least 7 makes sure at least one y is there.
        const size_t gap = kBlock - c.cutAt - text.size();
        if (gap > 0) {
            ASSERT_GE(gap, 7u);
            text += "g = " + std::string(gap - 6, 'y') + "\r\n";
            ++lines;
        }
        ASSERT_EQ(text.size() + c.cutAt, kBlock);
        text += *c.line + "after = 1\r\n}\r\n";
        // The target comes right after the filler and "g" lines.
        const int lineOfTarget = lines + 1;

        CScriptDiagnostics diagnostics;
        const std::unique_ptr<CEntityList> list = LoadText(text, &diagnostics).list;
        ASSERT_EQ(list->GetCount(), 1) << c.cutAt;
        const CEntity *e = list->GetAt(0);
        if (c.line == &target) {
            EXPECT_TRUE(diagnostics.problems.empty()) << c.cutAt;
            const CProperty *key = e->GetProperty("key", 0);
            ASSERT_NE(key, nullptr) << c.cutAt;
            EXPECT_EQ(key->Value(), "value") << c.cutAt;
            EXPECT_EQ(diagnostics.LineOf(key), lineOfTarget) << c.cutAt;
            EXPECT_EQ(e->GetPropertyValueAsInt("after"), 1) << c.cutAt;
            // A filler whose value is whole shows that the CR of each filler line was dropped.
            EXPECT_EQ(e->GetProperty("f", 0)->Value().Str(), std::string(94, 'x'));
        } else {
            ASSERT_EQ(diagnostics.problems.size(), 1u);
            EXPECT_EQ(diagnostics.problems[0].line, lineOfTarget);
            // The long line is cut and reported as one problem on its own line, and the stream
            // stops there, so "after" is lost.
            EXPECT_EQ(e->GetPropertyValueAsString("long").Str(), std::string(255 - 7, 'v'));
            EXPECT_FALSE(e->PropertyExists("after"));
        }
    }
}

TEST(Script, DroppedEntitiesLeaveNoPropertyLines)
{
    // The properties of a dropped entity are not noted: a later property (here a statement's, which
    // has no line of its own) could otherwise come to the same address and take a stale line.
    CScriptDiagnostics diagnostics;
    const std::unique_ptr<CEntityList> list =
        LoadText("single\n{\nx = 1\ny = 2\n}\ngood one\n{\nz = 3\ncode c\n{\nAPP.GOTOSCENE(menu)\n}\n}\n", &diagnostics)
            .list;
    ASSERT_EQ(list->GetCount(), 1);
    const CEntity *good = list->GetAt(0);
    // Only "z" is noted: the properties of the dropped "single" are not noted, and a statement's
    // properties never are.
    EXPECT_EQ(diagnostics.propertyLines.size(), 1u);
    EXPECT_EQ(diagnostics.LineOf(good->GetProperty("z", 0)), 8);
    const CEntity *call = good->GetEntity("code", 0)->GetChildEntity(0);
    for (int i = 0; i < call->GetPropertiesCount(); ++i)
        EXPECT_EQ(diagnostics.LineOf(call->GetProperty(i)), 0);
}
