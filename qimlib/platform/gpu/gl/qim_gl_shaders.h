#pragma once
// Shaders of the OpenGL device: shader code translated to GLSL, compiled, and linked in pairs; a
// missing half is a small GLSL stand-in for the fixed function. Internal to the platform.

#include <epoxy/gl.h>

#include "platform/gpu/qim_device.h"
#include "platform/gpu/qim_shader_assembler.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qim::platform {

struct GLContextState;
class CGLShaderPrograms;

class CGLVertexDeclaration : public CDeviceVertexDeclaration {
public:
    explicit CGLVertexDeclaration(uint32_t fvf) : fvf_(fvf) {}
    uint32_t GetFVF() const override { return fvf_; }

private:
    uint32_t fvf_;
};

// One compiled GLSL shader object of either stage, known to its programs by id.
class CGLShaderObject {
public:
    CGLShaderObject(std::shared_ptr<CGLShaderPrograms> programs, GlslShader glsl, GLuint name);
    ~CGLShaderObject();
    CGLShaderObject(const CGLShaderObject &) = delete;
    CGLShaderObject &operator=(const CGLShaderObject &) = delete;
    uint32_t Id() const { return id_; }
    GLuint Name() const { return name_; }
    const GlslShader &Glsl() const { return glsl_; }

private:
    std::shared_ptr<CGLShaderPrograms> programs_;
    GlslShader glsl_;
    GLuint name_;
    uint32_t id_;
};

class CGLVertexShader : public CDeviceVertexShader {
public:
    explicit CGLVertexShader(std::unique_ptr<CGLShaderObject> object) : object_(std::move(object)) {}
    CGLShaderObject &Object() const { return *object_; }

private:
    std::unique_ptr<CGLShaderObject> object_;
};

class CGLPixelShader : public CDevicePixelShader {
public:
    explicit CGLPixelShader(std::unique_ptr<CGLShaderObject> object) : object_(std::move(object)) {}
    CGLShaderObject &Object() const { return *object_; }

private:
    std::unique_ptr<CGLShaderObject> object_;
};

// Where a draw's vertex parts are: offsets into the bound array buffer or client pointers.
struct GLVertexSource {
    const void *position = nullptr; // 3 floats
    GLsizei positionStride = 0;
    const void *normal = nullptr;   // 3 floats, null for none
    GLsizei normalStride = 0;
    const void *color = nullptr;    // 4 bytes, null for none
    GLsizei colorStride = 0;
    bool colorBgra = false;         // bytes B, G, R, A rather than R, G, B, A
    const void *tex = nullptr;      // texSets pairs of floats from here
    GLsizei texStride = 0;
    uint32_t texSets = 0;
};

// What the fixed function's stage 0 does, for the stand-in of a missing pixel shader.
struct GLStageZero {
    bool textured = true;      // samples its texture (else the colour passes alone)
    bool textureAlpha = true;  // alpha from the texture
    bool vertexAlpha = false;  // alpha from the vertex colour
};

// How the fixed function lights vertices, for the stand-in of a missing vertex shader.
struct GLVertexLighting {
    static constexpr size_t kLights = 8;
    bool lit = false;            // lighting is on
    bool colourMaterial = false; // the vertex colour stands for the material's diffuse colour
    bool normals = false;        // the vertices have normals (without, only ambient and emissive light)
    bool lights[kLights] = {};   // which lights are on
};

// The shaders made on one context and the programs linked from them.
class CGLShaderPrograms {
public:
    explicit CGLShaderPrograms(std::shared_ptr<GLContextState> context) : context_(std::move(context)) {}
    ~CGLShaderPrograms();
    CGLShaderPrograms(const CGLShaderPrograms &) = delete;
    CGLShaderPrograms &operator=(const CGLShaderPrograms &) = delete;

    // Translates and compiles shader code of `stage`; InvalidCall for code that is not of it.
    static Result Create(const std::shared_ptr<CGLShaderPrograms> &self, ShaderStage stage, const void *code,
                         uint32_t bytes, std::unique_ptr<CGLShaderObject> &out);
    // The shader of that id while it lives.
    CGLShaderObject *Find(uint32_t id) const;
    // Makes the program of the pair current with its constants (ids 0: the fixed function for that
    // stage); `stage` is what the stand-in pixel half does, `lighting` how the stand-in vertex half lights. False when it cannot link: the fixed
    // function draws.
    bool Use(uint32_t vertexId, uint32_t pixelId, const float (*vsConstants)[4], const float (*psConstants)[4],
             const GLStageZero &stage, const GLVertexLighting &lighting);
    // Points the current vertex shader's inputs at a draw's vertices (after Use).
    void BindInputs(const GLVertexSource &source);
    // Back to the fixed function after a draw.
    void Finish();

private:
    friend class CGLShaderObject;
    struct Program {
        GLuint name = 0;
        GLint vsArray = -1, psArray = -1;
        GLint textured = -1, stage0 = -1, alpha = -1;
        GLint lighting = -1, lightOn = -1;
        std::vector<std::pair<GLint, uint32_t>> samplers; // location, stage
        std::vector<GLint> inputs;                        // per input of the vertex shader
    };
    uint32_t Register(CGLShaderObject *object);
    void Forget(uint32_t id);
    GLuint StandIn(ShaderStage stage);
    bool Link(CGLShaderObject *vertex, CGLShaderObject *pixel, Program &out);
    void LoadConstants(const GlslShader &glsl, GLint location, const float (*constants)[4]);

    std::shared_ptr<GLContextState> context_;
    std::unordered_map<uint32_t, CGLShaderObject *> live_;
    std::map<std::pair<uint32_t, uint32_t>, Program> programs_;
    GLuint vertexStandIn_ = 0;
    GLuint pixelStandIn_ = 0;
    uint32_t lastId_ = 0;
    std::vector<float> scratch_;
    // The program in use and the attribute arrays it enabled.
    const Program *current_ = nullptr;
    const CGLShaderObject *currentVertex_ = nullptr;
    std::vector<GLint> enabled_;
};

} // namespace qim::platform
