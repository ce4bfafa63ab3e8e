/*
 * Checks the text helpers one behaviour at a time: CString case mapping for the Windows-1250 code
 * page, comparisons, substring and trim edge cases, number-to-text conversion in the gcvt form,
 * and the 255-character cut of Format. It also covers how CTokenizer handles runs of separators
 * and what the byte swap and hex digit helpers return. Each test builds its inputs inline and
 * compares them with literal expected text, so a failing expectation names the exact input.
 */
#include "foundation/qim_bytes.h"
#include "foundation/qim_string.h"
#include "foundation/qim_tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs a tokenizer to the end and collects each token as a std::string, so a whole split can be
// compared with one vector; with returnSeparators set, each separator character comes back as a
// token of its own.
std::vector<std::string> Tokens(const char *text, const char *separators, bool returnSeparators)
{
    std::vector<std::string> out;
    CTokenizer tokenizer(text, separators, returnSeparators);
    while (tokenizer.HasMoreTokens())
        out.push_back(tokenizer.NextToken().Str());
    return out;
}

} // namespace

TEST(String, CaseRulesOfWindows1250)
{
    // The lower-case Polish letters map to their upper-case code points and back, so after both
    // calls the text equals the original bytes and each case test holds.
    CString polish("za\xbf\xf3\xb3\xe6"); // zażółć
    polish.MakeUpper();
    EXPECT_EQ(polish, "ZA\xaf\xd3\xa3\xc6");
    EXPECT_TRUE(polish.IsUpper());
    polish.MakeLower();
    EXPECT_EQ(polish, "za\xbf\xf3\xb3\xe6");
    EXPECT_TRUE(polish.IsLower());

    // A letter outside the mapped set stays unchanged, and the last two checks show that a digit
    // or a blank makes IsUpper and IsLower false.
    CString accented("\xe9"); // é is not one of the Polish letters
    accented.MakeUpper();
    EXPECT_EQ(accented, "\xe9");
    EXPECT_FALSE(CString("AB1").IsUpper());
    EXPECT_FALSE(CString("a b").IsLower());
}

TEST(String, Comparisons)
{
    // CompareNoCase returns true on a match, not a strcmp-style zero, and a longer string does not
    // match; == and != compare case-sensitively. IsTrue accepts "true" but not "yes", and FromBool
    // spells the value in capitals.
    EXPECT_TRUE(CString("Intro").CompareNoCase("INTRO"));
    EXPECT_FALSE(CString("Intro") == "INTRO");
    EXPECT_TRUE(CString("Intro") != CString("INTRO"));
    EXPECT_FALSE(CString("Intro").CompareNoCase("INTROS"));
    EXPECT_TRUE(CString("true").IsTrue());
    EXPECT_FALSE(CString("yes").IsTrue());
    EXPECT_EQ(CString::FromBool(false), "FALSE");
}

TEST(String, SubstringsAndSearch)
{
    const CString app("APP");
    // Find returns -1 when the character is absent and a zero-based position otherwise: in
    // images\a.jpg the backslash is one character, so the dot is at 8 and "a.j" starts at 7.
    EXPECT_EQ(app.Find('.'), -1);
    EXPECT_EQ(app.Mid(0, 0), "");
    const CString s("images\\a.jpg");
    EXPECT_EQ(s.Find('.'), 8);
    EXPECT_EQ(s.Find("a.j"), 7);
    EXPECT_EQ(s.Left(6), "images");
    EXPECT_EQ(s.Mid(7), "a.jpg");
    // Mid takes a start and an end position, not a length: Mid(7, 8) keeps only index 7, and
    // Mid(-1, 3) clamps the start to 0 and keeps indices 0 to 2.
    EXPECT_EQ(s.Mid(7, 8), "a");
    // Count tallies every occurrence: the g of "images" and the g of "jpg" give 2.
    EXPECT_EQ(s.Count('g'), 2);
    EXPECT_TRUE(s.Contains("jpg"));
    // Out-of-range positions give empty or clamped results, never a read past the text.
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Mid(100), "");
    EXPECT_EQ(s.Mid(-1, 3), "ima");

    CString r("a,b;c");
    // Remove drops every character listed in its argument wherever it occurs; Trim strips from
    // both ends, and a string made only of the trimmed character becomes empty.
    r.Remove(",;");
    EXPECT_EQ(r, "abc");
    CString t("__x__");
    t.TrimLeft('_');
    EXPECT_EQ(t, "x__");
    t.Trim('_');
    EXPECT_EQ(t, "x");
    CString all("____");
    all.TrimRight('_');
    EXPECT_EQ(all, "");
}

TEST(String, NumbersInTheGcvtForm)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {{1.0, "1."}, {0.5, "0.5"}, {100.0, "100."}, {2.0, "2."}, {0.25, "0.25"},
                 {-3.0, "-3."}, {1e20, "1.e+20"}, {123456789.0, "123456789."}, {1.0 / 3.0, "0.333333333"}};
    for (const Case &c : cases) {
        CString s;
        s.Assign(c.value);
        EXPECT_EQ(s, c.text) << c.value;
    }
    // Append adds the number's text with no separator: -42 then 1.5 give n=-421.5. ToInt skips the
    // leading blank, and both conversions stop at the first character that cannot continue the
    // number.
    CString s("n=");
    s.Append(-42);
    s.Append(1.5f);
    EXPECT_EQ(s, "n=-421.5");
    EXPECT_EQ(CString(" 12abc").ToInt(), 12);
    EXPECT_FLOAT_EQ(CString("2.5x").ToFloat(), 2.5f);
}

TEST(String, FormatIsCutAt255Characters)
{
    CString s;
    // 300 characters plus the digit would make 301; the result is cut to 255, and the next Format
    // replaces the whole text instead of appending to it.
    s.Format("%s%d", std::string(300, 'x').c_str(), 7);
    EXPECT_EQ(s.GetLength(), 255);
    s.Format("%d-%s", 5, "ok");
    EXPECT_EQ(s, "5-ok");
}

TEST(Tokenizer, SeparatorRunsActAsOne)
{
    // Without returnSeparators a run of separators splits only once and no empty tokens appear, so
    // empty input or separators alone give no tokens. With it, each separator character is a token
    // of its own. Several separator characters can be given together, as the bracket-and-quote
    // call shows.
    EXPECT_EQ(Tokens("a;;b;", ";", false), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Tokens("a;;b;", ";", true), (std::vector<std::string>{"a", ";", ";", "b", ";"}));
    EXPECT_EQ(Tokens("SETBKG(images\\a.jpg)", "()\"", false), (std::vector<std::string>{"SETBKG", "images\\a.jpg"}));
    EXPECT_EQ(Tokens("", ";", false), std::vector<std::string>{});
    EXPECT_EQ(Tokens(";;;", ";", false), std::vector<std::string>{});
}

TEST(Tokenizer, NextTokenPastTheEndIsEmpty)
{
    // After the last token HasMoreTokens is false, and a further NextToken returns an empty
    // string.
    CTokenizer tokenizer("one", " ");
    EXPECT_EQ(tokenizer.NextToken(), "one");
    EXPECT_FALSE(tokenizer.HasMoreTokens());
    EXPECT_EQ(tokenizer.NextToken(), "");
}

TEST(Bytes, SwapsAndReversals)
{
    unsigned char word[4] = {1, 2, 3, 4};
    // Swap4 reverses one 4-byte word, and SwapBytes(buf, 2, 3) reverses the bytes inside each of
    // three 2-byte elements. ReverseElements(buf, 2, 3) reverses the order of those elements and
    // leaves their bytes alone, so {2,1,4,3,6,5} becomes {6,5,4,3,2,1}. Swap2 then swaps the first
    // pair, which puts 5 in front.
    Swap4(word);
    EXPECT_EQ(std::vector<unsigned char>(word, word + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
    unsigned char shorts[6] = {1, 2, 3, 4, 5, 6};
    SwapBytes(shorts, 2, 3);
    EXPECT_EQ(std::vector<unsigned char>(shorts, shorts + 6), (std::vector<unsigned char>{2, 1, 4, 3, 6, 5}));
    ReverseElements(shorts, 2, 3);
    EXPECT_EQ(std::vector<unsigned char>(shorts, shorts + 6), (std::vector<unsigned char>{6, 5, 4, 3, 2, 1}));
    Swap2(shorts);
    EXPECT_EQ(shorts[0], 5);

    // HexDigitValue accepts letters in both cases and returns 0 for a character that is not a hex
    // digit, so '0' and an invalid character give the same value.
    const std::pair<char, int> digits[] = {{'0', 0}, {'1', 1}, {'9', 9}, {'A', 10}, {'f', 15}, {'g', 0}, {' ', 0}};
    for (auto [ch, value] : digits)
        EXPECT_EQ(HexDigitValue(ch), value) << ch;
}
