// Shader text the assembler library cannot take safely (NUL bytes, a version it does not know) is
// refused before it reaches it, with the file and line of the fault.
#include "platform/gpu/qim_shader_assembler.h"

#include <gtest/gtest.h>

#include <string>

using namespace qim::platform;

TEST(ShaderGuard, TextTheAssemblerCannotTakeIsRefusedWithItsLine)
{
    // The first two texts give their length explicitly, since a std::string built from a literal
    // alone stops at the first NUL. 38 and 21 are the full lengths of those literals.
    const struct {
        const char *what;
        std::string text;
        int line;
        const char *says;
    } cases[] = {
        {"the fuzzed text", std::string("vs_1_33333331\n; \0\0\0v0\nm4x4 r0, v0, c0\n", 38), 2, "NUL byte"},
        {"a NUL after good lines", std::string("vs_1_1\nmov oPos, v0\n\0", 21), 3, "NUL byte"},
        {"a version of too many digits", "vs_1_33333331\nmov oPos, v0\n", 1, "vs_1_33333331"},
        {"a version that does not exist", "\n; note\nps_9_9\nmov r0, c0\n", 3, "ps_9_9"},
        {"an instruction first", "/* a\nblock */ mov r0, v0\n", 2, "mov"},
    };
    for (const auto &c : cases) {
        AssembledShader shader;
        // Data and size are passed rather than a C string, so the embedded NULs reach the guard.
        EXPECT_FALSE(AssembleShaderText("s.vsh", c.text.data(), c.text.size(), shader)) << c.what;
        ASSERT_EQ(shader.messages.size(), 1u) << c.what;
        EXPECT_EQ(shader.messages[0].file, "s.vsh");
        EXPECT_EQ(shader.messages[0].line, c.line) << c.what;
        EXPECT_NE(shader.messages[0].text.find(c.says), std::string::npos) << shader.messages[0].text;
    }
}

TEST(ShaderGuard, CommentsAndBlankLinesMayComeBeforeTheVersion)
{
    // Line comments with // and ;, a two-line block comment, a blank line, leading spaces and a
    // trailing comment all surround the version, which must still read as vs_1_1.
    const std::string text = "// a pass-through\n; of position\n/* over\n two lines */\n\n  vs_1_1 ; here\n"
                             "dcl_position v0\nmov oPos, v0\n";
    AssembledShader shader;
    ASSERT_TRUE(AssembleShaderText("s.vsh", text.data(), text.size(), shader))
        << FormatShaderMessages(shader.messages);
    EXPECT_EQ(shader.VersionName(), "vs_1_1");
}
