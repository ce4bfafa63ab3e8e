/*
 * Holds a material's device lighting colours, eight texture slots, optional shaders and surface
 * values, and sets them on the device for a draw. Each filled texture slot counts as a use with
 * the world's texture manager. Hold adds a use for the new texture and releases the old one, the
 * copy constructor adds a use for each shared texture, and the destructor releases each one; with
 * no manager, none of this counting happens. Apply goes before a draw and FinishDraw after it,
 * unsetting the shaders Apply set. The record carries the colours and surface values, but not the
 * textures, shaders or animated channels.
 */
#include "geometry/qim_material.h"

#include "frame/qim_3ddevice.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_binary_stream.h"

#include <algorithm>

using namespace qim::platform;

CMaterial::CMaterial(CWorldBase *world) : CWorldElement(world)
{
    // Defaults: white diffuse, ambient and specular, no emission, and a specular power of 1.2.
    material_.diffuse = {1, 1, 1, 1};
    material_.ambient = {1, 1, 1, 1};
    material_.specular = {1, 1, 1, 1};
    material_.emissive = {0, 0, 0, 1};
    material_.power = 1.2f;
}

CMaterial::CMaterial(const CMaterial &other)
    : CWorldElement(other), material_(other.material_), red_(other.red_ ? other.red_->Clone() : nullptr),
      green_(other.green_ ? other.green_->Clone() : nullptr), blue_(other.blue_ ? other.blue_->Clone() : nullptr),
      colorTexture_(other.colorTexture_), diffuseTexture_(other.diffuseTexture_),
      luminosityTexture_(other.luminosityTexture_), specularTexture_(other.specularTexture_),
      reflectionTexture_(other.reflectionTexture_), transparencyTexture_(other.transparencyTexture_),
      translucencyTexture_(other.translucencyTexture_), bumpTexture_(other.bumpTexture_),
      colorTextureOn_(other.colorTextureOn_), diffuseTextureOn_(other.diffuseTextureOn_),
      transparency_(other.transparency_), transparencyExtra_(other.transparencyExtra_),
      surfaceIndex_(other.surfaceIndex_), translucency_(other.translucency_), surfaceFlag_(other.surfaceFlag_),
      specular_(other.specular_), reflection_(other.reflection_), luminosity_(other.luminosity_),
      diffuse_(other.diffuse_), glossiness_(other.glossiness_), time_(other.time_),
      vertexShader_(other.vertexShader_ ? other.vertexShader_->Clone() : nullptr),
      pixelShader_(other.pixelShader_ ? other.pixelShader_->Clone() : nullptr)
{
    // The textures are shared pointers, so each gets one more use here to balance the release in
    // this copy's destructor.
    ForEachTexture([](CTexturesManager *manager, CTexture *texture) { manager->AddUse(texture); });
}

CMaterial::~CMaterial()
{
    ForEachTexture([](CTexturesManager *manager, CTexture *texture) { manager->Release(texture); });
}

void CMaterial::ForEachTexture(void (*action)(CTexturesManager *, CTexture *))
{
    // Without the manager (the world is going) the textures went with it.
    CTexturesManager *manager = GetWorld() ? GetWorld()->GetTexturesManager() : nullptr;
    if (!manager)
        return;
    // Null slots are skipped; a texture held in two slots gets the action twice, matching the two
    // uses Hold counted for it.
    for (CTexture *texture : {colorTexture_, diffuseTexture_, luminosityTexture_, specularTexture_,
                              reflectionTexture_, transparencyTexture_, translucencyTexture_, bumpTexture_})
        if (texture)
            action(manager, texture);
}

void CMaterial::Hold(CTexture *&slot, CTexture *texture)
{
    // Setting the texture a slot already holds changes no count.
    if (slot == texture)
        return;
    CTexturesManager *manager = GetWorld() ? GetWorld()->GetTexturesManager() : nullptr;
    if (manager && texture)
        manager->AddUse(texture);
    CTexture *old = slot;
    slot = texture;
    if (manager && old)
        manager->Release(old);
}

float CMaterial::Channel(const CValue *value) const
{
    // e.g. a channel that gives 1.4 at the current time reads as 1, and one that gives -0.2 reads
    // as 0.
    return value ? std::clamp(value->GetValue(time_), 0.0f, 1.0f) : 0.0f;
}

void CMaterial::Apply()
{
    C3DDevice *device = GetDevice();
    if (!device)
        return;
    if (vertexShader_ || pixelShader_) {
        // The shaders take the colour texture on stage 0 whenever there is one, whatever the colour
        // switch says (or none: a texture left there by an earlier draw must not colour this one);
        // stage 1 modulates by the vertex colour.
        if (colorTexture_) {
            device->SetTexture(0, colorTexture_->GetD3DTexture());
            device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
        } else {
            device->SetTexture(0, nullptr);
        }
        device->SetTextureStageState(1, TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
        device->SetTextureStageState(1, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
        device->SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
        if (vertexShader_)
            vertexShader_->Apply();
        if (pixelShader_)
            pixelShader_->Apply();
        return;
    }
    // Without shaders, stages fill from 0: the colour texture when it is enabled and set, then the
    // light map, then the next stage is cleared; e.g. with only the light map, it takes stage 0
    // and stage 1 is cleared.
    uint32_t stage = 0;
    if (colorTextureOn_ && colorTexture_) {
        device->SetTexture(0, colorTexture_->GetD3DTexture());
        device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
        stage = 1;
    }
    if (diffuseTextureOn_ && diffuseTexture_) {
        // The light map: the second texture set modulates what the stages before gave.
        device->SetTexture(stage, diffuseTexture_->GetD3DTexture());
        device->SetTextureStageState(stage, TextureStageState::TexCoordIndex, 1);
        device->SetTextureStageState(stage, TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
        device->SetTextureStageState(stage, TextureStageState::ColorArg2, uint32_t(TextureArg::Current));
        device->SetTextureStageState(stage, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
        // The light map changes only colour; its stage passes no alpha operation.
        device->SetTextureStageState(stage, TextureStageState::AlphaOp, uint32_t(TextureOp::Disable));
        ++stage;
    }
    device->SetTexture(stage, nullptr);
    // The device material is set whether or not any texture was bound.
    device->SetMaterial(material_);
}

void CMaterial::FinishDraw()
{
    CDisplayDevice *display = GetDisplayDevice();
    if (!display)
        return;
    // Only the shader kinds this material has are unset, by setting null on the display device.
    if (vertexShader_)
        display->SetVertexShader(nullptr);
    if (pixelShader_)
        display->SetPixelShader(nullptr);
}

namespace {

void WriteColor(CBinaryWriter &out, const ColorValue &c)
{
    out.WriteF32(c.r);
    out.WriteF32(c.g);
    out.WriteF32(c.b);
    out.WriteF32(c.a);
}

bool ReadColor(CBinaryReader &in, ColorValue &c)
{
    return in.ReadF32(c.r) && in.ReadF32(c.g) && in.ReadF32(c.b) && in.ReadF32(c.a);
}

} // namespace

// The field order must match ReadRecord: four colours of 16 bytes and the 4-byte power make 68
// bytes, then eight floats, one int32 and one flag byte add 37, for 105 in all.
void CMaterial::WriteRecord(CBinaryWriter &out) const
{
    WriteColor(out, material_.diffuse);
    WriteColor(out, material_.ambient);
    WriteColor(out, material_.specular);
    WriteColor(out, material_.emissive);
    out.WriteF32(material_.power);
    out.WriteF32(transparency_);
    out.WriteF32(transparencyExtra_);
    out.WriteI32(surfaceIndex_);
    out.WriteF32(translucency_);
    out.WriteU8(surfaceFlag_);
    out.WriteF32(specular_);
    out.WriteF32(reflection_);
    out.WriteF32(luminosity_);
    out.WriteF32(diffuse_);
    out.WriteF32(glossiness_);
}

bool CMaterial::ReadRecord(CBinaryReader &in)
{
    Material material;
    float transparency, extra, translucency, specular, reflection, luminosity, diffuse, glossiness;
    int32_t index;
    uint8_t flag;
    // Every field is read into locals first, so a record that is cut short returns false and
    // leaves the material unchanged.
    if (!ReadColor(in, material.diffuse) || !ReadColor(in, material.ambient) || !ReadColor(in, material.specular) ||
        !ReadColor(in, material.emissive) || !in.ReadF32(material.power) || !in.ReadF32(transparency) ||
        !in.ReadF32(extra) || !in.ReadI32(index) || !in.ReadF32(translucency) || !in.ReadU8(flag) ||
        !in.ReadF32(specular) || !in.ReadF32(reflection) || !in.ReadF32(luminosity) || !in.ReadF32(diffuse) ||
        !in.ReadF32(glossiness))
        return false;
    // The fields are assigned only after the whole record has been read.
    material_ = material;
    transparency_ = transparency;
    transparencyExtra_ = extra;
    surfaceIndex_ = index;
    translucency_ = translucency;
    surfaceFlag_ = flag;
    specular_ = specular;
    reflection_ = reflection;
    luminosity_ = luminosity;
    diffuse_ = diffuse;
    glossiness_ = glossiness;
    return true;
}
