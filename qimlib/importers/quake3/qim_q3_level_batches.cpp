/*
 * Gathers a level's drawable faces into texture groups in memory, then writes them once into one
 * shared device vertex buffer and one index buffer, and each frame draws only the faces the level
 * marked drawn. AddFace appends vertices and shifted indices and records one range per face.
 * Finish packs every group's indices back to back, moves each range's start to its place in the
 * shared buffer, and frees the copies in memory. Draw sorts the groups by their nearest drawn face
 * and merges neighbouring ranges into single calls. Faces must be added before Finish: once the
 * vertex buffer exists, AddFace ignores them.
 */
#include "importers/quake3/qim_q3_level_batches.h"

#include "frame/qim_3ddevice.h"
#include "geometry/qim_ibuffer.h"
#include "geometry/qim_material.h"
#include "geometry/qim_vbuffer.h"
#include "importers/quake3/qim_q3_level.h"
#include "world3d/qim_object3d.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace qim::platform;

CBspLevelBatches::CBspLevelBatches(CWorldBase *world) : CWorldElement(world) {}

CBspLevelBatches::~CBspLevelBatches()
{
    // The index buffer links the vertex buffer.
    indexBuffer_.reset();
    vertexBuffer_.reset();
}

void CBspLevelBatches::AddFace(int face, const CBspFaceMesh &mesh, CTexture *color, CTexture *lightMap,
                               bool twoSided)
{
    // A face without indices adds nothing to draw, and after Finish the vertex list in memory is
    // gone, so further faces are refused.
    if (mesh.indices.empty() || vertexBuffer_)
        return;
    // The vertex total must fit the signed 32-bit count that Finish gives the buffer; a face that
    // would pass it is dropped whole.
    if (vertices_.size() + mesh.vertices.size() > size_t(std::numeric_limits<int32_t>::max()))
        return;
    Group *group = nullptr;
    // A group is one exact triple of colour texture, light map and sidedness, with the pointers
    // compared by identity, so faces with null textures group together as well.
    for (Group &g : groups_)
        if (g.color == color && g.lightMap == lightMap && g.twoSided == twoSided) {
            group = &g;
            break;
        }
    if (!group) {
        groups_.emplace_back();
        group = &groups_.back();
        group->color = color;
        group->lightMap = lightMap;
        group->twoSided = twoSided;
        // The light map goes into the material's diffuse slot, as it does in the frame sets that
        // qim_q3_level_build.cpp makes face by face.
        group->material = std::make_unique<CMaterial>(GetWorld());
        group->material->SetColorTexture(color);
        group->material->SetDiffuseTexture(lightMap);
    }
    // Mesh indices count from the face's own first vertex, so adding the number of vertices
    // already gathered points them into the shared list: after 10 gathered vertices, a face's
    // index 2 is stored as 12. first is an offset within this group only, until Finish.
    const uint32_t base = uint32_t(vertices_.size());
    const uint32_t first = uint32_t(group->indices.size());
    for (uint32_t index : mesh.indices)
        group->indices.push_back(base + index);
    // The centre of the bounds stands for the face in Draw's nearest-first sort; a face with
    // indices but no vertices gets the origin.
    CVector3 lo = mesh.vertices.empty() ? CVector3() : mesh.vertices[0].position, hi = lo;
    for (const CBspDrawVertex &v : mesh.vertices) {
        lo = CVector3(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z));
        hi = CVector3(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z));
    }
    group->ranges.push_back({face, first, uint32_t(mesh.indices.size()), (lo + hi) * 0.5f});
    vertices_.insert(vertices_.end(), mesh.vertices.begin(), mesh.vertices.end());
}

bool CBspLevelBatches::Finish()
{
    size_t indices = 0;
    for (const Group &g : groups_)
        indices += g.indices.size();
    // With nothing to draw, or more indices than the index buffer accepts, no buffers are kept and
    // Draw does nothing.
    if (vertices_.empty() || indices == 0 || indices > size_t(kMaxIndexCount))
        return false;
    auto vertexBuffer = CVBufferStd::MakeForOverwrite(GetWorld(), VERTEX_COLOR_TEX2, int32_t(vertices_.size()));
    // Indices are 32-bit whenever the vertices need them (the size picks the index width).
    const size_t indexSlots = vertices_.size() > 65535 ? std::max<size_t>(indices, 65536) : indices;
    auto indexBuffer = std::make_unique<CIBufferStd>(GetWorld(), int32_t(indexSlots));
    if (!vertexBuffer->GetDeviceBuffer() || !indexBuffer->GetDeviceBuffer())
        return false;
    // Written straight into the locked bytes: a level has tens of thousands of vertices.
    const VertexLayout *layout = vertexBuffer->GetLayout();
    // The raw writes below need the offsets of the colour and both texture sets, with the position
    // at offset 0. The buffer must also hold exactly the gathered count, or the stride loop would
    // run past its end.
    if (!layout || layout->color < 0 || layout->tex0 < 0 || layout->tex1 < 0 ||
        vertexBuffer->GetVertexCount() != int32_t(vertices_.size()))
        return false;
    uint8_t *vertexBytes = vertexBuffer->Lock();
    if (!vertexBytes)
        return false;
    // Every vertex is opaque white, so the textures alone give the colour; tex0 holds the surface
    // coordinates and tex1 the light-map coordinates.
    const uint32_t white = 0xFFFFFFFFu;
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const CBspDrawVertex &v = vertices_[i];
        uint8_t *out = vertexBytes + i * layout->stride;
        const float position[3] = {v.position.x, v.position.y, v.position.z};
        const float texture[2] = {v.s, v.t}, lightMap[2] = {v.ls, v.lt};
        std::memcpy(out, position, sizeof position);
        std::memcpy(out + layout->color, &white, 4);
        std::memcpy(out + layout->tex0, texture, sizeof texture);
        std::memcpy(out + layout->tex1, lightMap, sizeof lightMap);
    }
    vertexBuffer->Unlock();
    // The slot count must be the one asked for, because the memset below clears every slot.
    if (indexBuffer->GetIndexCount() != int32_t(indexSlots))
        return false;
    uint8_t *indexBytes = indexBuffer->Lock();
    if (!indexBytes)
        return false;
    // The index width is read back from the buffer, not assumed, and each index is stored in 4 or
    // 2 bytes to match it.
    const bool wide = indexBuffer->GetIndexSize() == 4;
    std::memset(indexBytes, 0, indexSlots * (wide ? 4 : 2));
    // at runs across all groups, so the groups lie back to back in group order, and each range's
    // first, until now counted within its group, becomes a position in the whole buffer.
    uint32_t at = 0;
    for (Group &g : groups_) {
        for (Range &range : g.ranges)
            range.first += at;
        for (uint32_t index : g.indices) {
            if (wide) {
                std::memcpy(indexBytes + size_t(at) * 4, &index, 4);
            } else {
                const uint16_t narrow = uint16_t(index);
                std::memcpy(indexBytes + size_t(at) * 2, &narrow, 2);
            }
            ++at;
        }
        // Swapping in an empty vector gives the memory back, which clear would keep.
        g.indices = std::vector<uint32_t>();
    }
    indexBuffer->Unlock();
    // The buffers are linked only after both are written. The counts are kept because vertices_ is
    // emptied next and Draw passes vertexCount_ as the vertex span.
    indexBuffer->SetVertexBuffer(vertexBuffer.get());
    vertexCount_ = int32_t(vertices_.size());
    indexCount_ = int32_t(indices);
    vertices_ = std::vector<CBspDrawVertex>();
    vertexBuffer_ = std::move(vertexBuffer);
    indexBuffer_ = std::move(indexBuffer);
    return true;
}

void CBspLevelBatches::Draw(const CBspLevel &level)
{
    // The counters are reset first, so a frame that draws nothing reports zeros.
    drawCalls_ = 0;
    drawnTriangles_ = 0;
    C3DDevice *device = GetDevice();
    CDisplayDevice *display = GetDisplayDevice();
    if (!device || !display || !vertexBuffer_ || !indexBuffer_ || !vertexBuffer_->SetAsStream(*display))
        return;
    display->SetIndices(indexBuffer_->GetDeviceBuffer());
    // The states a face's subset draws with.
    for (uint32_t sampler = 0; sampler < kMaxTextureStages; ++sampler) {
        device->SetSamplerState(sampler, SamplerState::MinFilter, uint32_t(TextureFilter::Linear));
        device->SetSamplerState(sampler, SamplerState::MagFilter, uint32_t(TextureFilter::Linear));
    }
    device->SetRenderState(RenderState::ShadeMode, uint32_t(ShadeMode::Flat));
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::DepthBias, 14);
    device->SetRenderState(RenderState::FillMode, uint32_t(FillMode::Solid));
    // Nearest first: each group by its drawn face nearest the eye.
    const CVector3 eye = level.GetObserver() ? level.GetObserver()->GetPosition() : CVector3();
    order_.clear();
    // A group's key is the squared distance to its nearest drawn face's centre: drawn faces at
    // distances 3 and 5 give 9. A group with no drawn face stays out of order_, so its material is
    // never applied.
    for (size_t i = 0; i < groups_.size(); ++i) {
        float nearest = std::numeric_limits<float>::infinity();
        for (const Range &range : groups_[i].ranges)
            if (level.IsFaceDrawn(range.face)) {
                const CVector3 d = range.centre - eye;
                nearest = std::min(nearest, d.Dot(d));
            }
        if (nearest != std::numeric_limits<float>::infinity())
            order_.emplace_back(nearest, i);
    }
    // The pairs sort by distance, and equal distances by group index.
    std::sort(order_.begin(), order_.end());
    for (const auto &[distance, index] : order_) {
        Group &g = groups_[index];
        bool applied = false;
        uint32_t runFirst = 0, runCount = 0;
        // flush draws the pending run. Cull mode and material are set only at the group's first
        // non-empty run, so each drawn group changes state once.
        auto flush = [&] {
            if (runCount == 0)
                return;
            if (!applied) {
                device->SetRenderState(RenderState::CullMode,
                                       uint32_t(g.twoSided ? CullMode::None : CullMode::CounterClockwise));
                g.material->Apply();
                applied = true;
            }
            display->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, uint32_t(vertexCount_), runFirst,
                                          runCount / 3);
            ++drawCalls_;
            drawnTriangles_ += int(runCount / 3);
            runCount = 0;
        };
        for (const Range &range : g.ranges) {
            if (!level.IsFaceDrawn(range.face))
                continue;
            // Within a group, ranges keep their AddFace order and lie next to each other in the
            // index buffer, so a drawn face that starts where the run ends extends it. A run of 30
            // indices from 0, followed by a face at 30 with 12 indices, becomes one call of 42. A
            // skipped face breaks the run.
            if (runCount > 0 && runFirst + runCount == range.first) {
                runCount += range.count;
                continue;
            }
            flush();
            runFirst = range.first;
            runCount = range.count;
        }
        // Draws the group's last run.
        flush();
    }
}

// Switches one texture slot on every group's material: with color true the surface texture,
// otherwise the diffuse slot that holds the light map.
void CBspLevelBatches::SwitchTextures(bool color, bool on)
{
    for (Group &g : groups_) {
        if (color)
            on ? g.material->EnableColorTexture() : g.material->DisableColorTexture();
        else
            on ? g.material->EnableDiffuseTexture() : g.material->DisableDiffuseTexture();
    }
}
