// Feeds bytes to the shader assembler as a shader file's text; what assembles is translated to
// GLSL as the OpenGL device would, and both say what went wrong when they refuse.
#include "fuzz_support.h"
#include "platform/gpu/qim_shader_assembler.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace qim::platform;
    AssembledShader shader;
    const bool ok = AssembleShaderText("fuzz.vsh", reinterpret_cast<const char *>(data), size, shader);
    fuzz::Require(ok == shader.Ok());
    fuzz::Require(ok || !shader.messages.empty());
    if (!ok) {
        fuzz::Require(!FormatShaderMessages(shader.messages).empty());
        return 0;
    }
    fuzz::Require(shader.code.front() >> 16 == (shader.stage == ShaderStage::Vertex ? 0xFFFEu : 0xFFFFu));
    GlslShader glsl;
    std::vector<ShaderMessage> messages;
    if (TranslateShaderToGlsl(shader.code.data(), uint32_t(shader.code.size() * 4), glsl, messages)) {
        fuzz::Require(glsl.stage == shader.stage);
        fuzz::Require(!glsl.source.empty());
        fuzz::Require(glsl.uniformArray.empty() == glsl.uniforms.empty());
    } else {
        fuzz::Require(!messages.empty());
    }
    return 0;
}
