/*
 * Turns a processed map into a scene. BuildHammerShape gathers every drawn face polygon of an
 * entity into one vertex list per texture index. It either fans each polygon into triangles or
 * splits it into edge pairs, then copies each non-empty list into a buffer owned by its own subset
 * of a single mesh frame. BuildHammerScene adds the world entity's filled mesh, an outline for
 * each portal and a marker for each light. LoadHammerMap reads, processes, optionally dumps and
 * then builds, and it still processes and builds when the read fails.
 */
#include "importers/hammer/qim_hammer_build.h"

#include "foundation/qim_message.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_meshframe.h"
#include "importers/hammer/qim_hammer_map.h"
#include "importers/hammer/qim_hammer_reader.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_generators.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <cstring>
#include <vector>

namespace {

// One drawn corner: position and texture coordinates.
struct MapVertex {
    CVector3 position;
    CVector2 uv;
};

// Each vertex takes `stride` bytes: three position floats at offset 0 and two texture floats at
// `layout->tex0`. The buffer must hold at least `vertices.size()` vertices. A failed lock writes
// nothing and skips the unlock. A layout without a texture offset is locked and unlocked
// unwritten.
void FillBuffer(CVBuffer &buffer, const std::vector<MapVertex> &vertices)
{
    const VertexLayout *layout = buffer.GetLayout();
    uint8_t *bytes = buffer.Lock();
    if (!bytes)
        return;
    if (layout && layout->tex0 >= 0) {
        for (const MapVertex &v : vertices) {
            const float xyz[3] = {v.position.x, v.position.y, v.position.z};
            const float uv[2] = {v.uv.x, v.uv.y};
            std::memcpy(bytes, xyz, sizeof xyz);
            std::memcpy(bytes + layout->tex0, uv, sizeof uv);
            bytes += layout->stride;
        }
    }
    buffer.Unlock();
}

// Map axes are swapped and then scaled; for example, origin (100, 200, 50) becomes (100, 50, 200)
// × 0.03 = (3, 1.5, 6). A light without "origin" sits at the engine origin.
CVector3 LightOrigin(const CHammerEntity &light)
{
    if (!light.PropertyExists("origin"))
        return CVector3();
    const CVector3 v = light.GetPropertyValueAsVector3("origin");
    return HammerAxes(v.x, v.y, v.z) * kHammerScale;
}

// Spot lights get a cylinder along Y and other lights a flat-shaded sphere, both coloured with the
// light's "color" converted to ARGB and named after the entity.
std::unique_ptr<CShape> LightMarker(CWorldBase *world, const CHammerEntity &light, bool spot)
{
    const uint32_t colour = light.GetPropertyValueAsColor("color").ToArgb();
    std::unique_ptr<CAnimFrames> mesh = spot ? CreateCylinder(world, 0.15f, 0.7f, 8, 3, colour, CYLINDER_AXIS_Y)
                                             : CreateSphere(world, 0.3f, 4, 4, colour, true, DRAW_SOLID, CULL_CCW,
                                                            SHADING_FLAT);
    auto shape = std::make_unique<CShape>(world);
    shape->SetName(light.Name().Str());
    shape->SetMesh(std::move(mesh));
    shape->SetPosition(LightOrigin(light));
    return shape;
}

} // namespace

namespace {

// The entity's faces per texture: as triangle fans to fill them, or as their polygons' edges (two
// corners per edge) to outline them.
std::unique_ptr<CShape> BuildHammerShape(CWorldBase *world, const CHammerEntity &entity, bool outline)
{
    // The lists are indexed like the entity's texture names, so list `t` pairs with
    // GetTextureName(t) and GetTexture(t).
    std::vector<std::vector<MapVertex>> lists(size_t(entity.GetTextureNamesCount()));
    for (const auto &brush : entity.GetMeshBrushes())
        for (int f = 0; f < brush->GetFacesCount(); ++f) {
            const CHammerFace *face = brush->GetFace(f);
            const CPolygon &polygon = face->polygon;
            const int texture = entity.FindTextureName(face->textureName);
            const int count = polygon.GetVertexCount();
            // A face whose texture name is not registered, or whose polygon has fewer than three
            // corners, adds nothing.
            if (texture < 0 || count < 3)
                continue;
            std::vector<MapVertex> &list = lists[size_t(texture)];
            // A polygon of n corners gives 2n line vertices, and the last edge wraps back to
            // corner 0; a square gives 8.
            if (outline) {
                for (int k = 0; k < count; ++k) {
                    const CPolyVertex a = polygon.GetVertex(k), b = polygon.GetVertex((k + 1) % count);
                    list.push_back({a.position, a.uv});
                    list.push_back({b.position, b.uv});
                }
                continue;
            }
            // The fan from corner 0 relies on the polygon being convex and ordered around its
            // outline. n corners give n − 2 triangles, so a square gives 6 vertices.
            const CPolyVertex first = polygon.GetVertex(0);
            for (int k = 1; k + 1 < count; ++k) {
                const CPolyVertex b = polygon.GetVertex(k), c = polygon.GetVertex(k + 1);
                list.push_back({first.position, first.uv});
                list.push_back({b.position, b.uv});
                list.push_back({c.position, c.uv});
            }
        }
    auto frame = std::make_unique<CMeshFrame>(world);
    for (size_t t = 0; t < lists.size(); ++t) {
        const std::vector<MapVertex> &list = lists[t];
        // Lists that are empty or textured "null" make no subset, so the frame can hold fewer
        // subsets than there are texture names.
        if (list.empty() || IsNullTexture(entity.GetTextureName(int(t))))
            continue;
        auto buffer = std::make_unique<CVBufferStd>(world, VERTEX_TEX1, int32_t(list.size()));
        FillBuffer(*buffer, list);
        auto subset = std::make_unique<CSubset>(world);
        subset->SetVertexBufferOwned(std::move(buffer));
        subset->GetMaterial()->SetColorTexture(entity.GetTexture(int(t)));
        subset->SetDrawMode(outline ? DRAW_WIREFRAME : DRAW_SOLID);
        // Outlines are not culled, so their edges show from both sides; filled faces are culled by
        // their winding.
        subset->SetCull(outline ? CULL_NONE : CULL_CCW);
        subset->SetPrimitiveType(outline ? PRIMITIVE_LINE_LIST : PRIMITIVE_TRIANGLE_LIST);
        frame->AddSubset(std::move(subset));
    }
    auto frames = std::make_unique<CAnimFrames>(world);
    frames->AddFrame(std::move(frame));
    auto shape = std::make_unique<CShape>(world);
    shape->SetName(entity.Name().Str());
    shape->SetMesh(std::move(frames));
    return shape;
}

} // namespace

std::unique_ptr<CShape> BuildHammerMesh(CWorldBase *world, const CHammerEntity &entity)
{
    return BuildHammerShape(world, entity, false);
}

std::unique_ptr<CShape> BuildHammerOutline(CWorldBase *world, const CHammerEntity &entity)
{
    return BuildHammerShape(world, entity, true);
}

std::unique_ptr<CScene> BuildHammerScene(CWorldBase *world, const CHammerMap &map)
{
    auto scene = std::make_unique<CScene>(world);
    // Without a world entity the scene gets no mesh, but portals and lights are still added.
    if (const CHammerEntity *entity = map.GetWorldEntity())
        scene->AddShape(BuildHammerMesh(world, *entity).release());
    // A portal shows its faces' edges: a wire frame of its triangles would cross each face with
    // the diagonals of its fans.
    for (const auto &portal : map.GetPortals())
        scene->AddShape(BuildHammerOutline(world, *portal).release());
    for (const auto &light : map.GetOmniLights())
        scene->AddShape(LightMarker(world, *light, false).release());
    for (const auto &light : map.GetSpotLights())
        scene->AddShape(LightMarker(world, *light, true).release());
    return scene;
}

std::unique_ptr<CScene> LoadHammerMap(CWorldBase *world, const std::string &path, CLog *log)
{
    CHammerMap map;
    // A read failure is only reported, and the map is processed and built with whatever it holds.
    if (!ReadHammerMapFile(map, path, log))
        ShowMessage("Unable to find or open the file: %s", path.c_str());
    map.Process(world);
    if (log)
        map.Dump(log);
    return BuildHammerScene(world, map);
}

std::unique_ptr<CScene> LoadMapScene(CWorldBase *world, const std::string &name)
{
    // Without a world, `name` is used as the path unchanged.
    const std::string path = world ? world->ResolvePath(name, kResMap, true) : name;
    return LoadHammerMap(world, path, nullptr);
}
