/*
 * Turns Direct3D shader assembly text into 32-bit token words, and turns token words into GLSL
 * 1.20 source with a description of what that GLSL reads, all through MojoShader. Assembly goes
 * through three steps in order: RefuseText screens the text, the text is copied with a closing
 * line feed, and then it is assembled with every include refused. The library's errors become
 * ShaderMessage entries through CollectMessages. Parse results are held in ParseData, so the
 * library frees them on every return path. Both entry points reset their output first, so a failed
 * call never leaves old results behind.
 */
#include "platform/gpu/qim_shader_assembler.h"

#include "platform/files/qim_fs.h"

#include <mojoshader.h>

#include <cstring>
#include <memory>

namespace qim::platform {

namespace {

// Lets unique_ptr hand the parse data back to the library's own free function, so the early
// returns in both entry points free it too.
struct ParseDataFree {
    void operator()(const MOJOSHADER_parseData *data) const { MOJOSHADER_freeParseData(data); }
};
using ParseData = std::unique_ptr<const MOJOSHADER_parseData, ParseDataFree>;

// Appends every library error. A missing error file name falls back to `fileName`, and a position
// is kept only when `lines` is true and the position is above 0. TranslateShaderToGlsl passes
// false and an empty name, so its messages carry neither.
void CollectMessages(const MOJOSHADER_parseData &data, const std::string &fileName, bool lines,
                     std::vector<ShaderMessage> &out)
{
    for (int i = 0; i < data.error_count; ++i) {
        const MOJOSHADER_error &error = data.errors[i];
        ShaderMessage message;
        message.file = error.filename ? error.filename : fileName;
        message.line = lines && error.error_position > 0 ? error.error_position : 0;
        message.text = error.error ? error.error : "error";
        // RefuseInclude fails every include, so the library's wording for that failure is replaced
        // by one that names the real rule.
        if (message.text == "Include callback failed")
            message.text = "#include is not supported";
        out.push_back(std::move(message));
    }
}

// Returning 0 makes every include fail, so a shader can only be built from its own text.
int RefuseInclude(MOJOSHADER_includeType, const char *, const char *, const char **, unsigned int *, MOJOSHADER_malloc,
                  MOJOSHADER_free, void *)
{
    return 0;
}

// RefuseInclude never opens anything, so there is nothing to close.
void NoClose(const char *, MOJOSHADER_malloc, MOJOSHADER_free, void *) {}

// The first word of the text that is not blank space, a comment or a preprocessor line, and the
// line it is on; false when there is none.
bool FirstWord(const char *text, size_t size, std::string &word, int &line)
{
    line = 1;
    size_t i = 0;
    auto skipLine = [&] {
        while (i < size && text[i] != '\n')
            ++i;
    };
    while (i < size) {
        const char c = text[i];
        const char next = i + 1 < size ? text[i + 1] : '\0';
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == ';' || c == '#' || (c == '/' && next == '/')) {
            skipLine();
        } else if (c == '/' && next == '*') {
            for (i += 2; i < size && !(text[i] == '*' && i + 1 < size && text[i + 1] == '/'); ++i)
                line += text[i] == '\n';
            i += 2;
        } else {
            size_t end = i;
            // A word ends at a blank, a line end, ';', ',' or '/'. So "ps_1_1;x" yields "ps_1_1".
            while (end < size && !std::strchr(" \t\r\n;,/", text[end]))
                ++end;
            word.assign(text + i, end - i);
            return true;
        }
    }
    return false;
}

// Versions the assembler knows. It reads memory it never set when it is given text holding NUL
// bytes or a malformed version line (its lexer relies on a terminated string and its version
// parser on well-formed numbers), so only text it can take safely reaches it.
bool KnownVersion(std::string word)
{
    static const char *const kVersions[] = {"vs_1_1", "vs_2_0", "vs_2_x", "vs_3_0", "ps_1_1", "ps_1_2",
                                            "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_x", "ps_3_0"};
    // ASCII is lower-cased, so "VS_2_0" matches. The parameter is a copy, so the caller's word
    // keeps its original case for the message.
    for (char &c : word)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    for (const char *version : kVersions)
        if (word == version)
            return true;
    return false;
}

// A message when the text is not one to hand to the assembler.
bool RefuseText(const std::string &fileName, const char *text, size_t size, std::vector<ShaderMessage> &out)
{
    // Size 0 skips the scan, so a null pointer with no length is never read.
    if (const void *nul = size ? std::memchr(text, '\0', size) : nullptr) {
        const size_t at = size_t(static_cast<const char *>(nul) - text);
        int line = 1;
        for (size_t i = 0; i < at; ++i)
            line += text[i] == '\n';
        out.push_back({fileName, line, "the text holds a NUL byte"});
        return true;
    }
    std::string word;
    int line = 0;
    // Text with no word at all (empty, or only blanks and comments) is not refused here; the
    // assembler decides.
    if (FirstWord(text, size, word, line) && !KnownVersion(word)) {
        // Long first words are cut to 32 characters plus "..." to keep the message short.
        if (word.size() > 32)
            word = word.substr(0, 32) + "...";
        out.push_back({fileName, line,
                       "the text must begin with a shader version (vs_1_1, vs_2_0, vs_2_x, vs_3_0, ps_1_1 to "
                       "ps_1_4, ps_2_0, ps_2_x, ps_3_0), not \"" +
                           word + "\""});
        return true;
    }
    return false;
}

} // namespace

std::string AssembledShader::VersionName() const
{
    // Example: a pixel stage with major 2 and minor 0 gives "ps_2_0".
    return std::string(stage == ShaderStage::Vertex ? "vs_" : "ps_") + std::to_string(major) + "_" +
           std::to_string(minor);
}

bool AssembleShaderText(const std::string &fileName, const char *text, size_t size, AssembledShader &out)
{
    // Clears any code and messages from an earlier use of `out`.
    out = AssembledShader();
    // The length goes to the library as an unsigned int after one line feed is added. So at most
    // 0xFFFFFFFE bytes of text are accepted, making the source at most 0xFFFFFFFF bytes.
    if (size >= 0xFFFFFFFFu) {
        out.messages.push_back({fileName, 0, "file too large"});
        return false;
    }
    // A null `text` with size 0 is replaced by an empty string, so no null pointer reaches the
    // checks or the copy.
    if (RefuseText(fileName, size ? text : "", size, out.messages))
        return false;
    // The library's lexer never returns from a quote that runs to the end of the text: the text
    // always ends with a line feed, which closes it.
    std::string source(size ? text : "", size);
    source += '\n';
    // The null and zero argument pairs add no extra inputs. Includes go to RefuseInclude and
    // NoClose.
    ParseData data(MOJOSHADER_assemble(fileName.c_str(), source.data(), unsigned(source.size()), nullptr, 0, nullptr,
                                       0, nullptr, 0, RefuseInclude, NoClose, nullptr, nullptr, nullptr));
    CollectMessages(*data, fileName, true, out.messages);
    const bool typed =
        data->shader_type == MOJOSHADER_TYPE_VERTEX || data->shader_type == MOJOSHADER_TYPE_PIXEL;
    // Success needs no errors and a vertex or pixel type, plus output that is whole 32-bit words
    // with at least one of them. If the library failed without saying why, a single generic
    // message is added.
    if (data->error_count > 0 || !data->output || data->output_len < 4 || data->output_len % 4 != 0 || !typed) {
        if (out.messages.empty())
            out.messages.push_back({fileName, 0, "no shader code"});
        return false;
    }
    // Example: 48 output bytes become 12 code words.
    out.code.resize(size_t(data->output_len) / 4);
    std::memcpy(out.code.data(), data->output, size_t(data->output_len));
    out.stage = data->shader_type == MOJOSHADER_TYPE_VERTEX ? ShaderStage::Vertex : ShaderStage::Pixel;
    out.major = uint32_t(data->major_ver);
    out.minor = uint32_t(data->minor_ver);
    // A negative instruction count from the library is stored as 0.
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
    // `out` is reset, but `messages` is only appended to, so the caller decides when to clear it.
    out = GlslShader();
    // Code must be at least one whole 32-bit word before the library sees it.
    if (!code || bytes < 4 || bytes % 4 != 0) {
        messages.push_back({"", 0, "no shader code"});
        return false;
    }
    // Parses with the GLSL 1.20 profile and "main" as the entry name. The trailing null and zero
    // pairs add no swizzles, sampler maps or allocator.
    ParseData data(MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", static_cast<const unsigned char *>(code),
                                    bytes, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr));
    CollectMessages(*data, "", false, messages);
    const bool typed =
        data->shader_type == MOJOSHADER_TYPE_VERTEX || data->shader_type == MOJOSHADER_TYPE_PIXEL;
    if (data->error_count > 0 || !data->output || data->output_len <= 0 || !typed) {
        // A generic message is added only when the library reported no errors of its own.
        if (data->error_count == 0)
            messages.push_back({"", 0, "the shader cannot be translated"});
        return false;
    }
    out.stage = data->shader_type == MOJOSHADER_TYPE_VERTEX ? ShaderStage::Vertex : ShaderStage::Pixel;
    out.source.assign(data->output, size_t(data->output_len));
    out.instructions = uint32_t(data->instruction_count > 0 ? data->instruction_count : 0);
    for (int i = 0; i < data->uniform_count; ++i) {
        const MOJOSHADER_uniform &u = data->uniforms[i];
        // Only float registers with a valid index are kept; other uniform types are skipped.
        if (u.type != MOJOSHADER_UNIFORM_FLOAT || u.index < 0)
            continue;
        GlslUniform uniform;
        uniform.registerIndex = uint32_t(u.index);
        // A uniform with no array count covers one register.
        uniform.count = u.array_count > 0 ? uint32_t(u.array_count) : 1;
        if (u.constant) {
            // A constant array is filled from the shader's own definitions.
            uniform.fixedValues.assign(size_t(uniform.count) * 4, 0.0f);
            // Each float constant whose register lies inside this array fills its four-float slot;
            // registers with no definition stay zero. Example: array at register 10 with count 3
            // and a constant at register 11 fills floats 4 to 7.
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
    // Inputs are collected only for vertex code, and only for attributes that have a name and a
    // non-negative usage.
    if (out.stage == ShaderStage::Vertex)
        for (int i = 0; i < data->attribute_count; ++i)
            if (data->attributes[i].name && data->attributes[i].usage >= 0)
                out.inputs.push_back(
                    {uint32_t(data->attributes[i].usage), uint32_t(data->attributes[i].index), data->attributes[i].name});
    return true;
}

} // namespace qim::platform
