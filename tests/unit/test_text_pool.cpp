#include "foundation/qim_text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextPool, EqualTextsShareOneCopyAndOthersDoNot)
{
    // Texts that differ only in their middle, their length or one character, around the lengths
    // where the recent-name cache changes how it compares.
    const std::vector<std::string> texts = {
        "", "k", "k0", "k1", "time", "timf", "abcdefg", "abcdefgh", "abcdefgh1",
        "abcdefgh12345678", "abcdefgh12345679", "abcdefgh_X_12345678", "abcdefgh_Y_12345678",
        std::string("a\0b", 3), std::string("a\0c", 3), std::string("a", 1), std::string(300, 'n'),
    };
    std::vector<const CString *> first;
    for (const std::string &text : texts)
        first.push_back(InternText(text.data(), text.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(first[i]->Str(), texts[i]) << i;
        // Again, from the characters and from an engine string: the same copy.
        EXPECT_EQ(InternText(texts[i].data(), texts[i].size()), first[i]) << i;
        if (texts[i].find('\0') == std::string::npos) {
            EXPECT_EQ(InternText(CString(texts[i].c_str())), first[i]) << i;
        }
        for (size_t j = 0; j < i; ++j) {
            if (texts[j] != texts[i]) {
                EXPECT_NE(first[j], first[i]) << i << " " << j;
            }
        }
    }
}
