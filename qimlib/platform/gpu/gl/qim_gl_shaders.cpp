#include "platform/gpu/gl/qim_gl_shaders.h"

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/system/qim_message_sink.h"

#include <cstring>
#include <string>

namespace qim::platform {

namespace {

// The fixed function's vertex half for a pixel shader alone: the transforms the device loaded, the
// vertex colour lit as the fixed function lights it (when lighting is on), and texture sets 0 and 1
// untransformed.
const char *const kVertexStandIn = R"(#version 120
uniform vec3 qim_lighting; // x: lit, y: the vertex colour is the diffuse colour, z: the vertices have normals
uniform float qim_light_on[8];
void main()
{
    gl_Position = ftransform();
    vec4 colour = gl_Color;
    vec3 specular = vec3(0.0);
    if (qim_lighting.x > 0.5) {
        vec4 diffuse = qim_lighting.y > 0.5 ? gl_Color : gl_FrontMaterial.diffuse;
        vec4 sum = gl_FrontMaterial.emission + gl_LightModel.ambient * gl_FrontMaterial.ambient;
        vec3 eye = vec3(gl_ModelViewMatrix * gl_Vertex);
        vec3 n = normalize(gl_NormalMatrix * gl_Normal);
        vec3 toEye = normalize(-eye);
        for (int i = 0; i < 8; ++i) {
            if (qim_light_on[i] < 0.5)
                continue;
            vec4 p = gl_LightSource[i].position;
            vec3 l = p.xyz - eye * p.w;
            float d = length(l);
            l = d > 0.0 ? l / d : vec3(0.0, 0.0, 1.0);
            float att = 1.0;
            if (p.w != 0.0) {
                att = 1.0 / max(gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * d +
                                gl_LightSource[i].quadraticAttenuation * d * d, 1e-6);
                if (gl_LightSource[i].spotCutoff <= 90.0) {
                    float c = dot(-l, normalize(gl_LightSource[i].spotDirection));
                    att *= c < gl_LightSource[i].spotCosCutoff ? 0.0 : pow(max(c, 0.0), gl_LightSource[i].spotExponent);
                }
            }
            sum += att * gl_LightSource[i].ambient * gl_FrontMaterial.ambient;
            if (qim_lighting.z > 0.5) {
                float lambert = max(dot(n, l), 0.0);
                sum += att * lambert * gl_LightSource[i].diffuse * diffuse;
                if (lambert > 0.0) {
                    float h = max(dot(n, normalize(l + toEye)), 0.0);
                    specular += att * pow(h, max(gl_FrontMaterial.shininess, 1e-3)) *
                                gl_LightSource[i].specular.rgb * gl_FrontMaterial.specular.rgb;
                }
            }
        }
        colour = vec4(sum.rgb, diffuse.a);
    }
    gl_FrontColor = clamp(colour, 0.0, 1.0);
    gl_FrontSecondaryColor = vec4(clamp(specular, 0.0, 1.0), 0.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord1;
}
)";

// The fixed function's pixel half for a vertex shader alone: stage 0 modulating the texture by
// the vertex colour (the colour alone when stage 0 has no texture), its alpha from the texture,
// the vertex or both as the stage's alpha operation says; later stages are left out.
const char *const kPixelStandIn = R"(#version 120
uniform sampler2D qim_stage0;
uniform float qim_textured;
uniform vec2 qim_alpha; // x: the texture's alpha counts, y: the vertex's alpha counts
void main()
{
    vec4 texel = mix(vec4(1.0), texture2D(qim_stage0, gl_TexCoord[0].xy), qim_textured);
    float alpha = mix(1.0, texel.a, qim_alpha.x) * mix(1.0, gl_Color.a, qim_alpha.y);
    gl_FragColor = vec4(gl_Color.rgb * texel.rgb, alpha);
}
)";

// Shader code gives Direct3D's clip space; the frame's rows are stored top first and GL's depth
// runs -1..1, as the fixed function's projection accounts for.
std::string VertexSource(const std::string &translated)
{
    // The first line stays first because it holds the GLSL version directive; text without a
    // newline is returned as it is, without the wrapper.
    const size_t firstLine = translated.find('\n');
    if (firstLine == std::string::npos)
        return translated;
    // The translated main is renamed and wrapped: y is negated, and z = 2z - w maps 0..w onto
    // -w..w, so z = 0 gives -w and z = w gives w.
    return translated.substr(0, firstLine + 1) + "#define main qim_shader_main\n" + translated.substr(firstLine + 1) +
           "\n#undef main\n"
           "void main()\n"
           "{\n"
           "    qim_shader_main();\n"
           "    gl_Position.y = -gl_Position.y;\n"
           "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
           "}\n";
}

GLuint Compile(GLenum type, const std::string &source)
{
    // Any failure returns 0, and a shader that did not compile is deleted after its log is
    // written.
    const GLuint shader = glCreateShader(type);
    if (!shader)
        return 0;
    const char *text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    char log[1024] = {};
    // One byte is left out so the zero-filled buffer stays terminated even for a log longer than
    // it.
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    DebugOutput(("GLSL compile failed: " + std::string(log) + "\n").c_str());
    glDeleteShader(shader);
    return 0;
}

} // namespace

CGLShaderObject::CGLShaderObject(std::shared_ptr<CGLShaderPrograms> programs, GlslShader glsl, GLuint name)
    : programs_(std::move(programs)), glsl_(std::move(glsl)), name_(name)
{
    // The id keys this shader's programs in the set and is what Use looks it up by.
    id_ = programs_->Register(this);
}

CGLShaderObject::~CGLShaderObject()
{
    // Programs linked with this shader are dropped before the shader itself is deleted.
    programs_->Forget(id_);
    if (name_ && MakeGLCurrent(*programs_->context_))
        glDeleteShader(name_);
}

CGLShaderPrograms::~CGLShaderPrograms()
{
    // Without a current context nothing is deleted.
    if (!MakeGLCurrent(*context_))
        return;
    for (auto &entry : programs_)
        glDeleteProgram(entry.second.name);
    if (vertexStandIn_)
        glDeleteShader(vertexStandIn_);
    if (pixelStandIn_)
        glDeleteShader(pixelStandIn_);
}

Result CGLShaderPrograms::Create(const std::shared_ptr<CGLShaderPrograms> &self, ShaderStage stage, const void *code,
                                 uint32_t bytes, std::unique_ptr<CGLShaderObject> &out)
{
    out.reset();
    GlslShader glsl;
    std::vector<ShaderMessage> messages;
    // Translation must succeed and give the stage asked for; anything else is InvalidCall with the
    // translator's messages logged.
    if (!TranslateShaderToGlsl(code, bytes, glsl, messages) || glsl.stage != stage) {
        DebugOutput(("shader code not translated: " + FormatShaderMessages(messages)).c_str());
        return Result::InvalidCall;
    }
    if (!MakeGLCurrent(*self->context_))
        return Result::DeviceLost;
    const bool vertex = stage == ShaderStage::Vertex;
    const GLuint name =
        Compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, vertex ? VertexSource(glsl.source) : glsl.source);
    if (!name)
        return Result::Fail;
    // The object holds the set through `self`, so the set lives at least as long as any shader
    // made from it.
    out = std::make_unique<CGLShaderObject>(self, std::move(glsl), name);
    return Result::Ok;
}

uint32_t CGLShaderPrograms::Register(CGLShaderObject *object)
{
    // Ids are never reused while the set lives, so a program key cannot match a shader made later.
    const uint32_t id = ++lastId_;
    live_[id] = object;
    return id;
}

void CGLShaderPrograms::Forget(uint32_t id)
{
    live_.erase(id);
    const bool current = MakeGLCurrent(*context_);
    // Every program whose key names the id in either half goes; map entries are erased even when
    // GL deletion is impossible.
    for (auto it = programs_.begin(); it != programs_.end();) {
        if (it->first.first == id || it->first.second == id) {
            if (current)
                glDeleteProgram(it->second.name);
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
}

CGLShaderObject *CGLShaderPrograms::Find(uint32_t id) const
{
    const auto found = live_.find(id);
    return found == live_.end() ? nullptr : found->second;
}

GLuint CGLShaderPrograms::StandIn(ShaderStage stage)
{
    GLuint &slot = stage == ShaderStage::Vertex ? vertexStandIn_ : pixelStandIn_;
    if (!slot)
        slot = stage == ShaderStage::Vertex ? Compile(GL_VERTEX_SHADER, kVertexStandIn)
                                            : Compile(GL_FRAGMENT_SHADER, kPixelStandIn);
    return slot;
}

bool CGLShaderPrograms::Link(CGLShaderObject *vertex, CGLShaderObject *pixel, Program &out)
{
    const GLuint vertexName = vertex ? vertex->Name() : StandIn(ShaderStage::Vertex);
    const GLuint pixelName = pixel ? pixel->Name() : StandIn(ShaderStage::Pixel);
    if (!vertexName || !pixelName)
        return false;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexName);
    glAttachShader(program, pixelName);
    glLinkProgram(program);
    // Detached at once, so deleting a shader later does not wait on the programs linked with it.
    glDetachShader(program, vertexName);
    glDetachShader(program, pixelName);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        DebugOutput(("GLSL link failed: " + std::string(log) + "\n").c_str());
        glDeleteProgram(program);
        return false;
    }
    out.name = program;
    if (vertex) {
        if (!vertex->Glsl().uniformArray.empty())
            out.vsArray = glGetUniformLocation(program, vertex->Glsl().uniformArray.c_str());
        for (const GlslInput &input : vertex->Glsl().inputs)
            out.inputs.push_back(glGetAttribLocation(program, input.name.c_str()));
    } else {
        out.lighting = glGetUniformLocation(program, "qim_lighting");
        out.lightOn = glGetUniformLocation(program, "qim_light_on");
    }
    if (pixel) {
        if (!pixel->Glsl().uniformArray.empty())
            out.psArray = glGetUniformLocation(program, pixel->Glsl().uniformArray.c_str());
        for (const GlslSampler &sampler : pixel->Glsl().samplers)
            out.samplers.emplace_back(glGetUniformLocation(program, sampler.name.c_str()), sampler.stage);
    } else {
        out.textured = glGetUniformLocation(program, "qim_textured");
        out.alpha = glGetUniformLocation(program, "qim_alpha");
        out.stage0 = glGetUniformLocation(program, "qim_stage0");
    }
    return true;
}

void CGLShaderPrograms::LoadConstants(const GlslShader &glsl, GLint location, const float (*constants)[4])
{
    // Nothing is loaded when the array was optimised away (location -1) or the shader reads no
    // constants.
    if (location < 0 || glsl.uniforms.empty())
        return;
    scratch_.clear();
    // One flat array in uniform order: fixed values as given, else `count` registers from
    // `constants`; registerIndex 4 with count 2 adds constants[4] and constants[5], and any
    // register past kMaxShaderConstants adds four zeros.
    for (const GlslUniform &uniform : glsl.uniforms) {
        if (!uniform.fixedValues.empty()) {
            scratch_.insert(scratch_.end(), uniform.fixedValues.begin(), uniform.fixedValues.end());
            continue;
        }
        for (uint32_t i = 0; i < uniform.count; ++i) {
            const uint32_t reg = uniform.registerIndex + i;
            if (reg < kMaxShaderConstants)
                scratch_.insert(scratch_.end(), constants[reg], constants[reg] + 4);
            else
                scratch_.insert(scratch_.end(), 4, 0.0f);
        }
    }
    glUniform4fv(location, GLsizei(scratch_.size() / 4), scratch_.data());
}

bool CGLShaderPrograms::Use(uint32_t vertexId, uint32_t pixelId, const float (*vsConstants)[4],
                            const float (*psConstants)[4], const GLStageZero &stage, const GLVertexLighting &lighting)
{
    // Cleared first, so after a failed Use, BindInputs and Finish have nothing to undo.
    current_ = nullptr;
    currentVertex_ = nullptr;
    CGLShaderObject *vertex = Find(vertexId);
    CGLShaderObject *pixel = Find(pixelId);
    // Unknown ids count as missing; with both missing the draw stays with the fixed function.
    if (!vertex && !pixel)
        return false;
    // A missing half is keyed as 0, so a pixel shader alone shares one program whatever vertex id
    // was passed.
    const std::pair<uint32_t, uint32_t> key(vertex ? vertexId : 0, pixel ? pixelId : 0);
    auto found = programs_.find(key);
    if (found == programs_.end()) {
        Program program;
        if (!Link(vertex, pixel, program))
            program.name = 0; // remembered, so a pair that fails is not linked again every draw
        found = programs_.emplace(key, std::move(program)).first;
    }
    const Program &program = found->second;
    if (!program.name)
        return false;
    glUseProgram(program.name);
    if (vertex) {
        LoadConstants(vertex->Glsl(), program.vsArray, vsConstants);
    } else {
        if (program.lighting >= 0)
            glUniform3f(program.lighting, lighting.lit ? 1.0f : 0.0f, lighting.colourMaterial ? 1.0f : 0.0f,
                        lighting.normals ? 1.0f : 0.0f);
        if (program.lightOn >= 0) {
            GLfloat on[GLVertexLighting::kLights];
            for (size_t i = 0; i < GLVertexLighting::kLights; ++i)
                on[i] = lighting.lights[i] ? 1.0f : 0.0f;
            glUniform1fv(program.lightOn, GLsizei(GLVertexLighting::kLights), on);
        }
    }
    if (pixel) {
        LoadConstants(pixel->Glsl(), program.psArray, psConstants);
        // Each sampler reads the texture unit whose index is its stage.
        for (const auto &[location, stage] : program.samplers)
            if (location >= 0)
                glUniform1i(location, GLint(stage));
    } else {
        if (program.stage0 >= 0)
            glUniform1i(program.stage0, 0);
        if (program.textured >= 0)
            glUniform1f(program.textured, stage.textured ? 1.0f : 0.0f);
        if (program.alpha >= 0)
            glUniform2f(program.alpha, stage.textureAlpha ? 1.0f : 0.0f, stage.vertexAlpha ? 1.0f : 0.0f);
    }
    current_ = &program;
    currentVertex_ = vertex;
    return true;
}

void CGLShaderPrograms::BindInputs(const GLVertexSource &source)
{
    if (!current_ || !currentVertex_)
        return;
    const std::vector<GlslInput> &inputs = currentVertex_->Glsl().inputs;
    for (size_t i = 0; i < inputs.size() && i < current_->inputs.size(); ++i) {
        const GLint location = current_->inputs[i];
        if (location < 0)
            continue;
        const GlslInput &input = inputs[i];
        const auto attribute = [&](GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *at) {
            glEnableVertexAttribArray(GLuint(location));
            glVertexAttribPointer(GLuint(location), size, type, normalized, stride, at);
            enabled_.push_back(location);
        };
        const DeclUsage usage = DeclUsage(input.usage);
        // Only set 0 of position, normal and colour is fed; texture sets are 2 floats, 8 bytes
        // apart, so set 1 starts 8 bytes into each vertex.
        if (usage == DeclUsage::Position && input.index == 0) {
            attribute(3, GL_FLOAT, GL_FALSE, source.positionStride, source.position);
        } else if (usage == DeclUsage::Normal && input.index == 0 && source.normal) {
            attribute(3, GL_FLOAT, GL_FALSE, source.normalStride, source.normal);
        } else if (usage == DeclUsage::Color && input.index == 0 && source.color) {
            // A size of GL_BGRA swaps the colour's bytes into order, and the unsigned bytes are
            // normalised to 0..1.
            attribute(source.colorBgra ? GL_BGRA : 4, GL_UNSIGNED_BYTE, GL_TRUE, source.colorStride, source.color);
        } else if (usage == DeclUsage::TexCoord && input.index < source.texSets) {
            attribute(2, GL_FLOAT, GL_FALSE, source.texStride,
                      static_cast<const uint8_t *>(source.tex) + size_t(input.index) * 8);
        } else {
            // A part the vertices lack reads as Direct3D gives it: 0, 0, 0, 1 (colours opaque white).
            glDisableVertexAttribArray(GLuint(location));
            // A constant attribute: colours read opaque white, anything else 0, 0, 0, 1.
            if (usage == DeclUsage::Color)
                glVertexAttrib4f(GLuint(location), 1.0f, 1.0f, 1.0f, 1.0f);
            else
                glVertexAttrib4f(GLuint(location), 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

void CGLShaderPrograms::Finish()
{
    // Only the arrays BindInputs enabled are switched off, so the next draw starts with none left
    // on.
    for (GLint location : enabled_)
        glDisableVertexAttribArray(GLuint(location));
    enabled_.clear();
    // Program 0 returns the next draw to the fixed function.
    if (current_)
        glUseProgram(0);
    current_ = nullptr;
    currentVertex_ = nullptr;
}

} // namespace qim::platform
