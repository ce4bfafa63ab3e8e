/*
 * Turns a parsed LWO object into CAnimFrames holding one CMeshFrame, built from the object's first
 * layer only. BuildLwoMesh first applies surface-type polygon tags to the polygons. A
 * CSurfaceBuilder then makes one subset per surface that has drawable polygons, with its own
 * material and vertex buffer. It counts vertices in one pass and writes them through a
 * CVertexWriter in a second pass that skips the same polygons. A surface with line flag 1 becomes
 * a line list of polygon edges; other surfaces become triangles carrying face normals, with UVs
 * taken from a named vertex map or projected by ProjectLwoPoint.
 */
#include "importers/lightwave/qim_lwo_build.h"

#include "foundation/qim_envelope.h"
#include "foundation/qim_key.h"
#include "foundation/qim_message.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_value.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_material.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "geometry/qim_vertex_format.h"
#include "importers/lightwave/qim_lwo.h"
#include "importers/lightwave/qim_lwo_chunk.h"
#include "importers/qim_face_triangulate.h"
#include "world3d/qim_animframes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr float kLwoPi = 3.1415927f;
constexpr float kLwoTwoPi = 6.2831855f;

// Negative inputs are mirrored rather than wrapped: -0.25 gives 0.25, 1.25 gives 0.25, and 1 gives
// 0.
float Fract(float x)
{
    if (x < 0)
        x = std::fabs(x);
    return x < 1 ? x : x - std::floor(x);
}

// Returns the angle of (a, b) as used by the projections. For example, (1, 1) gives -pi/4, (1, -1)
// gives pi + pi/4, and b = 0 gives ±pi/2 by the sign of a.
float Heading(float a, float b)
{
    if (a == 0 && b == 0)
        return 0;
    if (b == 0)
        return a < 0 ? kLwoPi / 2 : -kLwoPi / 2;
    if (b < 0)
        return kLwoPi - std::atan(a / b);
    return -std::atan(a / b);
}

// The heading is taken in the a-c plane and the pitch is the elevation of b over that plane. For
// example, (0, 1, 1) gives heading 0 and pitch pi/4. A vector lying on the b axis gets heading 0
// and pitch ±pi/2.
void HeadingPitch(float a, float b, float c, float &heading, float &pitch)
{
    if (a == 0 && c == 0) {
        heading = 0;
        pitch = b == 0 ? 0 : (b < 0 ? -kLwoPi / 2 : kLwoPi / 2);
        return;
    }
    heading = Heading(a, c);
    pitch = std::atan(b / std::sqrt(a * a + c * c));
}

// A zero size would give infinities: such an axis maps every point to the middle of the image.
float Linear(float p, float centre, float size) { return size == 0 ? 0.0f : (p - centre) / size; }

// Axis 0 projects onto z/y, axis 1 onto x/z, and any other axis onto x/y. U is shifted by 0.5 and
// v is flipped, so the centre maps to (0.5, 0.5) and centre.x + size.x / 2 maps to u = 1.
CVector2 Planar(const CLwoBlock &b, const CVector3 &p, int axis)
{
    const CVector3 &c = b.centre, &s = b.size;
    switch (axis) {
    case 0: return {Linear(p.z, c.z, s.z) + 0.5f, 0.5f - Linear(p.y, c.y, s.y)};
    case 1: return {Linear(p.x, c.x, s.x) + 0.5f, 0.5f - Linear(p.z, c.z, s.z)};
    default: return {Linear(p.x, c.x, s.x) + 0.5f, 0.5f - Linear(p.y, c.y, s.y)};
    }
}

// Polygons with any index beyond the layer's points are left out. Counting and filling both use
// this test, so their totals agree.
bool PolygonFits(std::span<const uint32_t> vertices, size_t points)
{
    for (uint32_t v : vertices)
        if (v >= points)
            return false;
    return true;
}

// Uses the same clamping as the LINE colour reader: each component is scaled by 255, truncated and
// clamped, then packed as 0x00RRGGBB.
uint32_t PackColour(float r, float g, float b)
{
    auto byte = [](float v) -> uint32_t {
        const float scaled = v * 255.0f;
        if (!(scaled > 0))
            return 0;
        return scaled >= 255.0f ? 255u : uint32_t(scaled);
    };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

CTexture *LoadLwoTexture(CWorldBase *world, const CString &objectPath, const CString &imageName)
{
    // A null world, an empty name or the name "(none)" loads no texture.
    if (!world || imageName.IsEmpty() || imageName.Str() == "(none)")
        return nullptr;
    std::string name = imageName.Str();
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("/\\:");
    // Only a dot after the last '/', '\\' or ':' starts an extension. "maps/wood.iff" becomes
    // "maps/wood.jpg", while "dir.v/file" is left unchanged.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        CString extension(name.substr(dot + 1).c_str());
        extension.MakeUpper();
        if (extension.Str() == "IFF")
            name = name.substr(0, dot + 1) + "jpg";
    }
    const CPath image(name);
    const CPath object(objectPath);
    // The texture is looked up from the object's directory together with the image path's own
    // directory and file name.
    return world->LoadTexture(object.GetDirectory(), image.GetDirectory(), image.GetFileName(), true);
}

void SetChannelTexture(CMaterial &material, uint32_t channel, CTexture *texture)
{
    // Channels not listed here get no texture. A null texture is passed on as it is.
    if (channel == LwoId("COLR"))
        material.SetColorTexture(texture);
    else if (channel == LwoId("DIFF"))
        material.SetDiffuseTexture(texture);
    else if (channel == LwoId("LUMI"))
        material.SetLuminosityTexture(texture);
    else if (channel == LwoId("SPEC"))
        material.SetSpecularTexture(texture);
    else if (channel == LwoId("REFL"))
        material.SetReflectionTexture(texture);
    else if (channel == LwoId("TRAN"))
        material.SetTransparencyTexture(texture);
    else if (channel == LwoId("TRNL"))
        material.SetTranslucencyTexture(texture);
    else if (channel == LwoId("BUMP"))
        material.SetBumpTexture(texture);
}

std::unique_ptr<CValue> ColourValue(const CLwoLayer &layer, uint32_t envelopeIndex, float base)
{
    // With an envelope found, the value is animated from base; otherwise it stays constant at
    // base.
    if (const CLwoEnvelope *envelope = layer.FindEnvelope(envelopeIndex))
        return std::make_unique<CValue>(base, ConvertLwoEnvelope(*envelope));
    return std::make_unique<CValue>(base);
}

// Writes position, normal, colour and texture coordinates of one vertex after another straight into a locked
// buffer's bytes, at the offsets of its vertex type; stops at the buffer's end.
class CVertexWriter {
public:
    // A null byte pointer sets the remaining count to 0, so every Put is ignored.
    CVertexWriter(uint8_t *bytes, const VertexLayout &layout, int32_t count)
        : at_(bytes), layout_(layout), left_(bytes ? count : 0)
    {
    }

    void Put(const CVector3 &p, const CVector3 &normal, uint32_t colour, const CVector2 &uv)
    {
        if (left_ <= 0)
            return;
        // The position always takes the first 12 bytes. Normal, colour and UV are written only
        // where the layout gives a non-negative offset.
        std::memcpy(at_, &p.x, 4);
        std::memcpy(at_ + 4, &p.y, 4);
        std::memcpy(at_ + 8, &p.z, 4);
        if (layout_.normal >= 0) {
            std::memcpy(at_ + layout_.normal, &normal.x, 4);
            std::memcpy(at_ + layout_.normal + 4, &normal.y, 4);
            std::memcpy(at_ + layout_.normal + 8, &normal.z, 4);
        }
        if (layout_.color >= 0)
            std::memcpy(at_ + layout_.color, &colour, 4);
        if (layout_.tex0 >= 0) {
            std::memcpy(at_ + layout_.tex0, &uv.x, 4);
            std::memcpy(at_ + layout_.tex0 + 4, &uv.y, 4);
        }
        at_ += layout_.stride;
        --left_;
    }

private:
    uint8_t *at_;
    const VertexLayout &layout_;
    int32_t left_;
};

// Builds one subset per surface index. Build sets colour_ before the fill pass reads it, and
// nonTriangles_ writes back to the caller's flag.
class CSurfaceBuilder {
public:
    CSurfaceBuilder(CWorldBase *world, const CLwoObject &model, const CLwoLayer &layer, bool &nonTriangles)
        : world_(world), model_(model), layer_(layer), nonTriangles_(nonTriangles)
    {
    }

    void Build(int k, CMeshFrame &frame);

private:
    int CountVertices(int k, bool lines);
    void FillLines(int k, CVertexWriter &out, const CLwoBlock *uvBlock);
    void FillTriangles(int k, CVertexWriter &out, const CLwoBlock *uvBlock);

    CWorldBase *world_;
    const CLwoObject &model_;
    const CLwoLayer &layer_;
    bool &nonTriangles_;
    uint32_t colour_ = 0;
};

int CSurfaceBuilder::CountVertices(int k, bool lines)
{
    int total = 0;
    for (const CLwoPolygon &polygon : layer_.polygons) {
        const std::span<const uint32_t> v = layer_.Vertices(polygon);
        if (polygon.surface != k || !PolygonFits(v, layer_.points.size()))
            continue;
        const size_t n = v.size();
        // Each polygon edge gives two vertices, n edges in all. A triangle therefore gives 6
        // vertices, and a two-point polygon gives 4.
        if (lines) {
            total += int(2 * n);
        } else if (n >= 3) {
            // Larger polygons are cut into n - 2 triangles, as every other reader of these files does.
            total += int(3 * (n - 2));
            if (n > 3)
                nonTriangles_ = true;
        } else {
            // Polygons with fewer than three points add no triangle vertices; they only raise the
            // flag.
            nonTriangles_ = true;
        }
    }
    return total;
}

void CSurfaceBuilder::Build(int k, CMeshFrame &frame)
{
    const CLwoSurface &surface = *layer_.surfaces[size_t(k)];
    const bool lines = surface.lineFlags == 1;
    const int total = CountVertices(k, lines);
    // A surface with no drawable polygon gets no subset and no material.
    if (total == 0)
        return;

    auto subset = std::make_unique<CSubset>(world_);
    auto material = std::make_unique<CMaterial>(world_);

    const CLwoBlock *uvBlock = nullptr;
    for (const auto &block : surface.blocks) {
        if (block->type != CLwoBlock::kImageMap)
            continue;
        CString imageName;
        if (model_.GetFormat() == CLwoObject::kLWO2) {
            // LWO2 blocks name a 1-based clip: imageIndex 1 is clips[0]. An index of 0, or one
            // past the end, leaves the name empty, so no texture is loaded.
            const int64_t clip = int64_t(block->imageIndex) - 1;
            if (clip >= 0 && clip < int64_t(layer_.clips.size()))
                imageName = layer_.clips[size_t(clip)]->fileName;
        } else {
            imageName = block->imageFileName;
        }
        // The material holds its own use of the texture; the request's use ends here.
        CTexture *texture = LoadLwoTexture(world_, model_.GetPath(), imageName);
        SetChannelTexture(*material, block->channel, texture);
        if (texture && world_ && world_->GetTexturesManager())
            world_->GetTexturesManager()->Release(texture);
        // When several COLR image blocks exist, the last one decides how texture coordinates are
        // made.
        if (block->channel == LwoId("COLR"))
            uvBlock = block.get();
    }

    material->SetDiffuseValue(surface.diffuse);
    // The device's highlight follows the surface: its specularity, and LightWave's glossiness
    // scale (0 broad .. 1 tight) as the exponent 2^(2 + 10 g).
    material->SetSpecular(surface.specularity, surface.specularity, surface.specularity);
    // For example, glossiness 0 gives a power of 4, 0.5 gives 128 and 1 gives 4096.
    material->SetPower(std::exp2(2.0f + 10.0f * std::clamp(surface.glossiness, 0.0f, 1.0f)));
    // The colour is scaled by diffuse: red 1 with diffuse 0.8 gives 0.8, which packs to the byte
    // 204.
    const float r = surface.red * surface.diffuse, g = surface.green * surface.diffuse, b = surface.blue * surface.diffuse;
    colour_ = PackColour(r, g, b);
    const uint32_t envelope = surface.colorEnvelope;
    // Envelope 0 means no animation. Otherwise red uses the envelope, green envelope + 1 and blue
    // envelope + 2.
    material->SetAnimatedRed(envelope ? ColourValue(layer_, envelope, r) : std::make_unique<CValue>(r));
    material->SetAnimatedGreen(envelope ? ColourValue(layer_, envelope + 1, g) : std::make_unique<CValue>(g));
    material->SetAnimatedBlue(envelope ? ColourValue(layer_, envelope + 2, b) : std::make_unique<CValue>(b));

    // Every byte of every vertex is written below (the type has no bytes the writer skips).
    // Triangles carry their face normal so that the scene's lights shade them; lines need none.
    const int32_t type = lines ? VERTEX_COLOR_TEX1 : VERTEX_NORMAL_COLOR_TEX1;
    std::unique_ptr<CVBufferStd> buffer = CVBufferStd::MakeForOverwrite(world_, type, total);
    const VertexLayout *layout = buffer->GetLayout();
    // Only a layout that is present and not a screen layout is locked and filled; any other buffer
    // is added without being written.
    if (uint8_t *bytes = layout && !layout->screen ? buffer->Lock() : nullptr) {
        CVertexWriter out(bytes, *layout, buffer->GetVertexCount());
        if (lines)
            FillLines(k, out, uvBlock);
        else
            FillTriangles(k, out, uvBlock);
        buffer->Unlock();
    }
    const uint8_t primitive = lines ? PRIMITIVE_LINE_LIST : PRIMITIVE_TRIANGLE_LIST;
    buffer->SetPrimitiveType(primitive);
    subset->SetPrimitiveType(primitive);
    subset->SetDrawMode(lines ? DRAW_WIREFRAME : DRAW_SOLID);
    subset->SetVertexBufferOwned(std::move(buffer));
    subset->SetPrimitiveType(primitive);
    // Double-sided surfaces are drawn without culling; all others cull counter-clockwise faces.
    subset->SetCull(surface.doubleSided ? CULL_NONE : CULL_CCW);
    CSubset *added = subset.get();
    // The frame takes ownership of the subset, so the pointer saved before the move is used to
    // attach the material.
    frame.AddSubset(std::move(subset));
    added->AssignMaterial(std::move(material));
}

void CSurfaceBuilder::FillLines(int k, CVertexWriter &out, const CLwoBlock *uvBlock)
{
    for (const CLwoPolygon &polygon : layer_.polygons) {
        const std::span<const uint32_t> v = layer_.Vertices(polygon);
        if (polygon.surface != k || !PolygonFits(v, layer_.points.size()))
            continue;
        const size_t n = v.size();
        CVector3 normal;
        // Polygons of two or fewer points keep a zero normal, and their UVs stay at (0, 0).
        if (n > 2) {
            const CVector3 &p0 = layer_.points[v[0]], &p1 = layer_.points[v[1]], &p2 = layer_.points[v[2]];
            normal = (p1 - p0).Cross(p2 - p1);
        }
        for (size_t i = 0; i < n; ++i) {
            // Each edge runs from a point to the next, wrapping at the end: a triangle gives
            // (0,1), (1,2), (2,0). A one-point polygon gives (0,0).
            for (size_t end : {i, (i + 1) % n}) {
                const CVector3 &p = layer_.points[v[end]];
                out.Put(p, normal, colour_, uvBlock && n > 2 ? ProjectLwoPoint(*uvBlock, p, normal) : CVector2());
            }
        }
    }
}

void CSurfaceBuilder::FillTriangles(int k, CVertexWriter &out, const CLwoBlock *uvBlock)
{
    // UV entries are looked up by the point they name: maps may list points sparsely or out of order
    // (the last entry of a point wins). Points without an entry keep (0, 0).
    const CLwoVMap *vmap = nullptr;
    std::vector<CVector2> uvs;
    if (uvBlock && !uvBlock->uvMapName.IsEmpty())
        vmap = layer_.FindVMap(uvBlock->uvMapName);
    if (vmap) {
        // Indexed by point, so looking up a vertex's UV is direct. The v value is stored negated.
        uvs.resize(layer_.points.size());
        for (int i = 0; i < vmap->GetEntriesCount(); ++i) {
            const CLwoVMapEntry entry = vmap->GetEntry(i);
            // Entries naming a point outside the layer are skipped.
            if (entry.point >= 0 && size_t(entry.point) < uvs.size())
                uvs[size_t(entry.point)] = CVector2(entry.GetValue(0), -entry.GetValue(1));
        }
    }

    auto put = [&](uint32_t index, const CVector3 &normal) {
        const CVector3 &p = layer_.points[index];
        CVector2 uv;
        // A UV map found by name replaces any projection. With no block at all, the UV stays at
        // (0, 0).
        if (vmap) {
            uv = uvs[index];
        } else if (uvBlock) {
            uv = ProjectLwoPoint(*uvBlock, p, normal);
        }
        out.Put(p, normal, colour_, uv);
    };
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const CVector3 &p0 = layer_.points[a], &p1 = layer_.points[b], &p2 = layer_.points[c];
        CVector3 normal = (p1 - p0).Cross(p2 - p1);
        const float length = normal.Length();
        // A degenerate triangle keeps a zero normal instead of being divided by zero.
        if (length > 0)
            normal = normal * (1.0f / length);
        put(a, normal);
        put(b, normal);
        put(c, normal);
    };
    std::vector<CVector3> corners;
    std::vector<uint32_t> cuts;
    for (const CLwoPolygon &polygon : layer_.polygons) {
        const std::span<const uint32_t> v = layer_.Vertices(polygon);
        if (polygon.surface != k || v.size() < 3 || !PolygonFits(v, layer_.points.size()))
            continue;
        if (v.size() == 3) {
            triangle(v[0], v[1], v[2]);
            continue;
        }
        corners.clear();
        for (uint32_t index : v)
            corners.push_back(layer_.points[index]);
        cuts.clear();
        // Cuts are positions within the polygon, which are mapped back to layer points through v.
        TriangulateFace(corners, cuts);
        for (size_t i = 0; i + 2 < cuts.size(); i += 3)
            triangle(v[cuts[i]], v[cuts[i + 1]], v[cuts[i + 2]]);
    }
}

} // namespace

CVector2 ProjectLwoPoint(const CLwoBlock &block, const CVector3 &p, const CVector3 &n)
{
    const CVector3 &c = block.centre, &s = block.size;
    float h = 0, pitch = 0;
    switch (block.projection) {
    case CLwoBlock::kCylindrical:
        switch (block.axis) {
        // Cylindrical mapping takes u from the heading around the axis, wrapped into 0..1, and v
        // from the distance along the axis scaled by size.
        case 0: return {Fract(1 - Heading(p.z, -p.y) / kLwoTwoPi), 0.5f - Linear(p.x, c.x, s.x)};
        case 1: return {Fract(1 - Heading(-p.x, p.z) / kLwoTwoPi), 0.5f - Linear(p.y, c.y, s.y)};
        default: return {Fract(1 - Heading(-p.x, -p.y) / kLwoTwoPi), 0.5f - Linear(p.z, c.z, s.z)};
        }
        break;
    case CLwoBlock::kSpherical:
        switch (block.axis) {
        case 0: HeadingPitch(p.z, p.x, -p.y, h, pitch); break;
        case 1: HeadingPitch(-p.x, p.y, p.z, h, pitch); break;
        default: HeadingPitch(-p.x, p.z, -p.y, h, pitch); break;
        }
        // Both coordinates are wrapped into 0..1. Heading sets u, and the pitch from -pi/2 to pi/2
        // sets v.
        return {Fract(1 - h / kLwoTwoPi), Fract(0.5f - pitch / kLwoPi)};
    case CLwoBlock::kCubic: {
        // Uses the plane facing the normal's largest component. Ties fall through to the z plane,
        // so a normal of (1, 1, 0) uses axis 2.
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        if (ax > ay && ax > az)
            return Planar(block, p, 0);
        if (ax < ay && ay > az)
            return Planar(block, p, 1);
        return Planar(block, p, 2);
    }
    // UV-mapped blocks project nothing; their coordinates come from the vertex map.
    case CLwoBlock::kUV: return {};
    default: return Planar(block, p, block.axis);
    }
}

std::unique_ptr<CEnvelope> ConvertLwoEnvelope(const CLwoEnvelope &source)
{
    auto envelope = std::make_unique<CEnvelope>();
    // Behaviours outside 0 to 5 leave the envelope's default.
    if (source.preBehaviour >= 0 && source.preBehaviour <= 5)
        envelope->SetPreBehaviour(int8_t(source.preBehaviour));
    if (source.postBehaviour >= 0 && source.postBehaviour <= 5)
        envelope->SetPostBehaviour(int8_t(source.postBehaviour));
    for (const auto &key : source.keys) {
        auto made = std::make_unique<CKey>();
        made->SetTime(key->time);
        made->SetValue(key->value);
        made->SetSpanType(key->spanType);
        // Always sets six parameters: missing ones are 0, and any beyond six are dropped.
        for (int i = 0; i < 6; ++i)
            made->SetParameter(i, size_t(i) < key->parameters.size() ? key->parameters[size_t(i)] : 0.0f);
        envelope->AddKey(std::move(made));
    }
    return envelope;
}

std::unique_ptr<CAnimFrames> BuildLwoMesh(CWorldBase *world, const CLwoObject &model)
{
    auto frames = std::make_unique<CAnimFrames>(world);
    frames->SetName(model.GetPath().Str());
    // An object without layers still yields named, empty frames.
    if (model.GetLayersCount() == 0)
        return frames;

    CLwoLayer &layer = *model.GetLayer(0);
    // Only surface-type tags are applied. Tags for polygons that do not exist are skipped, and a
    // tag index past the tag list gives surface -1, which no builder pass draws.
    if (layer.polygonTagType == CLwoLayer::kTagTypeSurface)
        for (const CLwoPolygonTag &tag : layer.polygonTags) {
            if (tag.polygon >= layer.polygons.size())
                continue;
            const int surface = tag.tag < layer.tags.size() ? layer.FindSurface(layer.tags[tag.tag]) : -1;
            layer.polygons[tag.polygon].surface = surface;
        }

    auto frame = std::make_unique<CMeshFrame>(world);
    bool nonTriangles = false;
    CSurfaceBuilder builder(world, model, layer, nonTriangles);
    // Surfaces are built in order, each adding at most one subset to the single frame.
    for (size_t k = 0; k < layer.surfaces.size(); ++k)
        builder.Build(int(k), *frame);
    frames->AddFrame(std::move(frame));

    // Polygons were cut into triangles (or, with fewer than three points, left out): a line for the
    // developer rather than a box for the user.
    if (nonTriangles)
        DebugPrint("Divide file %s to triangles (shift+T in Lightwave Modeler)!\n", model.GetPath().GetBuffer());
    return frames;
}

std::unique_ptr<CAnimFrames> LoadLWO(CWorldBase *world, const CString &path, CLog *log)
{
    std::unique_ptr<CLwoObject> model = ReadLwoObject(path, log);
    return BuildLwoMesh(world, *model);
}

std::unique_ptr<CAnimFrames> LoadLwoModel(CWorldBase *world, const std::string &name, CLog *log)
{
    // Without a world, the name is used as the path unchanged.
    const std::string path = world ? world->ResolvePath(name, kResObject, true) : name;
    std::unique_ptr<CAnimFrames> frames = LoadLWO(world, CString(path.c_str()), log);
    // Prepare runs on the completed frames before they are returned.
    frames->Prepare();
    return frames;
}
