/*
 * Holds the state for one draw (fill, shade and cull modes, depth bias, texture filter and
 * primitive type) together with a vertex buffer, an index buffer and a material, each of which is
 * either owned or linked. Draw sets the render states, applies the material and draws through the
 * index buffer when there is one, otherwise through the vertex buffer. The solid-overlay modes add
 * a second points or wireframe pass. The two texture flags remember the material's texture state,
 * so modes that strip textures can restore them. The record holds the choices, the material and
 * any index buffer, with the vertex buffer only as an index.
 */
#include "geometry/qim_subset.h"

#include "foundation/qim_log.h"
#include "frame/qim_3ddevice.h"
#include "geometry/qim_binary_stream.h"

using namespace qim::platform;

// A depth bias of 14 is what a subset gets when none is given.
CSubset::CSubset(CWorldBase *world) : CSubset(world, 14) {}

CSubset::CSubset(CWorldBase *world, int32_t depthBias)
    : CWorldElement(world), depthBias_(depthBias), material_(new CMaterial(world), true)
{
    colorTextureOn_ = material_->IsColorTextureOn();
    diffuseTextureOn_ = material_->IsDiffuseTextureOn();
}

CSubset::CSubset(const CSubset &other)
    : CWorldElement(other), fillMode_(other.fillMode_), drawMode_(other.drawMode_), shadeMode_(other.shadeMode_),
      shading_(other.shading_), cullMode_(other.cullMode_), cull_(other.cull_), primitiveType_(other.primitiveType_),
      zWrite_(other.zWrite_), depthBias_(other.depthBias_), textureFilter_(other.textureFilter_),
      colorTextureOn_(other.colorTextureOn_), diffuseTextureOn_(other.diffuseTextureOn_), spare_(other.spare_),
      vertexBufferIndex_(other.vertexBufferIndex_)
{
    // Owned resources are cloned and owned by the copy; linked ones are shared through the same
    // pointer.
    if (CVBuffer *vertices = other.vertexBuffer_.Get())
        vertexBuffer_.Set(other.vertexBuffer_.Owns() ? vertices->Clone().release() : vertices,
                          other.vertexBuffer_.Owns());
    if (CIBuffer *indices = other.indexBuffer_.Get())
        indexBuffer_.Set(other.indexBuffer_.Owns() ? indices->Clone().release() : indices, other.indexBuffer_.Owns());
    if (CMaterial *material = other.material_.Get())
        material_.Set(other.material_.Owns() ? material->Clone().release() : material, other.material_.Owns());
    // An index buffer that referred to the other's own vertex buffer refers to the copy of it.
    CIBuffer *indices = indexBuffer_.Get();
    // Without this, the cloned index buffer would still draw the other subset's vertices. Only an
    // index buffer that does not own its vertex buffer and points at the other's owned one is
    // redirected.
    if (indices && indexBuffer_.Owns() && vertexBuffer_.Owns() && !indices->OwnsVertexBuffer() &&
        indices->GetVertexBuffer() == other.vertexBuffer_.Get())
        indices->SetVertexBuffer(vertexBuffer_.Get());
}

void CSubset::ApplyTextureFlags()
{
    if (CMaterial *material = material_.Get()) {
        // The stored flags drive the material, so textures the draw modes turned off are turned
        // back on as they were.
        colorTextureOn_ ? material->EnableColorTexture() : material->DisableColorTexture();
        diffuseTextureOn_ ? material->EnableDiffuseTexture() : material->DisableDiffuseTexture();
    }
}

void CSubset::SetDrawMode(uint8_t mode)
{
    switch (mode) {
    case DRAW_POINTS:
    case DRAW_WIREFRAME:
        // Points and wireframe draw untextured, but the flags are kept, so a later solid mode
        // restores the textures.
        fillMode_ = uint32_t(mode == DRAW_POINTS ? FillMode::Point : FillMode::Wireframe);
        drawMode_ = mode;
        if (CMaterial *material = material_.Get()) {
            material->DisableColorTexture();
            material->DisableDiffuseTexture();
        }
        return;
    case DRAW_SOLID_POINTS:
    case DRAW_SOLID_WIREFRAME: drawMode_ = mode; break;
    // Any unknown mode falls back to solid.
    default: drawMode_ = DRAW_SOLID; break;
    }
    // The solid-overlay modes fill solid here; Draw changes the fill mode only for their second
    // pass.
    fillMode_ = uint32_t(FillMode::Solid);
    ApplyTextureFlags();
}

void CSubset::SetShading(uint8_t choice)
{
    shading_ = choice;
    switch (choice) {
    case SHADING_PHONG: shadeMode_ = uint32_t(ShadeMode::Phong); break;
    case SHADING_GOURAUD: shadeMode_ = uint32_t(ShadeMode::Gouraud); break;
    default: shadeMode_ = uint32_t(ShadeMode::Flat); break;
    }
}

void CSubset::SetCull(uint8_t choice)
{
    cull_ = choice;
    switch (choice) {
    case CULL_CW: cullMode_ = uint32_t(CullMode::Clockwise); break;
    case CULL_NONE: cullMode_ = uint32_t(CullMode::None); break;
    // Any unknown choice culls counter-clockwise, just as unknown shading falls back to flat.
    default: cullMode_ = uint32_t(CullMode::CounterClockwise); break;
    }
}

void CSubset::SetPrimitiveType(uint8_t type)
{
    primitiveType_ = type;
    // Only the buffer that DrawBuffer draws takes the type: the index buffer when there is one.
    if (CIBuffer *indices = indexBuffer_.Get())
        indices->SetPrimitiveType(type);
    else if (CVBuffer *vertices = vertexBuffer_.Get())
        vertices->SetPrimitiveType(type);
}

void CSubset::SetVertexBuffer(CVBuffer *buffer) { vertexBuffer_.Set(buffer, false); }

void CSubset::SetVertexBufferOwned(std::unique_ptr<CVBuffer> buffer) { vertexBuffer_.Set(buffer.release(), true); }

void CSubset::SetIndexBuffer(std::unique_ptr<CIBuffer> buffer) { indexBuffer_.Set(buffer.release(), true); }

void CSubset::SetIndexBufferLinked(CIBuffer *buffer) { indexBuffer_.Set(buffer, false); }

void CSubset::AssignMaterial(std::unique_ptr<CMaterial> material)
{
    material_.Set(material.release(), true);
    if (material_) {
        colorTextureOn_ = material_->IsColorTextureOn();
        diffuseTextureOn_ = material_->IsDiffuseTextureOn();
    }
}

void CSubset::AssignMaterialLinked(CMaterial *material)
{
    material_.Set(material, false);
    if (material_) {
        colorTextureOn_ = material_->IsColorTextureOn();
        diffuseTextureOn_ = material_->IsDiffuseTextureOn();
    }
}

CVBuffer *CSubset::GetDrawnVertices() const
{
    // With an index buffer, the drawn vertices are the ones it refers to, which need not be
    // vertexBuffer_.
    if (CIBuffer *indices = indexBuffer_.Get())
        return indices->GetVertexBuffer();
    return vertexBuffer_.Get();
}

CVector3 CSubset::GetVertexPosition(int32_t index) const
{
    CVBuffer *vertices = GetDrawnVertices();
    if (!vertices)
        return {};
    // A lock that is already held is reused and left in place; otherwise one is taken just for
    // this read, and a failed lock gives a default vector.
    if (vertices->IsLocked())
        return vertices->GetPosition(index);
    if (!vertices->Lock())
        return {};
    const CVector3 position = vertices->GetPosition(index);
    vertices->Unlock();
    return position;
}

int32_t CSubset::GetPrimitiveCount() const
{
    if (CIBuffer *indices = indexBuffer_.Get())
        return indices->GetPrimitiveCount();
    return vertexBuffer_ ? vertexBuffer_->GetPrimitiveCount() : 0;
}

int32_t CSubset::GetDrawnPrimitiveCount() const
{
    if (CIBuffer *indices = indexBuffer_.Get())
        return indices->DrawnPrimitiveCount(primitiveType_);
    return vertexBuffer_ ? vertexBuffer_->DrawnPrimitiveCount(primitiveType_) : 0;
}

int32_t CSubset::GetVertexCount() const
{
    CVBuffer *vertices = GetDrawnVertices();
    return vertices ? vertices->GetVertexCount() : 0;
}

void CSubset::DrawBuffer()
{
    if (CIBuffer *indices = indexBuffer_.Get())
        indices->DrawAs(primitiveType_);
    else if (CVBuffer *vertices = vertexBuffer_.Get())
        vertices->DrawAs(primitiveType_);
}

void CSubset::Draw()
{
    C3DDevice *device = GetDevice();
    if (!device)
        return;
    for (uint32_t sampler = 0; sampler < kMaxTextureStages; ++sampler) {
        device->SetSamplerState(sampler, SamplerState::MinFilter, textureFilter_);
        device->SetSamplerState(sampler, SamplerState::MagFilter, textureFilter_);
    }
    device->SetRenderState(RenderState::ShadeMode, shadeMode_);
    device->SetRenderState(RenderState::CullMode, cullMode_);
    device->SetRenderState(RenderState::ZWriteEnable, uint32_t(zWrite_));
    device->SetRenderState(RenderState::DepthBias, uint32_t(depthBias_));
    device->SetRenderState(RenderState::FillMode, fillMode_);
    // The render states are set even when there is nothing to draw.
    if (!indexBuffer_ && !vertexBuffer_)
        return;
    if (CMaterial *material = material_.Get())
        material->Apply();
    DrawBuffer();
    // The second pass is drawn with textures off, no depth bias and point or wireframe fill over
    // the solid pass; the flags then put the textures back.
    if (drawMode_ == DRAW_SOLID_POINTS || drawMode_ == DRAW_SOLID_WIREFRAME) {
        if (CMaterial *material = material_.Get()) {
            material->DisableColorTexture();
            material->DisableDiffuseTexture();
        }
        device->SetRenderState(RenderState::DepthBias, 0);
        device->SetRenderState(RenderState::FillMode, uint32_t(drawMode_ == DRAW_SOLID_POINTS ? FillMode::Point
                                                                                              : FillMode::Wireframe));
        // Unbinds stage 0 so the overlay draws untextured even if a texture is still bound there.
        device->SetTexture(0, nullptr);
        DrawBuffer();
        ApplyTextureFlags();
    }
    if (CMaterial *material = material_.Get())
        material->FinishDraw();
}

void CSubset::Dump(CLog *log) const
{
    if (!log || !material_)
        return;
    if (material_->GetColorTexture())
        log->WriteLine("Surface has color texture.");
    if (material_->GetDiffuseTexture())
        log->WriteLine("Surface has diffuse texture.");
}

bool CSubset::WriteRecord(CBinaryWriter &out, int32_t vertexBufferIndex) const
{
    out.WriteU8(drawMode_);
    out.WriteU8(shading_);
    out.WriteU8(cull_);
    out.WriteU8(primitiveType_);
    out.WriteU8(spare_);
    out.WriteI32(vertexBufferIndex);
    out.WriteU8(zWrite_ ? 1 : 0);
    if (material_) {
        material_->WriteRecord(out);
    } else {
        // With no material, a default material's record is written, so every record holds one.
        CMaterial defaults;
        defaults.WriteRecord(out);
    }
    CIBuffer *indices = indexBuffer_.Get();
    // The flag is 0 for no index buffer, 1 for a linked one and 2 for an owned one; the vertex
    // buffer is written only as the caller's index.
    out.WriteU8(!indices ? 0 : indexBuffer_.Owns() ? 2 : 1);
    bool ok = true;
    if (indices)
        ok = indices->WriteRecord(out);
    return ok && out.Ok();
}

std::unique_ptr<CSubset> CSubset::ReadRecord(CWorldBase *world, CBinaryReader &in)
{
    uint8_t drawMode, shading, cull, primitiveType, spare, zWrite, indexFlag;
    int32_t vertexBufferIndex;
    if (!in.ReadU8(drawMode) || !in.ReadU8(shading) || !in.ReadU8(cull) || !in.ReadU8(primitiveType) ||
        !in.ReadU8(spare) || !in.ReadI32(vertexBufferIndex) || !in.ReadU8(zWrite))
        return nullptr;
    // All fixed fields are read first, so a truncated header gives null before anything is built.
    auto subset = std::make_unique<CSubset>(world);
    auto material = std::make_unique<CMaterial>(world);
    if (!material->ReadRecord(in) || !in.ReadU8(indexFlag))
        return nullptr;
    // Replaces the constructor's default material and takes its texture flags.
    subset->AssignMaterial(std::move(material));
    // Any nonzero flag reads an index buffer, which the subset then owns, even if it was linked
    // when written.
    if (indexFlag != 0) {
        std::unique_ptr<CIBuffer> indices = ReadIndexBufferRecord(world, in);
        if (!indices)
            return nullptr;
        subset->SetIndexBuffer(std::move(indices));
    }
    // These run after the material and the index buffer are in place, so the draw mode can strip
    // the material's textures and the primitive type reaches the index buffer.
    subset->SetDrawMode(drawMode);
    subset->SetShading(shading);
    subset->SetCull(cull);
    subset->SetPrimitiveType(primitiveType);
    subset->SetSpareByte(spare);
    // Only the index is kept; no vertex buffer is attached here.
    subset->SetVertexBufferIndex(vertexBufferIndex);
    zWrite ? subset->SetZWriteOn() : subset->SetZWriteOff();
    return subset;
}
