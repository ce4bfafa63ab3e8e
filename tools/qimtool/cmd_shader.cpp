// qimtool shader check FILE: assembles a shader file and translates it as the OpenGL device
// would; prints its stage, version and instruction count, or the assembler's messages.
#include "qimtool.h"

#include "platform/gpu/qim_shader_assembler.h"

#include <cstdio>

namespace qimtool {
namespace {

int RunShader(const std::vector<std::string> &args)
{
    using namespace qim::platform;
    if (args.size() != 2 || args[0] != "check") {
        std::fputs("usage: qimtool shader check FILE\n", stderr);
        return kUsage;
    }
    const std::string &path = args[1];
    AssembledShader shader;
    if (!AssembleShaderFile(path, shader)) {
        std::fputs(FormatShaderMessages(shader.messages).c_str(), stderr);
        return kFileError;
    }
    GlslShader glsl;
    std::vector<ShaderMessage> messages;
    if (!TranslateShaderToGlsl(shader.code.data(), uint32_t(shader.code.size() * 4), glsl, messages)) {
        // The translator names no file and counts bytes, not lines.
        for (ShaderMessage &message : messages) {
            message.file = path;
            message.line = 0;
        }
        std::fputs(FormatShaderMessages(messages).c_str(), stderr);
        return kFileError;
    }
    std::printf("{\"kind\": \"shader\", \"stage\": \"%s\", \"version\": \"%s\", \"instructions\": %u}\n",
                shader.stage == ShaderStage::Vertex ? "vertex" : "pixel", shader.VersionName().c_str(),
                shader.instructions);
    return kOk;
}

const RegisterCommand kShader({"shader", "check FILE   assemble and translate a vertex or pixel shader file", RunShader});

} // namespace
} // namespace qimtool
