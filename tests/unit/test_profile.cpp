/*
 * Tests ProfileText, an in-memory INI reader and editor, and the file functions built around it.
 * Lookups ignore case and surrounding spaces in section and key names, read only the first section
 * with a given name, and strip one pair of matching quotes. Edits change just the affected line or
 * insert one, keeping every other byte and the file's line endings. Input that would add a line or
 * a header is refused. The file functions return a default when the file is missing, and match
 * existing path components ignoring case.
 */
#include "platform/files/qim_profile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

using qim::platform::ProfileText;

TEST(Profile, LookupRules)
{
    // top comes before any header, so it belongs to no section and cannot be found, even with an
    // empty section name.
    const ProfileText text("top=outside\n"
                           "[Observer]\n"
                           "  Observer_Pos = 1,2,3  \r\n"
                           "; comment=no\n"
                           "noequals\n"
                           "quoted=\"  padded \"\n"
                           "single='x'\n"
                           "half=\"x\n"
                           "empty=\n"
                           "[ other ]\n"
                           "observer_pos=shadowed\n"
                           "[OBSERVER]\n"
                           "late=second section of the same name is not read\n");
    struct Case {
        const char *section, *key;
        std::optional<std::string> value;
    };
    // Quotes are stripped only in matching pairs, so half="x keeps its quote. A line starting with
    // ; is a comment, and a line without = holds no key.
    const Case cases[] = {
        {"OBSERVER", "OBSERVER_POS", "1,2,3"},
        {"observer", "observer_pos", "1,2,3"},
        {" Observer ", "Observer_Pos", "1,2,3"},
        {"OBSERVER", "quoted", "  padded "},
        {"OBSERVER", "single", "x"},
        {"OBSERVER", "half", "\"x"},
        {"OBSERVER", "empty", ""},
        {"OBSERVER", "; comment", std::nullopt},
        {"OBSERVER", "noequals", std::nullopt},
        {"OBSERVER", "late", std::nullopt},
        {"OTHER", "OBSERVER_POS", "shadowed"},
        {"", "top", std::nullopt},
        {"MISSING", "x", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(Profile, EditsKeepEveryOtherByte)
{
    struct Case {
        const char *what;
        std::string before;
        const char *section, *key, *value;
        std::string after;
    };
    // A new key goes after the section's last non-blank line. A new section is written with the
    // line ending the file already uses. A last line without an ending gets \n before anything is
    // appended.
    const Case cases[] = {
        {"replace in place, CR LF kept", "; cfg\r\n[A]\r\nk=1\r\nx = 2\r\n", "a", "K", "9",
         "; cfg\r\n[A]\r\nK=9\r\nx = 2\r\n"},
        {"new key after the section's last line, before the blank line", "[A]\nk=1\n\n[B]\nz=0\n", "A", "n", "v",
         "[A]\nk=1\nn=v\n\n[B]\nz=0\n"},
        {"new section appended in the file's line style", "[A]\r\nk=1\r\n", "OBSERVER", "OBSERVER_POS", "1,2,3",
         "[A]\r\nk=1\r\n[OBSERVER]\r\nOBSERVER_POS=1,2,3\r\n"},
        {"last line without line end", "[A]\nk=1", "A", "n", "v", "[A]\nk=1\nn=v\n"},
        {"header alone at the end", "[A]", "A", "n", "v", "[A]\nn=v\n"},
        {"empty file", "", "S", "k", "v", "[S]\nk=v\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProfileText text(c.before);
        EXPECT_EQ(text.Bytes(), c.before); // parsing alone changes nothing
        ASSERT_TRUE(text.Set(c.section, c.key, c.value));
        EXPECT_EQ(text.Bytes(), c.after);
        // Parsing the edited bytes again shows the written value reads back.
        EXPECT_EQ(ProfileText(text.Bytes()).Get(c.section, c.key), c.value);
    }
}

TEST(Profile, RefusesWhatWouldBreakTheFile)
{
    ProfileText text("[A]\nk=1\n");
    // Each of these is refused: a line break in any part, a bracket in a section or key, = in a
    // key, or an empty name. The text stays untouched afterwards.
    const std::tuple<const char *, const char *, const char *> bad[] = {
        {"A", "k", "1\n[B]"}, {"A", "k", "x\ry"}, {"A\n", "k", "v"}, {"A]", "k", "v"},
        {"A", "k=v", "v"},    {"A", "", "v"},     {"", "k", "v"},    {"A", "[k", "v"},
    };
    for (auto [section, key, value] : bad)
        EXPECT_FALSE(text.Set(section, key, value)) << section << "/" << key << "/" << value;
    EXPECT_EQ(text.Bytes(), "[A]\nk=1\n");
}

TEST(Profile, FilesOnDisk)
{
    TempDir dir;
    const std::string path = dir.Path("Conf/App.ini");
    WriteFile(dir.Path("Conf/keep.txt"), "");
    // With no file, both the string read and the integer read return the caller's default.
    EXPECT_EQ(qim::platform::GetProfileString(path, "S", "k", "dflt"), "dflt"); // missing file
    EXPECT_EQ(qim::platform::GetProfileInt(path, "S", "k", 7), 7);
    ASSERT_TRUE(qim::platform::WriteProfileString(dir.Root() + "\\CONF\\App.ini", "S", "k", "v1"));
    EXPECT_EQ(ReadFile(path), "[S]\nk=v1\n"); // created in the existing directory, name as given
    ASSERT_TRUE(qim::platform::WriteProfileString(dir.Root() + "\\CONF\\APP.INI", "s", "K2", "v2"));
    EXPECT_EQ(ReadFile(path), "[S]\nk=v1\nK2=v2\n"); // the same file under another case
    EXPECT_EQ(qim::platform::GetProfileString(path, "S", "K", ""), "v1");
    // A missing directory is not created, and a value holding a newline is refused, so the file
    // keeps its earlier bytes.
    EXPECT_FALSE(qim::platform::WriteProfileString(dir.Path("none/x.ini"), "S", "k", "v"));
    EXPECT_FALSE(qim::platform::WriteProfileString(path, "S", "k", "a\nb"));
    EXPECT_EQ(ReadFile(path), "[S]\nk=v1\nK2=v2\n");
}

TEST(Profile, IntegerValues)
{
    TempDir dir;
    const std::string path = dir.Path("n.ini");
    // Reads skip leading spaces and take the leading digits (12abc gives 12), accept a 0x prefix
    // (0x1F gives 31), and clamp overflow to INT_MAX or INT_MIN. Non-numbers and empty values give
    // 0, and only the missing key gives the default -5.
    WriteFile(path, "[N]\na=42\nb=-7\nc= 12abc\nd=abc\ne=0x1F\nf=99999999999\ng=-99999999999\nh=\n");
    const std::pair<const char *, int> cases[] = {{"a", 42},       {"b", -7},      {"c", 12},       {"d", 0},
                                                  {"e", 31},       {"f", INT_MAX}, {"g", INT_MIN}, {"h", 0},
                                                  {"missing", -5}};
    for (auto [key, value] : cases)
        EXPECT_EQ(qim::platform::GetProfileInt(path, "N", key, -5), value) << key;
}
