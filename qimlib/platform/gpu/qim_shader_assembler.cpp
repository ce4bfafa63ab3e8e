#include "platform/gpu/qim_shader_assembler.h"

#include "platform/files/qim_fs.h"

#include <mojoshader.h>

#include <cstring>
#include <memory>

namespace qim::platform {

namespace {

struct ParseDataFree {
    void operator()(const MOJOSHADER_parseData *data) const { MOJOSHADER_freeParseData(data); }
};
using ParseData = std::unique_ptr<const MOJOSHADER_parseData, ParseDataFree>;

void CollectMessages(const MOJOSHADER_parseData &data, const std::string &fileName, bool lines,
                     std::vector<ShaderMessage> &out)
{
    for (int i = 0; i < data.error_count; ++i) {
        const MOJOSHADER_error &error = data.errors[i];
        ShaderMessage message;
        message.file = error.filename ? error.filename : fileName;
        message.line = lines && error.error_position > 0 ? error.error_position : 0;
        message.text = error.error ? error.error : "error";
        if (message.text == "Include callback failed")
            message.text = "#include is not supported";
        out.push_back(std::move(message));
    }
}

int RefuseInclude(MOJOSHADER_includeType, const char *, const char *, const char **, unsigned int *, MOJOSHADER_malloc,
                  MOJOSHADER_free, void *)
{
    return 0;
}

void NoClose(const char *, MOJOSHADER_malloc, MOJOSHADER_free, void *) {}

} // namespace

std::string AssembledShader::VersionName() const
{
    return std::string(stage == ShaderStage::Vertex ? "vs_" : "ps_") + std::to_string(major) + "_" +
           std::to_string(minor);
}

bool AssembleShaderText(const std::string &fileName, const char *text, size_t size, AssembledShader &out)
{
    out = AssembledShader();
    if (size >= 0xFFFFFFFFu) {
        out.messages.push_back({fileName, 0, "file too large"});
        return false;
    }
    // The library's lexer never returns from a quote that runs to the end of the text: the text
    // always ends with a line feed, which closes it.
    std::string source(size ? text : "", size);
    source += '\n';
    ParseData data(MOJOSHADER_assemble(fileName.c_str(), source.data(), unsigned(source.size()), nullptr, 0, nullptr,
                                       0, nullptr, 0, RefuseInclude, NoClose, nullptr, nullptr, nullptr));
    CollectMessages(*data, fileName, true, out.messages);
    const bool typed =
        data->shader_type == MOJOSHADER_TYPE_VERTEX || data->shader_type == MOJOSHADER_TYPE_PIXEL;
    if (data->error_count > 0 || !data->output || data->output_len < 4 || data->output_len % 4 != 0 || !typed) {
        if (out.messages.empty())
            out.messages.push_back({fileName, 0, "no shader code"});
        return false;
    }
    out.code.resize(size_t(data->output_len) / 4);
    std::memcpy(out.code.data(), data->output, size_t(data->output_len));
    out.stage = data->shader_type == MOJOSHADER_TYPE_VERTEX ? ShaderStage::Vertex : ShaderStage::Pixel;
    out.major = uint32_t(data->major_ver);
    out.minor = uint32_t(data->minor_ver);
    out.instructions = uint32_t(data->instruction_count > 0 ? data->instruction_count : 0);
    return true;
}

bool AssembleShaderFile(const std::string &path, AssembledShader &out)
{
    FileContents contents;
    if (!ReadWholeFile(path, contents)) {
        out = AssembledShader();
        out.messages.push_back({path, 0, "cannot read the file"});
        return false;
    }
    return AssembleShaderText(path, contents.data.get(), contents.size, out);
}

std::string FormatShaderMessages(const std::vector<ShaderMessage> &messages)
{
    std::string text;
    for (const ShaderMessage &message : messages) {
        text += message.file;
        if (message.line > 0)
            text += ":" + std::to_string(message.line);
        text += ": " + message.text + "\n";
    }
    return text;
}

bool TranslateShaderToGlsl(const void *code, uint32_t bytes, GlslShader &out, std::vector<ShaderMessage> &messages)
{
    out = GlslShader();
    if (!code || bytes < 4 || bytes % 4 != 0) {
        messages.push_back({"", 0, "no shader code"});
        return false;
    }
    ParseData data(MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", static_cast<const unsigned char *>(code),
                                    bytes, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr));
    CollectMessages(*data, "", false, messages);
    const bool typed =
        data->shader_type == MOJOSHADER_TYPE_VERTEX || data->shader_type == MOJOSHADER_TYPE_PIXEL;
    if (data->error_count > 0 || !data->output || data->output_len <= 0 || !typed) {
        if (data->error_count == 0)
            messages.push_back({"", 0, "the shader cannot be translated"});
        return false;
    }
    out.stage = data->shader_type == MOJOSHADER_TYPE_VERTEX ? ShaderStage::Vertex : ShaderStage::Pixel;
    out.source.assign(data->output, size_t(data->output_len));
    out.instructions = uint32_t(data->instruction_count > 0 ? data->instruction_count : 0);
    for (int i = 0; i < data->uniform_count; ++i) {
        const MOJOSHADER_uniform &u = data->uniforms[i];
        if (u.type != MOJOSHADER_UNIFORM_FLOAT || u.index < 0)
            continue;
        GlslUniform uniform;
        uniform.registerIndex = uint32_t(u.index);
        uniform.count = u.array_count > 0 ? uint32_t(u.array_count) : 1;
        if (u.constant) {
            // A constant array is filled from the shader's own definitions.
            uniform.fixedValues.assign(size_t(uniform.count) * 4, 0.0f);
            for (int c = 0; c < data->constant_count; ++c) {
                const MOJOSHADER_constant &k = data->constants[c];
                if (k.type != MOJOSHADER_UNIFORM_FLOAT || k.index < u.index ||
                    uint32_t(k.index - u.index) >= uniform.count)
                    continue;
                std::memcpy(&uniform.fixedValues[size_t(k.index - u.index) * 4], k.value.f, sizeof k.value.f);
            }
        }
        out.uniforms.push_back(std::move(uniform));
    }
    if (!out.uniforms.empty())
        out.uniformArray = out.stage == ShaderStage::Vertex ? "vs_uniforms_vec4" : "ps_uniforms_vec4";
    for (int i = 0; i < data->sampler_count; ++i)
        if (data->samplers[i].name && data->samplers[i].index >= 0)
            out.samplers.push_back({uint32_t(data->samplers[i].index), data->samplers[i].name});
    if (out.stage == ShaderStage::Vertex)
        for (int i = 0; i < data->attribute_count; ++i)
            if (data->attributes[i].name && data->attributes[i].usage >= 0)
                out.inputs.push_back(
                    {uint32_t(data->attributes[i].usage), uint32_t(data->attributes[i].index), data->attributes[i].name});
    return true;
}

} // namespace qim::platform
