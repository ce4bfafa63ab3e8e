/*
 * Tests CIniFile reading and writing typed values in named sections of a text file. A missing file
 * warns once through the message sink and reads as empty, and the first write creates it. Each
 * write goes straight to the file, so ReadFile sees it at once, and reads through the same object
 * see the new value.
 */
#include "foundation/qim_inifile.h"
#include "platform/system/qim_message_sink.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(IniFile, MissingFileWarnsAndReadsEmpty)
{
    MessageCapture capture;
    TempDir dir;
    const std::string path = dir.Path("tovrin_demo.ini");
    CIniFile ini(path.c_str());
    // MessageCapture collects what the sink reports; exactly one warning, carrying the path, is
    // expected.
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], "Can't load .ini file: " + path);
    EXPECT_EQ(ini.ReadInt("OBSERVER", "X"), 0);
    EXPECT_EQ(ini.ReadString("OBSERVER", "X"), "");
    EXPECT_EQ(ini.ReadFloat("OBSERVER", "X"), 0.0f);
    EXPECT_EQ(ini.ReadDouble("OBSERVER", "X"), 0.0);
    EXPECT_FALSE(ini.ReadBool("OBSERVER", "X"));
    EXPECT_EQ(ini.ReadVector("OBSERVER", "OBSERVER_POS"), CVector3(0, 0, 0));

    EXPECT_TRUE(ini.WriteInt("OBSERVER", "X", -3)); // the first write creates the file
    EXPECT_EQ(ReadFile(path), "[OBSERVER]\nX=-3\n");
    CIniFile again(path.c_str());
    EXPECT_EQ(capture.messages.size(), 1u); // no warning once it exists
}

TEST(IniFile, ObserverPositionRoundTrip)
{
    TempDir dir;
    const std::string path = dir.Path("app.ini");
    WriteFile(path, "[OBSERVER]\r\nOBSERVER_POS=1.5,2,3\r\nOBSERVER_ROT=0,90,0\r\n");
    CIniFile ini(path.c_str());
    const CVector3 pos = ini.ReadVector("OBSERVER", "OBSERVER_POS");
    EXPECT_EQ(pos, CVector3(1.5f, 2, 3));
    ASSERT_TRUE(ini.WriteVector("OBSERVER", "OBSERVER_POS", pos));
    // Rewriting one key keeps the CRLF line endings and leaves the other lines untouched; the
    // floats are written with six decimals.
    EXPECT_EQ(ReadFile(path), "[OBSERVER]\r\nOBSERVER_POS=1.500000,2.000000,3.000000\r\nOBSERVER_ROT=0,90,0\r\n");
    EXPECT_EQ(ini.ReadVector("OBSERVER", "OBSERVER_ROT"), CVector3(0, 90, 0));
}

TEST(IniFile, VectorForms)
{
    TempDir dir;
    const std::string path = dir.Path("v.ini");
    CIniFile ini(path.c_str());
    // Parts past the third are dropped, text that is not a number reads as 0, missing parts stay
    // 0, and spaces around numbers are allowed.
    const std::pair<const char *, CVector3> cases[] = {
        {"", {0, 0, 0}},         {"1,2", {1, 2, 0}},           {"1,,3", {1, 3, 0}}, // runs of commas are one cut
        {"4,5,6,7", {4, 5, 6}},  {"a,b,c", {0, 0, 0}},         {" 1 , -2.5 , 3e2 ", {1, -2.5f, 300}},
        {"7", {7, 0, 0}},
    };
    // Each case overwrites the same key, so every read sees only its own text.
    for (const auto &[text, expected] : cases) {
        ASSERT_TRUE(ini.WriteString("V", "v", text));
        EXPECT_EQ(ini.ReadVector("V", "v"), expected) << text;
    }
}

TEST(IniFile, BoolForms)
{
    TempDir dir;
    const std::string path = dir.Path("b.ini");
    CIniFile ini(path.c_str());
    // Only a case-blind "true" reads true; "yes", "1" and "truex" all read false.
    const std::pair<const char *, bool> cases[] = {{"True", true}, {"TRUE", true}, {"true", true},  {"yes", false},
                                                   {"1", false},   {"", false},    {"truex", false}};
    for (auto [text, expected] : cases) {
        ASSERT_TRUE(ini.WriteString("B", "b", text));
        EXPECT_EQ(ini.ReadBool("B", "b"), expected) << text;
    }
    for (bool flag : {true, false}) {
        ASSERT_TRUE(ini.WriteBool("B", "b", flag));
        // WriteBool stores the lowercase words.
        EXPECT_EQ(ini.ReadString("B", "b"), flag ? "true" : "false");
        EXPECT_EQ(ini.ReadBool("B", "b"), flag);
    }
}

TEST(IniFile, NumberFormats)
{
    TempDir dir;
    const std::string path = dir.Path("n.ini");
    CIniFile ini(path.c_str());
    ASSERT_TRUE(ini.WriteInt("N", "i", 42));
    ASSERT_TRUE(ini.WriteFloat("N", "f", 0.5f));
    ASSERT_TRUE(ini.WriteDouble("N", "d", -1.25));
    // Floats and doubles are written with six decimals, and the keys keep the order in which they
    // were added.
    EXPECT_EQ(ReadFile(path), "[N]\ni=42\nf=0.500000\nd=-1.250000\n");
    EXPECT_EQ(ini.ReadInt("N", "i"), 42);
    EXPECT_EQ(ini.ReadFloat("N", "f"), 0.5f);
    EXPECT_EQ(ini.ReadDouble("N", "d"), -1.25);
    EXPECT_EQ(ini.ReadFloat("N", "i"), 42.0f);
    ASSERT_TRUE(ini.WriteString("N", "s", "2.5xyz"));
    EXPECT_EQ(ini.ReadDouble("N", "s"), 2.5); // atof stops at the first stray character
}

TEST(IniFile, ThreeOverloadFamiliesAgree)
{
    TempDir dir;
    CIniFile ini(dir.Path("o.ini").c_str());
    ASSERT_TRUE(ini.WriteString(std::string("S"), std::string("a"), std::string("x")));
    ASSERT_TRUE(ini.WriteInt(CString("S"), CString("b"), 5));
    ASSERT_TRUE(ini.WriteVector(std::string("S"), std::string("c"), CVector3(1, 2, 3)));
    ASSERT_TRUE(ini.WriteBool(CString("S"), CString("d"), true));
    for (const char *key : {"a", "b", "c", "d"}) {
        const CString viaC = ini.ReadString("S", key);
        // Section names match without regard to case: "S" written reads back under "s" in both
        // string families.
        EXPECT_EQ(ini.ReadString(std::string("s"), std::string(key)), viaC.Str()) << key;
        EXPECT_EQ(ini.ReadString(CString("s"), CString(key)), viaC) << key;
        EXPECT_FALSE(viaC.IsEmpty()) << key;
    }
    EXPECT_EQ(ini.ReadInt(std::string("S"), std::string("b")), 5);
    EXPECT_EQ(ini.ReadVector(CString("S"), CString("c")), CVector3(1, 2, 3));
    EXPECT_TRUE(ini.ReadBool(std::string("S"), std::string("d")));
    // A key written as an integer reads back as a float and as a double too.
    EXPECT_EQ(ini.ReadFloat(CString("S"), CString("b")), 5.0f);
    EXPECT_EQ(ini.ReadDouble(std::string("S"), std::string("b")), 5.0);
}

TEST(IniFile, LongValuesReadAsTheBufferHoldsThem)
{
    TempDir dir;
    CIniFile ini(dir.Path("l.ini").c_str());
    const std::string text(600, 'v');
    ASSERT_TRUE(ini.WriteString("L", "v", text.c_str()));
    // A value longer than the read buffer comes back cut to 511 characters.
    EXPECT_EQ(ini.ReadString("L", "v").GetLength(), 511);
}
