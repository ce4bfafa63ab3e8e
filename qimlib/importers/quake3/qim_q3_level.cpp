/*
 * Holds a loaded level for drawing: its faces as CAnimFrames made up front or lazily by a face
 * maker, its light-map textures, the BSP nodes, leaves and visibility walked each frame, and a
 * player start. Each Render finds the leaf holding the observer and visits every leaf whose
 * cluster is visible from it. When a perspective camera is set, the leaf must also lie inside the
 * view frustum. Each listed face is marked once in a bit set and drawn, or its drawing is left to
 * the batches when they exist. Texture switches are remembered so that faces made later match
 * them.
 */
#include "importers/quake3/qim_q3_level.h"

#include "foundation/qim_log.h"
#include "foundation/qim_matrix.h"
#include "foundation/qim_message.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "importers/quake3/qim_q3_level_batches.h"
#include "platform/system/qim_assert.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_frustum.h"
#include "world3d/qim_object3d.h"

#include <algorithm>

using namespace qim::platform;

CBspLevel::CBspLevel(CWorldBase *world) : CWorldElement(world) {}

CBspLevel::~CBspLevel()
{
    // The faces' materials let go of the light maps before the level destroys them.
    batches_.reset();
    faces_.clear();
    lightMaps_.clear();
    // Textures handed over through HoldTextureUse are released once for each call that added them,
    // and only while the world still has a texture manager.
    if (CTexturesManager *manager = GetWorld() ? GetWorld()->GetTexturesManager() : nullptr)
        for (CTexture *texture : heldTextures_)
            manager->Release(texture);
}

// One bit per face, packed in 64-bit words: 130 faces need 3 words.
void CBspLevel::InitVisibility() { drawnFaces_.assign((faces_.size() + 63) / 64, 0); }

void CBspLevel::AddFace(std::unique_ptr<CAnimFrames> face) { faces_.push_back(std::move(face)); }

CAnimFrames *CBspLevel::GetFace(int index) const
{
    if (index < 0 || size_t(index) >= faces_.size())
        return nullptr;
    std::unique_ptr<CAnimFrames> &face = faces_[size_t(index)];
    // An empty slot is filled on its first request. A maker that returns nothing gets an empty
    // CAnimFrames in its place, so that slot is not asked for again.
    if (!face && makeFace_) {
        face = makeFace_(index);
        if (!face)
            face = std::make_unique<CAnimFrames>(GetWorld());
        // A face made late takes the switches made before.
        if (!colorTexturesOn_)
            SwitchTextures(*face, true, false);
        if (!lightMapsOn_)
            SwitchTextures(*face, false, false);
    }
    return face.get();
}

void CBspLevel::SetFaceMaker(int count, FaceMaker make)
{
    faces_.clear();
    // All earlier faces are dropped and every slot starts empty; a negative count gives no slots.
    faces_.resize(size_t(std::max(count, 0)));
    makeFace_ = std::move(make);
}

void CBspLevel::HoldTextureUse(CTexture *texture)
{
    if (texture)
        heldTextures_.push_back(texture);
}

void CBspLevel::AddLightMap(std::unique_ptr<CTexture> texture)
{
    // An owning texture manager that goes first lets the level's textures go instead of deleting them.
    if (texture)
        texture->SetHeld(true);
    lightMaps_.push_back(std::move(texture));
}

CTexture *CBspLevel::GetLightMap(int index) const
{
    return index >= 0 && size_t(index) < lightMaps_.size() ? lightMaps_[size_t(index)].get() : nullptr;
}

void CBspLevel::SetStart(const CVector3 &position, const CVector3 &rotation)
{
    hasStart_ = true;
    startPosition_ = position;
    startRotation_ = rotation;
}

bool CBspLevel::PlaceAtStart(CObject3D &eye) const
{
    if (!hasStart_)
        return false;
    eye.SetPosition(startPosition_);
    eye.SetRotation(startRotation_);
    return true;
}

void CBspLevel::SetBatches(std::unique_ptr<CBspLevelBatches> batches) { batches_ = std::move(batches); }

bool CBspLevel::IsFaceDrawn(int face) const
{
    // Reports the drawn set left by the latest DrawVisibleFaces call; faces out of range count as
    // not drawn.
    if (face < 0 || size_t(face) >= faces_.size() || size_t(face) / 64 >= drawnFaces_.size())
        return false;
    return (drawnFaces_[size_t(face) / 64] >> (face % 64)) & 1u;
}

int CBspLevel::FindLeaf(const CVector3 &position) const
{
    if (nodes_.empty())
        return -1;
    int i = 0;
    // A tree visits each node at most once on the way down; more steps means a cycle.
    for (size_t steps = 0; i >= 0; ++steps) {
        if (size_t(i) >= nodes_.size() || steps > nodes_.size())
            return -1;
        const CQ3BspNode &node = nodes_[size_t(i)];
        if (node.plane < 0 || size_t(node.plane) >= planes_.size())
            return -1;
        const CBspLevelPlane &plane = planes_[size_t(node.plane)];
        // A point on the plane (d == 0) goes to the front child.
        const float d = plane.normal.Dot(position) - plane.distance;
        i = d >= 0 ? node.front : node.back;
    }
    // The walk ends on a negative child, which is leaf -(i + 1): a child of -3 is leaf 2.
    return -(i + 1);
}

bool CBspLevel::IsClusterVisible(int from, int to) const
{
    const CQ3BspVisibility *vis = visibility_.get();
    // Without visibility data, or with the eye outside every known cluster, everything counts as
    // visible.
    if (!vis || from < 0 || from >= vis->clusterCount)
        return true;
    if (to < 0 || to >= vis->clusterCount)
        return false;
    // Row from holds one bit per target cluster: from 2 and to 11 with 2-byte rows reads byte 5,
    // bit 3.
    const size_t byte = size_t(from) * size_t(vis->bytesPerCluster) + size_t(to) / 8;
    if (byte >= vis->bits.size())
        return false;
    return (vis->bits[byte] >> (to % 8)) & 1u;
}

void CBspLevel::Update()
{
    // Faces are updated here only in draw-everything mode.
    if (renderAll != 1)
        return;
    // Faces not made yet have nothing to move.
    for (const auto &face : faces_)
        if (face)
            face->Update();
}

void CBspLevel::DrawFace(int face)
{
    // With batches, faces are only marked as drawn, and the batches draw them afterwards in one
    // pass.
    if (batches_)
        return;
    if (CAnimFrames *frames = GetFace(face))
        frames->Render();
}

void CBspLevel::Render()
{
    DrawVisibleFaces();
    // Two-sided faces leave culling off and faces a light map on the second stage behind; what is drawn after
    // the level (sprites, buttons) sets neither and expects the device's defaults.
    if (C3DDevice *device = GetDevice()) {
        device->SetRenderState(RenderState::CullMode, uint32_t(CullMode::CounterClockwise));
        device->SetTexture(1, nullptr);
        device->SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Disable));
    }
}

void CBspLevel::DrawVisibleFaces()
{
    C3DDevice *device = GetDevice();
    if (device)
        device->SetTransform(TransformState::World, CMatrix::Identity());
    drawnCount_ = 0;
    leavesOutside_ = 0;
    // The bit set is rebuilt whenever the face count has changed since it was last sized, for
    // example after SetFaceMaker.
    if (drawnFaces_.size() != (faces_.size() + 63) / 64)
        InitVisibility();
    std::fill(drawnFaces_.begin(), drawnFaces_.end(), 0);
    // Draw-everything mode marks and draws each face in order without walking the tree.
    if (renderAll == 1) {
        for (size_t i = 0; i < faces_.size(); ++i) {
            drawnFaces_[i / 64] |= uint64_t(1) << (i % 64);
            DrawFace(int(i));
        }
        drawnCount_ = int(faces_.size());
        if (batches_)
            batches_->Draw(*this);
        return;
    }
    // An empty level has no tree to find the eye in.
    if (nodes_.empty())
        return;
    // Without an observer the eye sits at the origin.
    const CVector3 eye = observer_ ? observer_->GetPosition() : CVector3();
    const int leaf = FindLeaf(eye);
    QIM_ASSERT(leaf >= 0);
    DebugPrint("x: %f , y: %f , z: %f , l: %d\n", double(eye.x), double(eye.y), double(eye.z), leaf);
    if (leaf < 0 || size_t(leaf) >= leaves_.size())
        return;
    const int cluster = leaves_[size_t(leaf)].cluster;

    // Under a perspective projection (the one a camera sets), leaves outside the view are skipped.
    CFrustum frustum;
    bool useFrustum = false;
    if (frustumSkipping_ && device) {
        Matrix view, projection;
        if (device->GetTransform(TransformState::View, view) &&
            device->GetTransform(TransformState::Projection, projection) && projection.m[2][3] != 0.0f) {
            frustum.Build(CMatrix(view), CMatrix(projection));
            useFrustum = true;
        }
    }
    // Leaves and their face lists are walked backwards. Each face is drawn at most once, because
    // its bit is set the first time it is seen.
    for (size_t l = leaves_.size(); l-- > 0;) {
        const CQ3BspLeaf &leafRecord = leaves_[l];
        if (!IsClusterVisible(cluster, leafRecord.cluster))
            continue;
        if (useFrustum) {
            // Bounds were cut to whole units when converted: widen by one to keep every face inside.
            float lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                const float a = float(leafRecord.mins[k]);
                const float b = float(leafRecord.maxs[k]);
                lo[k] = std::min(a, b) - 1.0f;
                hi[k] = std::max(a, b) + 1.0f;
            }
            if (!frustum.IsBoxVisible(CVector3(lo[0], lo[1], lo[2]), CVector3(hi[0], hi[1], hi[2]))) {
                ++leavesOutside_;
                continue;
            }
        }
        const int32_t first = leafRecord.firstLeafFace;
        const int32_t count = leafRecord.leafFaceCount;
        // Leaves with no faces, or with a list that runs outside leafFaces_, are skipped.
        if (first < 0 || count <= 0 || uint64_t(first) + uint64_t(count) > leafFaces_.size())
            continue;
        for (int32_t k = count; k-- > 0;) {
            const int32_t face = leafFaces_[size_t(first + k)];
            if (face < 0 || size_t(face) >= faces_.size())
                continue;
            uint64_t &word = drawnFaces_[size_t(face) / 64];
            const uint64_t bit = uint64_t(1) << (face % 64);
            if (word & bit)
                continue;
            word |= bit;
            ++drawnCount_;
            DrawFace(face);
        }
    }
    if (batches_)
        batches_->Draw(*this);
}

void CBspLevel::SwitchTextures(CAnimFrames &face, bool color, bool on)
{
    // Switches the material of every subset in every frame. color selects the color texture;
    // otherwise the diffuse texture switch is used, which is the one the light-map flag drives.
    for (int f = 0; f < face.GetFramesCount(); ++f) {
        CMeshFrame *frame = face.GetFrame(f);
        for (int s = 0; s < frame->GetSubsetsCount(); ++s) {
            CMaterial *material = frame->GetSubset(s)->GetMaterial();
            if (!material)
                continue;
            if (color)
                on ? material->EnableColorTexture() : material->DisableColorTexture();
            else
                on ? material->EnableDiffuseTexture() : material->DisableDiffuseTexture();
        }
    }
}

// The flag is stored first so that faces GetFace makes later follow it; slots not made yet are
// skipped here.
void CBspLevel::SwitchTextures(bool color, bool on)
{
    (color ? colorTexturesOn_ : lightMapsOn_) = on;
    for (const auto &face : faces_)
        if (face)
            SwitchTextures(*face, color, on);
    if (batches_)
        batches_->SwitchTextures(color, on);
}

void CBspLevel::EnableColorTextures() { SwitchTextures(true, true); }
void CBspLevel::DisableColorTextures() { SwitchTextures(true, false); }
void CBspLevel::EnableLightMaps() { SwitchTextures(false, true); }
void CBspLevel::DisableLightMaps() { SwitchTextures(false, false); }

// Writes only the counts of planes, nodes, leaves and leaf faces.
void CBspLevel::Dump(CLog *log) const
{
    if (!log)
        return;
    log->WriteLine("Planes");
    log->WriteLine("Count  = %d", int(planes_.size()));
    log->WriteLine("Nodes");
    log->WriteLine("Count  = %d", int(nodes_.size()));
    log->WriteLine("Leaves");
    log->WriteLine("Leaves Count = %d", int(leaves_.size()));
    log->WriteLine("Leaves Faces Count = %d", int(leafFaces_.size()));
}
