#pragma once
// CMaterial: the lighting colours, textures and surface values a subset draws with.

#include "foundation/qim_value.h"
#include "frame/qim_world_element.h"
#include "geometry/qim_shader.h"
#include "platform/gpu/qim_device.h"

#include <memory>

class CBinaryReader;
class CBinaryWriter;
class CTexture;
class CTexturesManager;

class CMaterial : public CWorldElement {
public:
    explicit CMaterial(CWorldBase *world = nullptr);
    // Copies everything; the animated colours are cloned, the textures shared.
    CMaterial(const CMaterial &other);
    CMaterial &operator=(const CMaterial &) = delete;
    // Gives its textures back to the world's texture manager.
    ~CMaterial() override;
    std::unique_ptr<CMaterial> Clone() const { return std::make_unique<CMaterial>(*this); }

    // Sets the textures and the device material for the next draw; with shaders, the textures
    // for them and the shaders.
    void Apply();
    // After the draw: a material with shaders unsets them, so later draws use the fixed function.
    void FinishDraw();

    // Shaders, owned; copies of the material draw with copies of them.
    void SetVertexShader(std::unique_ptr<CVertexShader> shader) { vertexShader_ = std::move(shader); }
    void SetPixelShader(std::unique_ptr<CPixelShader> shader) { pixelShader_ = std::move(shader); }
    CVertexShader *GetVertexShader() const { return vertexShader_.get(); }
    CPixelShader *GetPixelShader() const { return pixelShader_.get(); }

    const qim::platform::Material &GetD3DMaterial() const { return material_; }
    void SetD3DMaterial(const qim::platform::Material &material) { material_ = material; }
    void SetDiffuse(float r, float g, float b, float a = 1.0f) { material_.diffuse = {r, g, b, a}; }
    void SetAmbient(float r, float g, float b, float a = 1.0f) { material_.ambient = {r, g, b, a}; }
    void SetSpecular(float r, float g, float b, float a = 1.0f) { material_.specular = {r, g, b, a}; }
    void SetEmissive(float r, float g, float b, float a = 1.0f) { material_.emissive = {r, g, b, a}; }
    void SetPower(float power) { material_.power = power; }

    // Animated colour, read at the animation time and clamped to 0..1; 0 for a channel not set.
    void SetAnimatedRed(std::unique_ptr<CValue> value) { red_ = std::move(value); }
    void SetAnimatedGreen(std::unique_ptr<CValue> value) { green_ = std::move(value); }
    void SetAnimatedBlue(std::unique_ptr<CValue> value) { blue_ = std::move(value); }
    float GetAnimatedRed() const { return Channel(red_.get()); }
    float GetAnimatedGreen() const { return Channel(green_.get()); }
    float GetAnimatedBlue() const { return Channel(blue_.get()); }
    void SetAnimationTime(float time) { time_ = time; }
    float GetAnimationTime() const { return time_; }

    // Textures: each counts as a use of a texture the world's manager handed out.
    void SetColorTexture(CTexture *texture) { Hold(colorTexture_, texture); }
    void SetDiffuseTexture(CTexture *texture) { Hold(diffuseTexture_, texture); }
    void SetLuminosityTexture(CTexture *texture) { Hold(luminosityTexture_, texture); }
    void SetSpecularTexture(CTexture *texture) { Hold(specularTexture_, texture); }
    void SetReflectionTexture(CTexture *texture) { Hold(reflectionTexture_, texture); }
    void SetTransparencyTexture(CTexture *texture) { Hold(transparencyTexture_, texture); }
    void SetTranslucencyTexture(CTexture *texture) { Hold(translucencyTexture_, texture); }
    void SetBumpTexture(CTexture *texture) { Hold(bumpTexture_, texture); }
    CTexture *GetColorTexture() const { return colorTexture_; }
    CTexture *GetDiffuseTexture() const { return diffuseTexture_; }
    CTexture *GetLuminosityTexture() const { return luminosityTexture_; }
    CTexture *GetSpecularTexture() const { return specularTexture_; }
    CTexture *GetReflectionTexture() const { return reflectionTexture_; }
    CTexture *GetTransparencyTexture() const { return transparencyTexture_; }
    CTexture *GetTranslucencyTexture() const { return translucencyTexture_; }
    CTexture *GetBumpTexture() const { return bumpTexture_; }

    void EnableColorTexture() { colorTextureOn_ = 1; }
    void DisableColorTexture() { colorTextureOn_ = 0; }
    void EnableDiffuseTexture() { diffuseTextureOn_ = 1; }
    void DisableDiffuseTexture() { diffuseTextureOn_ = 0; }
    uint8_t IsColorTextureOn() const { return colorTextureOn_; }
    uint8_t IsDiffuseTextureOn() const { return diffuseTextureOn_; }

    // Surface values kept in the record; drawing reads none of them.
    float GetTransparency() const { return transparency_; }
    void SetTransparency(float value) { transparency_ = value; }
    float GetTransparencyExtra() const { return transparencyExtra_; }
    void SetTransparencyExtra(float value) { transparencyExtra_ = value; }
    int32_t GetSurfaceIndex() const { return surfaceIndex_; }
    void SetSurfaceIndex(int32_t value) { surfaceIndex_ = value; }
    float GetTranslucency() const { return translucency_; }
    void SetTranslucency(float value) { translucency_ = value; }
    uint8_t GetSurfaceFlag() const { return surfaceFlag_; }
    void SetSurfaceFlag(uint8_t value) { surfaceFlag_ = value; }
    float GetSpecularValue() const { return specular_; }
    void SetSpecularValue(float value) { specular_ = value; }
    float GetReflection() const { return reflection_; }
    void SetReflection(float value) { reflection_ = value; }
    float GetLuminosity() const { return luminosity_; }
    void SetLuminosity(float value) { luminosity_ = value; }
    float GetDiffuseValue() const { return diffuse_; }
    void SetDiffuseValue(float value) { diffuse_ = value; }
    float GetGlossiness() const { return glossiness_; }
    void SetGlossiness(float value) { glossiness_ = value; }

    // Record: the 68-byte device material, then the surface values (105 bytes in all).
    void WriteRecord(CBinaryWriter &out) const;
    bool ReadRecord(CBinaryReader &in);

private:
    float Channel(const CValue *value) const;
    void Hold(CTexture *&slot, CTexture *texture);
    void ForEachTexture(void (*action)(CTexturesManager *, CTexture *));

    qim::platform::Material material_;
    std::unique_ptr<CValue> red_, green_, blue_;
    CTexture *colorTexture_ = nullptr;
    CTexture *diffuseTexture_ = nullptr;
    CTexture *luminosityTexture_ = nullptr;
    CTexture *specularTexture_ = nullptr;
    CTexture *reflectionTexture_ = nullptr;
    CTexture *transparencyTexture_ = nullptr;
    CTexture *translucencyTexture_ = nullptr;
    CTexture *bumpTexture_ = nullptr;
    uint8_t colorTextureOn_ = 1;
    uint8_t diffuseTextureOn_ = 1;
    float transparency_ = 0;
    float transparencyExtra_ = 0;
    int32_t surfaceIndex_ = -1;
    float translucency_ = 0;
    uint8_t surfaceFlag_ = 0;
    float specular_ = 0;
    float reflection_ = 0;
    float luminosity_ = 0;
    float diffuse_ = 1.0f;
    float glossiness_ = 0.4f;
    float time_ = 0;
    std::unique_ptr<CVertexShader> vertexShader_;
    std::unique_ptr<CPixelShader> pixelShader_;
};

// Bytes of a material record.
constexpr size_t kMaterialRecordSize = 105;
