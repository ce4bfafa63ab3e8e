/*
 * Tests CProperty, a named value kept as text. Typed constructors write numbers, colours, points
 * and vectors as word lists, each word followed by a comma, and typed getters read them back.
 * Floats get enough digits to round-trip, and colours are written as 0–255 integers with no alpha.
 * Getters read word by word, treat commas and whitespace alike as separators, and take any missing
 * word as 0. Names go through a cache of recent names, so equal names refer to one shared object.
 */
#include "foundation/qim_log.h"
#include "foundation/qim_property.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(Property, TextFormsOfTheTypedConstructors)
{
    struct Case {
        CProperty property;
        const char *text;
    };
    // A whole-number float ends with a dot (2.). Colour components are scaled by 255 and
    // truncated, so 0.5 gives 127.5, written as 127, and 0.999 gives 254.7, written as 254.
    const Case cases[] = {
        {CProperty("f", 2.0f), "2."},
        {CProperty("f", 0.25f), "0.25"},
        {CProperty("f", 100.0), "100."},
        {CProperty("f", 0.1f), "0.100000001"}, // nine significant digits of the float
        {CProperty("i", -3), "-3"},
        {CProperty("c", 'x'), "x"},
        {CProperty("u", static_cast<unsigned char>(1)), "1"},
        {CProperty("u", static_cast<unsigned char>(200)), "200"},
        {CProperty("s", "two words"), "two words"},
        {CProperty("s", CString("abc")), "abc"},
        {CProperty("n"), ""},
        {CProperty("col", CColor(1, 0, 0.5f, 0.3f)), "255,0,127,"},
        {CProperty("col", CColor(0.999f, 1, 1)), "254,255,255,"},
        {CProperty("pt", CPoint(-4, 7)), "-4,7,"},
        {CProperty("v2", CVector2(1, -0.5f)), "1.,-0.5,"},
        {CProperty("v3", CVector3(1, 2.5f, -3)), "1.,2.5,-3.,"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.property.GetValue(), c.text) << c.property.GetName().Str();
    // A default property gets the name undefined_name and an empty value.
    EXPECT_EQ(CProperty().GetName(), "undefined_name");
    EXPECT_EQ(CProperty().GetValue(), "");
}

TEST(Property, ScalarGetters)
{
    // The int and float getters skip the space and read -12. GetValueAsChar returns the first
    // character, which is the space itself.
    CProperty p("x", " -12abc");
    EXPECT_EQ(p.GetValueAsInt(), -12);
    EXPECT_FLOAT_EQ(p.GetValueAsFloat(), -12.0f);
    EXPECT_EQ(p.GetValueAsChar(), ' ');
    p.SetValue("1.5e2");
    EXPECT_DOUBLE_EQ(p.GetValueAsDouble(), 150.0);
    // The int getter stops at the dot, so 1.5e2 gives 1, while the double getter reads the
    // exponent and gives 150.
    EXPECT_EQ(p.GetValueAsInt(), 1);
    p.SetValue("junk");
    EXPECT_EQ(p.GetValueAsInt(), 0);
    EXPECT_EQ(p.GetValueAsFloat(), 0.0f);
    p.SetValue("");
    EXPECT_EQ(p.GetValueAsChar(), '\0');
}

TEST(Property, BoolIgnoresCase)
{
    // Only the word true, in any case, is accepted. A trailing space, 1, yes or FALSE all give
    // false.
    for (const char *yes : {"true", "True", "TRUE"})
        EXPECT_TRUE(CProperty("b", yes).GetValueAsBool()) << yes;
    for (const char *no : {"", "1", "yes", "TRUE ", "FALSE"})
        EXPECT_FALSE(CProperty("b", no).GetValueAsBool()) << no;
}

TEST(Property, CompositeValuesReadWordByWord)
{
    // Tabs, newlines, repeated commas and trailing commas all separate words alike, and words
    // beyond the third are ignored.
    for (const char *text : {"1,2,3", "1 2 3", "1, 2, 3,", " 1,,2 ,3", "1\t2\n3", "1,2,3,4,5"})
        EXPECT_EQ(CProperty("v", text).GetValueAsVector3(), CVector3(1, 2, 3)) << text;
    EXPECT_EQ(CProperty("v", "0.5, -7").GetValueAsVector2(), CVector2(0.5f, -7));
    EXPECT_EQ(CProperty("p", "640,480,").GetValueAsPoint(), CPoint(640, 480));
    // Point coordinates truncate (1.9 gives 1), and a word that is not a number reads as 0.
    EXPECT_EQ(CProperty("p", "1.9 x").GetValueAsPoint(), CPoint(1, 0));

    // Too few words: the missing numbers read as 0.
    EXPECT_EQ(CProperty("v", "1,2").GetValueAsVector3(), CVector3(1, 2, 0));
    EXPECT_EQ(CProperty("v", "").GetValueAsVector2(), CVector2(0, 0));
    EXPECT_EQ(CProperty("p", ",,,").GetValueAsPoint(), CPoint(0, 0));
    // A single word gives red 255 / 255 = 1. The missing green and blue read as 0, and alpha comes
    // back as 1.
    EXPECT_EQ(CProperty("c", "255").GetValueAsColor(), CColor(1, 0, 0, 1));
}

TEST(Property, TextFormsReadBack)
{
    const CColor color = CProperty("c", CColor(1, 0, 0.5f, 0.3f)).GetValueAsColor();
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 0.0f);
    EXPECT_FLOAT_EQ(color.b, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.a, 1.0f); // alpha is never written

    const CVector3 v(0.1f, -1234.5678f, 3e-7f);
    EXPECT_EQ(CProperty("v", v).GetValueAsVector3(), v);
    const CVector2 v2(1e10f, -0.333333343f);
    EXPECT_EQ(CProperty("v", v2).GetValueAsVector2(), v2);
    // Both ends of the int range survive writing and reading back.
    EXPECT_EQ(CProperty("p", CPoint(-2147483647 - 1, 2147483647)).GetValueAsPoint(), CPoint(-2147483647 - 1, 2147483647));
}

TEST(Property, ColourComponentsOutOfRangeStayDefined)
{
    // Truncation is only defined inside int's range; the writer must not invoke UB on odd floats.
    const CProperty p("c", CColor(-1, 1e30f, std::nanf(""), 1));
    // -1 scales to -255, 1e30 is clamped to INT_MAX, and NaN is written as 0.
    EXPECT_EQ(p.GetValue(), "-255,2147483647,0,");
}

TEST(Property, Dump)
{
    TempDir dir;
    CLog log(dir.Path("p.log").c_str());
    // Indent 1 puts one tab before each dumped line.
    log.SetIndent(1);
    CProperty("pos", CVector2(1, 2)).Dump(&log);
    EXPECT_EQ(ReadFile(dir.Path("p.log")), "\tName = pos\n\tValue = 1.,2.,\n");
}

TEST(Property, EqualNamesShareOneCopyAndEveryNameKeepsItsText)
{
    // Names of one length and the same first, middle and last character sit in one slot of the
    // recent-names cache, and many names overflow it: each must still read back as given.
    std::vector<std::string> names = {"axbc", "aybc", "azbc", "axbc", "", "time"};
    // Three hundred more distinct names fill the cache well past the first six entries.
    for (int i = 0; i < 300; ++i)
        names.push_back("n" + std::to_string(i));
    std::vector<std::unique_ptr<CProperty>> first, again;
    for (const std::string &name : names)
        first.push_back(std::make_unique<CProperty>(CString(name), 1));
    for (const std::string &name : names)
        again.push_back(std::make_unique<CProperty>(CString(name), 2));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(first[i]->Name().Str(), names[i]);
        // A second property with the same name must hold the very same name object as the first
        // one.
        EXPECT_EQ(&again[i]->Name(), &first[i]->Name()) << names[i];
    }
    // Index 3 repeats axbc, so it shares index 0's name. aybc shares its length and its first,
    // middle and last characters, but its text differs, so it gets its own name.
    EXPECT_EQ(&first[3]->Name(), &first[0]->Name());
    EXPECT_NE(&first[1]->Name(), &first[0]->Name());
    EXPECT_EQ(CProperty().GetName(), "undefined_name");
}
