#pragma once
// CVertexShader and CPixelShader: shader programs assembled from Direct3D assembler text files,
// applied by a material just before its subset draws.

#include "frame/qim_world_element.h"
#include "platform/gpu/qim_device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What both kinds share: the file they came from and its assembled code.
class CShader : public CWorldElement {
public:
    CShader(CWorldBase *world, std::string path) : CWorldElement(world), path_(std::move(path)) {}
    ~CShader() override = default;
    CShader(const CShader &) = delete;
    CShader &operator=(const CShader &) = delete;

    virtual void Apply() = 0;

    const std::string &GetPath() const { return path_; }
    const std::vector<uint32_t> &GetCode() const { return code_; }

    // Caption of the box that shows why a shader file did not assemble, for both kinds.
    static constexpr const char *kErrorCaption = "Vertex Shader assemble errors";

protected:
    // Assembles the file; a file that fails, or holds the other kind's code, is shown in the box.
    bool Assemble(bool vertex);
    void SetCode(std::vector<uint32_t> code) { code_ = std::move(code); }

private:
    std::string path_;
    std::vector<uint32_t> code_;
};

class CVertexShader : public CShader {
public:
    // `path` is already resolved.
    CVertexShader(CWorldBase *world, const std::string &path);
    // A copy made from the same code, with device objects of its own.
    std::unique_ptr<CVertexShader> Clone() const;

    // Loads identity, view and projection (transposed) into registers 0, 4 and 8, then sets the
    // declaration and the shader (none when the file did not assemble).
    void Apply() override;

    qim::platform::CDeviceVertexShader *GetDeviceShader() const { return shader_.get(); }
    qim::platform::CDeviceVertexDeclaration *GetDeclaration() const { return declaration_.get(); }

private:
    CVertexShader(CWorldBase *world, const std::string &path, const std::vector<uint32_t> &code);
    void CreateDeviceObjects();

    std::unique_ptr<qim::platform::CDeviceVertexDeclaration> declaration_;
    std::unique_ptr<qim::platform::CDeviceVertexShader> shader_;
};

class CPixelShader : public CShader {
public:
    CPixelShader(CWorldBase *world, const std::string &path);
    std::unique_ptr<CPixelShader> Clone() const;

    // Sets the shader (none when the file did not assemble).
    void Apply() override;

    qim::platform::CDevicePixelShader *GetDeviceShader() const { return shader_.get(); }

private:
    CPixelShader(CWorldBase *world, const std::string &path, const std::vector<uint32_t> &code);
    void CreateDeviceObject();

    std::unique_ptr<qim::platform::CDevicePixelShader> shader_;
};

// Position as three floats at offset 0 and a 32-bit colour at offset 12, stream 0.
extern const qim::platform::VertexElement kShaderVertexElements[2];
