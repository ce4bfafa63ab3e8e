/*
 * Holds a shape's vertex buffers and the subsets that draw them. It forwards drawing, material
 * time and render settings to each subset, and derives a centre and per-subset collision polygons
 * from the buffer positions. Subsets find their buffer by index through LinkSubset, which must run
 * after the buffers are in place; Clone and ReadRecord both add every buffer before any subset.
 * WriteRecord and ReadRecord mirror each other, writing and reading buffers first and then
 * subsets, and each subset's record carries the index of the buffer it draws.
 */
#include "geometry/qim_meshframe.h"

#include "foundation/qim_log.h"
#include "geometry/qim_binary_stream.h"
#include "geometry/qim_mesh_polygons.h"
#include "platform/system/qim_assert.h"

#include <algorithm>

CMeshFrame::CMeshFrame(CWorldBase *world) : CWorldElement(world) {}

// With overlay 1, each subset is drawn twice: first normally, then as wireframe with depth bias 0.
// The subset's own draw mode and bias are then restored, so the extra pass leaves no lasting
// change. Any other overlay value gives a single pass.
void CMeshFrame::Draw()
{
    for (const auto &subset : subsets_) {
        subset->Draw();
        if (overlay_ != 1)
            continue;
        const uint8_t drawMode = subset->GetDrawMode();
        const int32_t depthBias = subset->GetDepthBias();
        subset->SetDepthBias(0);
        subset->SetDrawMode(DRAW_WIREFRAME);
        subset->Draw();
        subset->SetDrawMode(drawMode);
        subset->SetDepthBias(depthBias);
    }
}

void CMeshFrame::Restart()
{
    for (const auto &subset : subsets_)
        subset->Reset();
}

void CMeshFrame::Dump(CLog *log)
{
    QIM_ASSERT(log);
    if (!log)
        return;
    log->WriteLine("Name = %s", GetName().c_str());
    log->WriteLine("Vertex buffers no = %d", GetVertexBuffersCount());
    log->WriteLine("Subsets no = %d", GetSubsetsCount());
    for (int i = 0; i < GetSubsetsCount(); ++i) {
        const CSubset &subset = *subsets_[size_t(i)];
        log->Write("Subset %d]", i);
        log->BeginBlock();
        log->WriteLine("Vertices = %d", subset.GetVertexCount());
        log->WriteLine("Primitive type = %d", subset.GetPrimitiveType());
        log->WriteLine("Primitives = %d", subset.GetDrawnPrimitiveCount());
        log->WriteLine("Indexed = %s", subset.GetIndexBuffer() ? "yes" : "no");
        log->WriteLine("Draw mode = %d", subset.GetDrawMode());
        subset.Dump(log);
        log->EndBlock();
    }
}

void CMeshFrame::SetMaterialsTime(float time)
{
    for (const auto &subset : subsets_)
        if (CMaterial *material = subset->GetMaterial())
            material->SetAnimationTime(time);
}

void CMeshFrame::AddSubset(std::unique_ptr<CSubset> subset)
{
    QIM_ASSERT(subset);
    // A null subset is dropped, so later loops over subsets_ never meet a null entry.
    if (subset)
        subsets_.push_back(std::move(subset));
}

CSubset *CMeshFrame::GetSubset(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetSubsetsCount());
    // An out-of-range index yields null, and the per-index setters and getters below rely on this
    // to ignore a bad index.
    return index >= 0 && index < GetSubsetsCount() ? subsets_[size_t(index)].get() : nullptr;
}

void CMeshFrame::AddVertexBuffer(std::unique_ptr<CVBuffer> buffer)
{
    QIM_ASSERT(buffer);
    if (buffer)
        buffers_.push_back(std::move(buffer));
}

CVBuffer *CMeshFrame::GetVertexBuffer(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetVertexBuffersCount());
    return index >= 0 && index < GetVertexBuffersCount() ? buffers_[size_t(index)].get() : nullptr;
}

// Defines two setters for each setting. One applies the value to every subset; the other applies
// it only to the subset at index, and does nothing when GetSubset finds none.
#define QIM_SUBSET_SETTING(Name, Type)                                                                                 \
    void CMeshFrame::Set##Name(Type value)                                                                             \
    {                                                                                                                  \
        for (const auto &subset : subsets_)                                                                            \
            subset->Set##Name(value);                                                                                  \
    }                                                                                                                  \
    void CMeshFrame::Set##Name(int index, Type value)                                                                  \
    {                                                                                                                  \
        if (CSubset *subset = GetSubset(index))                                                                        \
            subset->Set##Name(value);                                                                                  \
    }

QIM_SUBSET_SETTING(Cull, uint8_t)
QIM_SUBSET_SETTING(PrimitiveType, uint8_t)
QIM_SUBSET_SETTING(DrawMode, uint8_t)
QIM_SUBSET_SETTING(Shading, uint8_t)
QIM_SUBSET_SETTING(DepthBias, int32_t)
#undef QIM_SUBSET_SETTING

uint8_t CMeshFrame::GetCull(int index) const
{
    // Each getter returns 0 for an index with no subset, which cannot be told apart from a stored
    // 0.
    const CSubset *subset = GetSubset(index);
    return subset ? subset->GetCull() : 0;
}

uint8_t CMeshFrame::GetPrimitiveType(int index) const
{
    const CSubset *subset = GetSubset(index);
    return subset ? subset->GetPrimitiveType() : 0;
}

uint8_t CMeshFrame::GetDrawMode(int index) const
{
    const CSubset *subset = GetSubset(index);
    return subset ? subset->GetDrawMode() : 0;
}

uint8_t CMeshFrame::GetShading(int index) const
{
    const CSubset *subset = GetSubset(index);
    return subset ? subset->GetShading() : 0;
}

int32_t CMeshFrame::GetDepthBias(int index) const
{
    const CSubset *subset = GetSubset(index);
    return subset ? subset->GetDepthBias() : 0;
}

int32_t CMeshFrame::GetZWrite(int index) const
{
    const CSubset *subset = GetSubset(index);
    return subset ? subset->GetZWrite() : 0;
}

void CMeshFrame::SetZWriteOn()
{
    for (const auto &subset : subsets_)
        subset->SetZWriteOn();
}

void CMeshFrame::SetZWriteOn(int index)
{
    if (CSubset *subset = GetSubset(index))
        subset->SetZWriteOn();
}

void CMeshFrame::SetZWriteOff()
{
    for (const auto &subset : subsets_)
        subset->SetZWriteOff();
}

void CMeshFrame::SetZWriteOff(int index)
{
    if (CSubset *subset = GetSubset(index))
        subset->SetZWriteOff();
}

void CMeshFrame::ComputeCentre()
{
    // Each vertex moves the centre halfway toward itself, starting from the current centre_. For
    // example, from x = 0 with vertices at x = 4 and then x = 8, x becomes 2 and then 5. Buffers
    // marked screen and buffers that fail to lock add nothing, and the result depends on buffer
    // order.
    for (const auto &buffer : buffers_) {
        if (buffer->GetLayout() && buffer->GetLayout()->screen)
            continue;
        if (!buffer->Lock())
            continue;
        for (int32_t i = 0; i < buffer->GetVertexCount(); ++i)
            centre_ = (centre_ + buffer->GetPosition(i)) * 0.5f;
        buffer->Unlock();
    }
}

void CMeshFrame::BuildPolygonLists()
{
    // Each call appends one list per subset, so calling it twice leaves twice as many lists as
    // subsets.
    for (const auto &subset : subsets_) {
        // Lines and points hold no polygons: their list stays empty so that lists match subsets.
        std::unique_ptr<CPolygonSet> list;
        if (subset->GetPrimitiveType() == PRIMITIVE_TRIANGLE_LIST) {
            // An index buffer is used when the subset has one; only otherwise are the subset's
            // vertices read three at a time.
            if (CIBuffer *indices = subset->GetIndexBuffer())
                list = PolygonsFromIndexBuffer(*indices);
            else if (CVBuffer *vertices = subset->GetVertexBuffer())
                list = PolygonsFromVertexBuffer(*vertices);
        }
        polygonLists_.push_back(list ? std::move(list) : std::make_unique<CPolygonSet>());
    }
}

CPolygonSet *CMeshFrame::GetPolygonList(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetPolygonListsCount());
    return index >= 0 && index < GetPolygonListsCount() ? polygonLists_[size_t(index)].get() : nullptr;
}

void CMeshFrame::LinkSubset(CSubset &subset)
{
    // An index outside the frame's buffers leaves the subset unlinked.
    const int32_t index = subset.GetVertexBufferIndex();
    if (index < 0 || index >= GetVertexBuffersCount())
        return;
    CVBuffer *buffer = buffers_[size_t(index)].get();
    // An indexed subset gets the buffer through its index buffer, which is where
    // PolygonsFromIndexBuffer looks for it; otherwise the subset holds the buffer directly.
    if (CIBuffer *indices = subset.GetIndexBuffer())
        indices->SetVertexBuffer(buffer);
    else
        subset.SetVertexBuffer(buffer);
}

std::unique_ptr<CMeshFrame> CMeshFrame::Clone() const
{
    auto copy = std::make_unique<CMeshFrame>(GetWorld());
    copy->SetName(GetName());
    copy->overlay_ = overlay_;
    copy->centre_ = centre_;
    // Buffers are copied first so that LinkSubset points each copied subset at a copied buffer.
    // Polygon lists are not copied, so the copy starts with none.
    for (const auto &buffer : buffers_)
        copy->buffers_.push_back(buffer->Clone());
    for (const auto &subset : subsets_) {
        std::unique_ptr<CSubset> clone = subset->Clone();
        copy->LinkSubset(*clone);
        copy->subsets_.push_back(std::move(clone));
    }
    return copy;
}

bool CMeshFrame::WriteRecord(CBinaryWriter &out) const
{
    // Buffers the subsets own are written after the frame's, so that no geometry is lost.
    std::vector<CVBuffer *> written;
    // The frame's own buffers come first and in their own order, so for a subset that draws one of
    // them, the written index equals that buffer's index in the frame.
    for (const auto &buffer : buffers_)
        written.push_back(buffer.get());
    std::vector<int32_t> indexes;
    for (const auto &subset : subsets_) {
        CVBuffer *drawn = subset->GetDrawnVertices();
        // -1 marks a subset that has no drawn buffer.
        int32_t index = -1;
        if (drawn) {
            // A buffer that a subset draws but the frame does not own is appended once and shared
            // by any later subset that draws it. With two frame buffers, the first such buffer
            // gets index 2.
            auto found = std::find(written.begin(), written.end(), drawn);
            if (found == written.end()) {
                written.push_back(drawn);
                found = written.end() - 1;
            }
            index = int32_t(found - written.begin());
        }
        indexes.push_back(index);
    }
    bool ok = true;
    out.WriteI32(int32_t(written.size()));
    for (CVBuffer *buffer : written)
        ok = buffer->WriteRecord(out) && ok;
    out.WriteI32(int32_t(subsets_.size()));
    for (size_t i = 0; i < subsets_.size(); ++i)
        ok = subsets_[i]->WriteRecord(out, indexes[i]) && ok;
    return ok && out.Ok();
}

std::unique_ptr<CMeshFrame> CMeshFrame::ReadRecord(CWorldBase *world, CBinaryReader &in)
{
    // Smallest records: a vertex buffer of no vertices, a subset without an index buffer.
    constexpr uint64_t kMinBufferRecord = 18;
    constexpr uint64_t kMinSubsetRecord = 10 + kMaterialRecordSize + 1;
    int32_t bufferCount;
    // The count times the smallest record size, computed in 64 bits, must fit in what remains of
    // the input, so an impossible count fails before any record is read.
    if (!in.ReadI32(bufferCount) || bufferCount < 0 || !in.Holds(uint64_t(bufferCount) * kMinBufferRecord))
        return nullptr;
    auto frame = std::make_unique<CMeshFrame>(world);
    for (int32_t i = 0; i < bufferCount; ++i) {
        // Buffers are read before subsets so that LinkSubset can find them. Buffers that were
        // written for subsets from outside the frame come back as the frame's own.
        std::unique_ptr<CVBuffer> buffer = ReadVertexBufferRecord(world, in);
        // Any record that fails to read discards the whole frame.
        if (!buffer)
            return nullptr;
        frame->AddVertexBuffer(std::move(buffer));
    }
    int32_t subsetCount;
    if (!in.ReadI32(subsetCount) || subsetCount < 0 || !in.Holds(uint64_t(subsetCount) * kMinSubsetRecord))
        return nullptr;
    for (int32_t i = 0; i < subsetCount; ++i) {
        std::unique_ptr<CSubset> subset = CSubset::ReadRecord(world, in);
        if (!subset)
            return nullptr;
        frame->LinkSubset(*subset);
        frame->AddSubset(std::move(subset));
    }
    return frame;
}
