/*
 * Turns an assembler text file, or code that is already assembled, into device shader objects and
 * sets them on the display device. Assemble stores code only on success and reports any failure in
 * a message box. A device shader is created only when there is a display device and code, so a
 * shader without one still applies and sets a null shader. Clone goes through the constructor that
 * takes code, so the copy gets device objects of its own.
 */
#include "geometry/qim_shader.h"

#include "foundation/qim_matrix.h"
#include "frame/qim_3ddevice.h"
#include "platform/gpu/qim_shader_assembler.h"
#include "platform/system/qim_message_sink.h"

using namespace qim::platform;

// The colour follows three 4-byte floats, hence offset 12.
const VertexElement kShaderVertexElements[2] = {
    {0, 0, DeclType::Float3, DeclUsage::Position, 0},
    {0, 12, DeclType::Color, DeclUsage::Color, 0},
};

bool CShader::Assemble(bool vertex)
{
    AssembledShader assembled;
    if (!AssembleShaderFile(path_, assembled)) {
        ShowMessageBox(kErrorCaption, FormatShaderMessages(assembled.messages).c_str());
        return false;
    }
    // A file that assembles for the other stage is rejected, so a vertex shader never keeps pixel
    // code and a pixel shader never keeps vertex code.
    if ((assembled.stage == ShaderStage::Vertex) != vertex) {
        const std::string text = path_ + ": " + assembled.VersionName() + " code where a " +
                                 (vertex ? "vertex" : "pixel") + " shader was expected\n";
        ShowMessageBox(kErrorCaption, text.c_str());
        return false;
    }
    // On either failure the code stays empty, and the code-taking constructor then creates no
    // device shader.
    code_ = std::move(assembled.code);
    return true;
}

CVertexShader::CVertexShader(CWorldBase *world, const std::string &path) : CShader(world, path)
{
    CDisplayDevice *device = GetDisplayDevice();
    // The declaration is created even when assembly fails, and Apply sets it in either case.
    if (device)
        device->CreateVertexDeclaration(kShaderVertexElements, 2, declaration_);
    // The code is held in 32-bit words, so the byte size is the word count times 4.
    if (Assemble(true) && device)
        device->CreateVertexShader(GetCode().data(), uint32_t(GetCode().size() * 4), shader_);
}

CVertexShader::CVertexShader(CWorldBase *world, const std::string &path, const std::vector<uint32_t> &code)
    : CShader(world, path)
{
    SetCode(code);
    if (CDisplayDevice *device = GetDisplayDevice()) {
        device->CreateVertexDeclaration(kShaderVertexElements, 2, declaration_);
        if (!code.empty())
            device->CreateVertexShader(code.data(), uint32_t(code.size() * 4), shader_);
    }
}

std::unique_ptr<CVertexShader> CVertexShader::Clone() const
{
    return std::unique_ptr<CVertexShader>(new CVertexShader(GetWorld(), GetPath(), GetCode()));
}

void CVertexShader::Apply()
{
    C3DDevice *device = GetDevice();
    CDisplayDevice *display = GetDisplayDevice();
    if (!device || !display)
        return;
    // The camera in use left its view and projection on the device; the world matrix is the
    // identity, so vertices reach the shader in world coordinates.
    Matrix view, projection;
    device->GetTransform(TransformState::View, view);
    device->GetTransform(TransformState::Projection, projection);
    // Each matrix fills four constant registers, so i * 4 places them at 0, 4 and 8. View and
    // projection are transposed for the registers, and the world slot is the identity.
    const CMatrix registers[3] = {CMatrix(), CMatrix(view).Transposed(), CMatrix(projection).Transposed()};
    for (uint32_t i = 0; i < 3; ++i)
        display->SetVertexShaderConstantF(i * 4, &registers[i].m[0][0], 4);
    display->SetVertexDeclaration(declaration_.get());
    display->SetVertexShader(shader_.get());
}

CPixelShader::CPixelShader(CWorldBase *world, const std::string &path) : CShader(world, path)
{
    CDisplayDevice *device = GetDisplayDevice();
    if (Assemble(false) && device)
        device->CreatePixelShader(GetCode().data(), uint32_t(GetCode().size() * 4), shader_);
}

CPixelShader::CPixelShader(CWorldBase *world, const std::string &path, const std::vector<uint32_t> &code)
    : CShader(world, path)
{
    SetCode(code);
    CDisplayDevice *device = GetDisplayDevice();
    if (device && !code.empty())
        device->CreatePixelShader(code.data(), uint32_t(code.size() * 4), shader_);
}

std::unique_ptr<CPixelShader> CPixelShader::Clone() const
{
    return std::unique_ptr<CPixelShader>(new CPixelShader(GetWorld(), GetPath(), GetCode()));
}

void CPixelShader::Apply()
{
    if (CDisplayDevice *display = GetDisplayDevice())
        display->SetPixelShader(shader_.get());
}
