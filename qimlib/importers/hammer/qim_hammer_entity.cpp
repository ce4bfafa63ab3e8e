/*
 * Keeps one map entity's brushes, texture names and loaded textures, and produces clipped copies
 * of its brushes. AddBrush registers each new texture name in first-seen order, and that index is
 * shared by textureNames_, textures_ and the lists built from them. LoadTextures should follow
 * every AddBrush, since it loads one texture per registered name and sets each face's texture
 * size. It must also come before BuildPolygons, whose texture coordinates divide by those sizes.
 * ClipBrushes needs the bounds that BuildPolygons computes.
 */
#include "importers/hammer/qim_hammer_entity.h"

#include "foundation/qim_log.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <numeric>
#include <utility>

CHammerEntity::~CHammerEntity() { ReleaseTextures(); }

void CHammerEntity::ReleaseTextures()
{
    // Textures go back to the manager they came from. Clearing the owner afterwards makes a second
    // call, as from the destructor after a reload, release nothing twice.
    if (texturesOwner_)
        for (CTexture *texture : textures_)
            if (texture)
                texturesOwner_->Release(texture);
    textures_.clear();
    texturesOwner_ = nullptr;
}

void CHammerEntity::AddProperty(CProperty *property)
{
    // A "classname" property also becomes the entity's name.
    if (property && property->Name() == "classname")
        SetName(property->Value());
    CEntity::AddProperty(property);
}

void CHammerEntity::AddBrush(std::unique_ptr<CHammerBrush> brush)
{
    QIM_ASSERT(brush != nullptr);
    if (!brush)
        return;
    brush->Chain();
    for (int f = 0; f < brush->GetFacesCount(); ++f) {
        const std::string &name = brush->GetFace(f)->textureName;
        // emplace inserts only unseen names, and then the new index equals the current count; for
        // example, faces textured a, b, a register a=0, b=1.
        if (textureIndex_.emplace(name, int(textureNames_.size())).second)
            textureNames_.push_back(name);
    }
    brushes_.push_back(std::move(brush));
}

CHammerBrush *CHammerEntity::GetBrush(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetBrushesCount());
    return index >= 0 && index < GetBrushesCount() ? brushes_[size_t(index)].get() : nullptr;
}

CHammerBrush *CHammerEntity::GetProcessedBrush(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetProcessedBrushesCount());
    return index >= 0 && index < GetProcessedBrushesCount() ? processed_[size_t(index)].get() : nullptr;
}

const std::string &CHammerEntity::GetTextureName(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetTextureNamesCount());
    // Out of range, a reference to a static empty string is returned so it stays valid.
    static const std::string none;
    return index >= 0 && index < GetTextureNamesCount() ? textureNames_[size_t(index)] : none;
}

int CHammerEntity::FindTextureName(const std::string &name) const
{
    const auto found = textureIndex_.find(name);
    return found == textureIndex_.end() ? -1 : found->second;
}

CTexture *CHammerEntity::GetTexture(int index) const
{
    return index >= 0 && size_t(index) < textures_.size() ? textures_[size_t(index)] : nullptr;
}

void CHammerEntity::LoadTextures(CWorldBase *world)
{
    ReleaseTextures();
    // Without a world, every entry stays null and every face falls back to the missing-texture
    // size.
    texturesOwner_ = world ? world->GetTexturesManager() : nullptr;
    std::vector<float> widths, heights;
    for (const std::string &name : textureNames_) {
        // Faces textured "null" are never drawn: their texture is not looked for.
        CTexture *texture =
            texturesOwner_ && !IsNullTexture(name) ? world->LoadTexture(name + ".tga", true) : nullptr;
        // One entry is pushed per name even when nothing loads, keeping textures_ aligned with
        // textureNames_.
        textures_.push_back(texture);
        widths.push_back(texture ? float(texture->GetWidth()) : 0.0f);
        heights.push_back(texture ? float(texture->GetHeight()) : 0.0f);
    }
    for (const auto &brush : brushes_)
        for (int f = 0; f < brush->GetFacesCount(); ++f) {
            CHammerFace *face = brush->GetFace(f);
            const int index = FindTextureName(face->textureName);
            // A size of 0 from a texture that did not load becomes 64 inside SetTextureSize.
            if (index >= 0)
                face->SetTextureSize(widths[size_t(index)], heights[size_t(index)]);
        }
}

void CHammerEntity::BuildPolygons()
{
    for (const auto &brush : brushes_)
        brush->BuildPolygons();
}

void CHammerEntity::ClipBrushes(bool prune)
{
    // Replaces any earlier processed set; brushes_ itself is not changed.
    processed_ = ClipHammerBrushes(brushes_, prune);
    isProcessed_ = true;
}

void CHammerEntity::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("Textures No = %d", GetTextureNamesCount());
    log->WriteLine("Brushes No = %d", GetBrushesCount());
    for (int i = 0; i < GetTextureNamesCount(); ++i)
        log->WriteLine("Texture %d] %s", i, textureNames_[size_t(i)].c_str());
    for (const auto &brush : brushes_)
        brush->Dump(log);
}

namespace {

// For each brush, the brushes whose boxes meet its own, in file order: a sweep along x.
std::vector<std::vector<int>> MeetingBrushes(const std::vector<std::unique_ptr<CHammerBrush>> &brushes)
{
    // Brushes without bounds meet nothing. Sorting by min.x lets the inner loop stop early, and
    // each pair found is recorded in both lists.
    const size_t n = brushes.size();
    std::vector<std::vector<int>> meeting(n);
    std::vector<int> order;
    for (size_t i = 0; i < n; ++i)
        if (brushes[i]->HasBounds())
            order.push_back(int(i));
    std::sort(order.begin(), order.end(), [&brushes](int a, int b) {
        return brushes[size_t(a)]->GetBounds().min.x < brushes[size_t(b)]->GetBounds().min.x;
    });
    for (size_t a = 0; a < order.size(); ++a) {
        const CBoundingBox &box = brushes[size_t(order[a])]->GetBounds();
        for (size_t b = a + 1; b < order.size(); ++b) {
            const CBoundingBox &other = brushes[size_t(order[b])]->GetBounds();
            // Later brushes in the order start further along x, so none can meet; for example, for
            // a box spanning x 0..10 and followers starting at 4, 9 and 12, the one at 12 ends the
            // scan.
            if (other.min.x > box.max.x + CPlane::kEpsilon)
                break;
            if (HammerBoxesMeet(box, other)) {
                meeting[size_t(order[a])].push_back(order[b]);
                meeting[size_t(order[b])].push_back(order[a]);
            }
        }
    }
    for (auto &list : meeting)
        std::sort(list.begin(), list.end());
    return meeting;
}

} // namespace

std::vector<std::unique_ptr<CHammerBrush>> ClipHammerBrushes(const std::vector<std::unique_ptr<CHammerBrush>> &brushes,
                                                             bool prune)
{
    std::vector<std::unique_ptr<CHammerBrush>> processed;
    processed.reserve(brushes.size());
    // The copies hold only drawn faces and are what gets cut; the unclipped originals serve as
    // clippers.
    for (const auto &brush : brushes)
        processed.push_back(brush->CloneDrawnFaces());
    std::vector<std::vector<int>> meeting;
    if (prune) {
        meeting = MeetingBrushes(brushes);
    } else {
        // Without pruning, every brush lists every index including its own (skipped below), so
        // clipping is quadratic.
        meeting.assign(brushes.size(), std::vector<int>(brushes.size()));
        for (auto &list : meeting)
            std::iota(list.begin(), list.end(), 0);
    }
    for (size_t i = 0; i < processed.size(); ++i)
        for (int j : meeting[i])
            if (size_t(j) != i && brushes[size_t(j)]->IsSolid())
                processed[i]->ClipBy(*brushes[size_t(j)], size_t(j) > i);
    for (const auto &brush : processed)
        brush->Chain();
    return processed;
}
