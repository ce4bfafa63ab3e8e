/*
 * Turns a loaded CQ3BspFile into a CBspLevel. Light-map blocks become textures, each face gets a
 * recipe of mesh, sidedness and textures, and the planes, nodes, leaves, brushes, start and
 * visibility are copied across, with y and z swapped and lengths divided by 64. CLevelBuilder
 * keeps colour textures per file texture index and counts those it cannot find for a single
 * message. When grouped drawing is asked for and Finish succeeds, faces go to CBspLevelBatches and
 * their own frame sets are made on demand from shared recipes; otherwise every face's frame set is
 * built at once.
 */
#include "importers/quake3/qim_q3_level_build.h"

#include "foundation/qim_message.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_string.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_ibuffer.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "importers/quake3/qim_q3_entities.h"
#include "importers/quake3/qim_q3_file.h"
#include "importers/quake3/qim_q3_level.h"
#include "importers/quake3/qim_q3_level_batches.h"
#include "importers/quake3/qim_q3_patch.h"
#include "world3d/qim_animframes.h"

#include <algorithm>

namespace {

// A light-map block as an opaque texture of brightened texels, filled row by row; blank when it cannot be locked.
std::unique_ptr<CTexture> MakeLightMap(CWorldBase *world, const uint8_t *texels)
{
    auto texture = std::make_unique<CTexture>(world, uint32_t(kQ3LightMapSide), uint32_t(kQ3LightMapSide));
    texture->SetName("GENERATED FROM MEMORY");
    // A texture that cannot be locked is still returned, unfilled, so each light map keeps the
    // same index as its block in the file.
    if (!texture->Lock())
        return texture;
    // Row by row into the locked level, as far as the surface reaches.
    const uint32_t side = uint32_t(kQ3LightMapSide);
    // The surface may be smaller than the block. Clamping keeps the writes inside it, while the
    // source still steps a whole block row of 3-byte texels per row.
    const uint32_t width = std::min(side, texture->GetSurfaceWidth());
    const uint32_t height = std::min(side, texture->GetSurfaceHeight());
    for (uint32_t y = 0; y < height; ++y) {
        // The pitch is in bytes; dividing it by 4 gives the row length in 32-bit texels.
        uint32_t *row = texture->GetBits() + size_t(y) * size_t(texture->GetPitch() / 4);
        const uint8_t *p = texels + size_t(y) * side * 3;
        for (uint32_t x = 0; x < width; ++x, p += 3)
            row[x] = Q3LightMapTexel(p[0], p[1], p[2]);
    }
    texture->Unlock();
    return texture;
}

// The name a face's texture is loaded by: upper case, its first folder ("textures") dropped;
// empty for "NOSHADER".
std::string TextureNameOf(const std::string &stored)
{
    CString upper(stored.c_str());
    upper.MakeUpper();
    if (upper == "NOSHADER")
        return std::string();
    CPath path(upper.Str());
    path.DropFirstFolder();
    return path.GetFullPath();
}

// A stored name as a path from the data directory, beside the textures directory: model skins
// ("models/...") are named from there, not from the textures folder. Empty without resource
// directories.
std::string FromDataDirectory(const CWorldBase &world, const std::string &stored)
{
    const CPath textures(world.ResolvePath("", kResTexture, false));
    // A textures path with fewer than two folders gives an empty name, which ColorTexture treats
    // as not found.
    if (textures.GetFoldersCount() < 2)
        return std::string();
    CString upper(stored.c_str());
    upper.MakeUpper();
    return qim::JoinPath(textures.GetFolders(textures.GetFoldersCount() - 1), CPath(upper.Str()).GetFullPath());
}

// What a face's frame set is made of; the textures are held by the level.
struct CFaceRecipe {
    CBspFaceMesh mesh;
    bool drawn = false;
    bool fan = false;      // a polygon without mesh vertices: its own vertices as a fan
    bool twoSided = false; // curved surfaces are seen from both sides
    CTexture *color = nullptr;
    CTexture *lightMap = nullptr;
};

// The face's frame set: one mesh frame of one subset over the face's own buffers.
std::unique_ptr<CAnimFrames> MakeFaceFrames(CWorldBase *world, const CFaceRecipe &recipe)
{
    auto frames = std::make_unique<CAnimFrames>(world);
    // A face that is not drawn still gets a frame set, though an empty one, so the face indices
    // keep matching the file's.
    if (!recipe.drawn)
        return frames;
    const CBspFaceMesh &mesh = recipe.mesh;
    auto frame = std::make_unique<CMeshFrame>(world);
    auto subset = std::make_unique<CSubset>(world);
    // The vertex layout is the one the grouped buffers use: white colour, surface coordinates in
    // set 0 and light map in set 1. If the lock fails, the buffer stays unfilled but the subset is
    // still built.
    auto vertices = std::make_unique<CVBufferStd>(world, VERTEX_COLOR_TEX2, int32_t(mesh.vertices.size()));
    if (vertices->Lock()) {
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const CBspDrawVertex &v = mesh.vertices[i];
            vertices->SetPosition(int32_t(i), v.position);
            vertices->SetColor(int32_t(i), 0xFFFFFFFFu);
            vertices->SetTexCoord(int32_t(i), CVector2(v.s, v.t), 0);
            vertices->SetTexCoord(int32_t(i), CVector2(v.ls, v.lt), 1);
        }
        vertices->Unlock();
    }
    // A fan draws the vertices in their stored order, without an index buffer.
    if (recipe.fan) {
        subset->SetVertexBufferOwned(std::move(vertices));
        subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_FAN);
        subset->SetCull(CULL_CCW);
    } else {
        // Compilers store a polygon's vertices in no drawing order: its mesh vertices say how they join.
        auto indices = std::make_unique<CIBufferStd>(world, int32_t(mesh.indices.size()));
        if (indices->Lock()) {
            for (size_t i = 0; i < mesh.indices.size(); ++i)
                indices->SetIndex(int32_t(i), mesh.indices[i]);
            indices->Unlock();
        }
        // Linking before the vertex buffer moves into the subset is sound: a unique_ptr move
        // passes ownership, and the object stays where it is.
        indices->SetVertexBuffer(vertices.get());
        subset->SetVertexBufferOwned(std::move(vertices));
        subset->SetIndexBuffer(std::move(indices));
        subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
        subset->SetCull(recipe.twoSided ? CULL_NONE : CULL_CCW);
    }
    subset->SetDrawMode(DRAW_SOLID);
    CMaterial *material = subset->GetMaterial();
    // A missing colour texture or light map leaves that material slot as it was.
    if (recipe.color)
        material->SetColorTexture(recipe.color);
    if (recipe.lightMap)
        material->SetDiffuseTexture(recipe.lightMap);
    frame->AddSubset(std::move(subset));
    frames->AddFrame(std::move(frame));
    frames->Prepare();
    return frames;
}

class CLevelBuilder {
public:
    // canDraw_ is decided once, from the device. Without one no textures or light maps are made
    // and no batches are used. Both caches start with one unset slot per file texture.
    CLevelBuilder(CWorldBase *world, const CQ3BspFile &file, const CBspLevelOptions &options)
        : world_(world), file_(file), options_(options), level_(std::make_unique<CBspLevel>(world)),
          canDraw_(level_->GetDevice() != nullptr), textures_(file.textures.size(), nullptr),
          looked_(file.textures.size(), false)
    {
    }

    std::unique_ptr<CBspLevel> Build(const std::string &name);

private:
    CTexture *ColorTexture(int32_t index);
    CFaceRecipe Recipe(const CQ3BspFace &face);

    CWorldBase *world_;
    const CQ3BspFile &file_;
    CBspLevelOptions options_;
    std::unique_ptr<CBspLevel> level_;
    bool canDraw_;
    std::vector<CTexture *> textures_;
    std::vector<bool> looked_;
    int missing_ = 0;
};

CTexture *CLevelBuilder::ColorTexture(int32_t index)
{
    // Each index is looked up once and remembered through looked_, even when the answer is null,
    // so a missing texture is searched for and counted only once.
    if (!canDraw_ || index < 0 || size_t(index) >= textures_.size())
        return nullptr;
    if (looked_[size_t(index)])
        return textures_[size_t(index)];
    looked_[size_t(index)] = true;
    const std::string &stored = file_.textures[size_t(index)].name;
    const std::string name = TextureNameOf(stored);
    if (name.empty())
        return nullptr;
    // The name is tried under the textures resource directory first, then as a stored path from
    // the data directory.
    std::string resolved = world_->ResolvePath(name, kResTexture, false);
    std::string file = CTexture::FindFile(resolved);
    if (file.empty()) {
        const std::string fromRoot = FromDataDirectory(*world_, stored);
        file = fromRoot.empty() ? std::string() : CTexture::FindFile(fromRoot);
        // A missing file is counted for one message instead of one box per texture.
        if (file.empty()) {
            ++missing_;
            return nullptr;
        }
        // resolved becomes the path from the data directory, so the manager names the texture by
        // where it was found.
        resolved = fromRoot;
    }
    CTexturesManager *manager = world_->GetTexturesManager();
    // The file found here is the one the texture reads: it is not looked for again.
    textures_[size_t(index)] = manager ? manager->GetTexture(world_, resolved, file) : nullptr;
    return textures_[size_t(index)];
}

CFaceRecipe CLevelBuilder::Recipe(const CQ3BspFace &face)
{
    CFaceRecipe recipe;
    // A face whose mesh cannot be built, or any non-polygon that yields no indices, comes back
    // undrawn with an empty mesh. A polygon is kept even without indices.
    const bool built = BuildQ3FaceMesh(file_, face, options_.patchLevel, recipe.mesh);
    if (!built || (face.type != Q3_FACE_POLYGON && recipe.mesh.indices.empty())) {
        recipe.mesh = CBspFaceMesh();
        return recipe;
    }
    recipe.drawn = true;
    recipe.fan = face.type == Q3_FACE_POLYGON && face.meshVertexCount <= 0;
    recipe.twoSided = face.type == Q3_FACE_PATCH;
    recipe.color = ColorTexture(face.texture);
    // The light map is taken by block index from the textures Build added first; a negative index
    // means the face has none.
    recipe.lightMap = face.lightMap >= 0 ? level_->GetLightMap(face.lightMap) : nullptr;
    return recipe;
}

std::unique_ptr<CBspLevel> CLevelBuilder::Build(const std::string &name)
{
    // Light maps are added first because Recipe looks them up by index. Without a device, a null
    // slot keeps the indices aligned.
    for (int32_t i = 0; i < file_.lightMapCount; ++i)
        level_->AddLightMap(canDraw_ ? MakeLightMap(world_, file_.lightMaps.data() + size_t(i) * kQ3LightMapSize)
                                     : nullptr);
    auto batches = canDraw_ && options_.grouped ? std::make_unique<CBspLevelBatches>(world_) : nullptr;
    // The recipes, meshes included, are shared so that the face maker's closure keeps them alive
    // after the builder is gone.
    auto recipes = std::make_shared<std::vector<CFaceRecipe>>();
    recipes->reserve(file_.faces.size());
    for (size_t i = 0; i < file_.faces.size(); ++i) {
        recipes->push_back(Recipe(file_.faces[i]));
        const CFaceRecipe &recipe = recipes->back();
        if (batches && recipe.drawn)
            batches->AddFace(int(i), recipe.mesh, recipe.color, recipe.lightMap, recipe.twoSided);
    }
    // The level keeps the uses of the textures its faces show.
    for (CTexture *texture : textures_)
        level_->HoldTextureUse(texture);
    // If Finish fails, the batches are dropped and every face is built at once, as in the
    // ungrouped case.
    if (batches && batches->Finish()) {
        // Drawn from the grouped buffers, the faces' own frame sets are made only when asked for.
        level_->SetBatches(std::move(batches));
        CWorldBase *world = world_;
        // The closure captures world, not this, because the builder does not outlive Build.
        level_->SetFaceMaker(int(recipes->size()), [world, recipes](int index) {
            return MakeFaceFrames(world, (*recipes)[size_t(index)]);
        });
    } else {
        for (const CFaceRecipe &recipe : *recipes)
            level_->AddFace(MakeFaceFrames(world_, recipe));
    }
    if (missing_ > 0)
        ShowMessage("Level %s: %d textures were not found; their faces show the light map alone.", name.c_str(),
                    missing_);

    for (const CQ3BspPlane &p : file_.planes) {
        CBspLevelPlane plane;
        // The file's z is up, so swapping y and z gives the engine's axes. Distances are divided
        // by 64 (128 becomes 2); normals are only swapped.
        plane.normal = CVector3(p.normal[0], p.normal[2], p.normal[1]);
        plane.distance = p.distance / 64.0f;
        level_->AddPlane(plane);
    }
    for (const CQ3BspNode &node : file_.nodes)
        level_->AddNode(node);
    for (const CQ3BspLeaf &stored : file_.leaves) {
        CQ3BspLeaf leaf = stored;
        // Integer division truncates toward zero, so a bound of -100 becomes -1 and 100 becomes 1.
        // y and z are swapped as for the planes.
        const int32_t mins[3] = {stored.mins[0] / 64, stored.mins[1] / 64, stored.mins[2] / 64};
        const int32_t maxs[3] = {stored.maxs[0] / 64, stored.maxs[1] / 64, stored.maxs[2] / 64};
        leaf.mins[0] = mins[0];
        leaf.mins[1] = mins[2];
        leaf.mins[2] = mins[1];
        leaf.maxs[0] = maxs[0];
        leaf.maxs[1] = maxs[2];
        leaf.maxs[2] = maxs[1];
        level_->AddLeaf(leaf);
    }
    level_->SetLeafFaces(file_.leafFaces);
    level_->SetLeafBrushes(file_.leafBrushes);
    for (const CQ3BspBrush &brush : file_.brushes)
        level_->AddBrush(brush);
    for (const CQ3BspBrushSide &side : file_.brushSides)
        level_->AddBrushSide(side);
    CVector3 start, facing;
    // The start comes from the entity text; without one the level keeps none.
    if (FindQ3Start(ParseQ3Entities(file_.entities), start, facing))
        level_->SetStart(start, facing);
    // The level gets its own copy of the visibility. InitVisibility runs last, once the faces or
    // the face maker have set the face count its bits need.
    if (file_.hasVisibility)
        level_->SetVisibility(std::make_unique<CQ3BspVisibility>(file_.visibility));
    level_->InitVisibility();
    return std::move(level_);
}

} // namespace

uint32_t Q3LightMapTexel(uint8_t r, uint8_t g, uint8_t b)
{
    // Each channel is multiplied by 4 to brighten it. If any exceeds 255, all are scaled by the
    // brightest so the hue holds: (100, 50, 20) becomes (400, 200, 80), then (255, 127, 51),
    // packed as opaque ARGB.
    uint32_t c[3] = {uint32_t(r) * 4, uint32_t(g) * 4, uint32_t(b) * 4};
    const uint32_t brightest = std::max({c[0], c[1], c[2]});
    if (brightest > 255)
        for (uint32_t &channel : c)
            channel = channel * 255 / brightest;
    return 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
}

std::unique_ptr<CBspLevel> BuildBspLevel(CWorldBase *world, const CQ3BspFile &file, const std::string &name,
                                         const CBspLevelOptions &options)
{
    // The builder is temporary; Build moves the level out of it.
    return CLevelBuilder(world, file, options).Build(name);
}

std::unique_ptr<CBspLevel> LoadBspLevelFile(CWorldBase *world, const std::string &path,
                                            const CBspLevelOptions &options)
{
    CQ3BspFile file;
    // A failed load still returns an empty level with its visibility initialised, never null; the
    // message appears only when the load gives a reason.
    if (const qim::platform::ReadResult read = file.Load(path); !read) {
        if (!read.Reason().empty())
            ShowMessage("Can't load level %s: %s.", path.c_str(), read.Reason().c_str());
        auto level = std::make_unique<CBspLevel>(world);
        level->InitVisibility();
        return level;
    }
    return BuildBspLevel(world, file, path, options);
}
