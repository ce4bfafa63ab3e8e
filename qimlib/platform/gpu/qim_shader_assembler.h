#pragma once
// Direct3D shader assembler text made into shader code, and shader code translated to GLSL 1.20:
// the one place that talks to the shader library.

#include <cstdint>
#include <string>
#include <vector>

namespace qim::platform {

enum class ShaderStage { Vertex, Pixel };

// One message of the assembler or the translator; line 0 when it names no line.
struct ShaderMessage {
    std::string file;
    int line = 0;
    std::string text;
};

// Shader code as the device takes it, with what the assembler said about it.
struct AssembledShader {
    std::vector<uint32_t> code; // empty when assembling failed
    ShaderStage stage = ShaderStage::Vertex;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t instructions = 0; // instruction slots used
    std::vector<ShaderMessage> messages;

    bool Ok() const { return !code.empty(); }
    // "vs_1_1", "ps_2_0", ...
    std::string VersionName() const;
};

// Assembles `size` bytes of text; `fileName` names it in the messages. Include lines are refused:
// a shader file reads nothing but itself.
bool AssembleShaderText(const std::string &fileName, const char *text, size_t size, AssembledShader &out);
// Reads and assembles the file at `path` (resolved as files are); an unreadable file is a message.
bool AssembleShaderFile(const std::string &path, AssembledShader &out);

// "FILE:LINE: message" lines (or "FILE: message" without a line), each ending in a line feed.
std::string FormatShaderMessages(const std::vector<ShaderMessage> &messages);

// What a shader's GLSL reads: constant registers packed into one vec4 array in this order,
// samplers by stage, and vertex inputs by usage.
struct GlslUniform {
    uint32_t registerIndex = 0;
    uint32_t count = 1;                    // registers from registerIndex
    std::vector<float> fixedValues;        // a constant array: 4 floats per register, set once
};
struct GlslSampler {
    uint32_t stage = 0;
    std::string name;
};
struct GlslInput {
    uint32_t usage = 0; // DeclUsage numbering
    uint32_t index = 0;
    std::string name;
};
struct GlslShader {
    ShaderStage stage = ShaderStage::Vertex;
    std::string source;
    std::string uniformArray; // name of the vec4 array of constants; empty when there is none
    std::vector<GlslUniform> uniforms;
    std::vector<GlslSampler> samplers;
    std::vector<GlslInput> inputs;
    uint32_t instructions = 0;
};

// Translates `bytes` bytes of shader code; false with messages when the code is not valid.
bool TranslateShaderToGlsl(const void *code, uint32_t bytes, GlslShader &out, std::vector<ShaderMessage> &messages);

} // namespace qim::platform
