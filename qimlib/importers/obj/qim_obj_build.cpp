/*
 * Turns a parsed OBJ model into one mesh frame. Each vertex group becomes one vertex buffer, and
 * each subset becomes one subset with its own index buffer that draws from its group's buffer.
 * Build plans every group, plus one extra group gathering subsets whose group number is out of
 * range, collects each subset's triangle indexes, and makes the group's buffer. Subsets are added
 * only after all buffers exist, because they look buffers up by index. A group whose corners pair
 * positions, normals and coordinates by place uses its vertices as they are; any other group is
 * rebuilt from its distinct corner combinations.
 */
#include "importers/obj/qim_obj_build.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_meshframe.h"
#include "importers/obj/qim_obj_mtl.h"
#include "importers/obj/qim_obj_reader.h"
#include "importers/qim_face_triangulate.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_object3d.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// How one vertex group becomes a buffer.
struct GroupPlan {
    // Corners pair positions, normals and texture coordinates by their place in the group: the
    // buffer holds the group's vertices as they are.
    bool byPlace = true;
    // Whether the buffer carries normals and texture coordinates; for a rebuilt group, whether any
    // of its corners names one.
    bool normals = false;
    bool texCoords = false;
    // Otherwise the distinct corners, in order of first use.
    std::vector<OBJ_Index> corners;
    // For a group used by place, its position count; otherwise the number of distinct corners,
    // known only after CollectIndexes.
    int32_t vertexCount = 0;
    // The buffer's index in the frame, left at -1 when the group has no vertices and so no buffer
    // is made.
    int bufferIndex = -1;
};

class CObjFrameBuilder {
public:
    CObjFrameBuilder(CWorldBase *world, const OBJ_Model &model) : world_(world), model_(model) {}

    std::unique_ptr<CMeshFrame> Build(const std::string &objPath, CLog *log);

private:
    int GroupOf(const OBJ_Subset &subset) const
    {
        // Every out-of-range group number maps to the extra last plan, at index
        // model_.groups.size().
        return subset.vertexGroup >= 0 && size_t(subset.vertexGroup) < model_.groups.size()
                   ? subset.vertexGroup
                   : int(model_.groups.size());
    }
    bool Fits(const OBJ_Subset &subset, const OBJ_Face &face) const;
    void Plan(int g);
    void CollectIndexes(int g);
    uint32_t DistinctVertex(GroupPlan &plan, const OBJ_Index &corner);
    std::unique_ptr<CVBuffer> MakeBuffer(int g);
    void AddSubset(CMeshFrame &frame, size_t s, const std::string &objPath);
    CTexture *LoadMap(const std::string &objPath, const std::string &map);

    CWorldBase *world_;
    const OBJ_Model &model_;
    // One plan per group plus the extra one; subsetsOf_ lists, for each plan, the subsets that
    // draw from it.
    std::vector<GroupPlan> plans_;
    std::vector<std::vector<size_t>> subsetsOf_;
    // The first material of each name.
    std::unordered_map<std::string, size_t> materials_;
    // Per subset, its triangle-list indexes into its group's buffer.
    std::vector<qim::platform::LargeVector<uint32_t>> indexes_;
    // Per position: the first distinct corner using it, and per corner the next one.
    qim::platform::LargeVector<int32_t> head_;
    qim::platform::LargeVector<int32_t> next_;
    // Faces left out for failing Fits, written to the log once at the end of Build.
    int skipped_ = 0;
};

bool CObjFrameBuilder::Fits(const OBJ_Subset &subset, const OBJ_Face &face) const
{
    // A face needs at least 3 corners, all inside the subset's corner list, and every number
    // 1-based within its array; an absent texture or normal (kObjNoIndex) is allowed.
    if (face.count < 3 || size_t(face.first) + face.count > subset.corners.size())
        return false;
    auto within = [](int32_t number, size_t count) { return number >= 1 && size_t(number) <= count; };
    for (uint32_t i = 0; i < face.count; ++i) {
        const OBJ_Index &c = subset.corners[face.first + i];
        if (!within(c.vertex, model_.positions.size()))
            return false;
        if (c.texture != kObjNoIndex && !within(c.texture, model_.texCoords.size()))
            return false;
        if (c.normal != kObjNoIndex && !within(c.normal, model_.normals.size()))
            return false;
    }
    return true;
}

void CObjFrameBuilder::Plan(int g)
{
    GroupPlan &plan = plans_[size_t(g)];
    // The extra group has no OBJ_VB to take vertices from, so it is always rebuilt.
    if (size_t(g) >= model_.groups.size()) {
        plan.byPlace = false;
    } else {
        const OBJ_VB &vb = model_.groups[size_t(g)];
        plan.normals = vb.normalCount > 0;
        plan.texCoords = vb.texCoordCount > 0;
        // With fewer normals or coordinates than positions they cannot pair by place, and the
        // corner scan below stops at once.
        plan.byPlace = (!plan.normals || vb.normalCount >= vb.positionCount) &&
                       (!plan.texCoords || vb.texCoordCount >= vb.positionCount);
        for (size_t s : subsetsOf_[size_t(g)]) {
            if (!plan.byPlace)
                break;
            const OBJ_Subset &subset = model_.subsets[s];
            for (const OBJ_Face &face : subset.faces) {
                if (!Fits(subset, face))
                    continue;
                for (uint32_t i = 0; i < face.count && plan.byPlace; ++i) {
                    const OBJ_Index &c = subset.corners[face.first + i];
                    // Example: a group whose positions and coordinates both start at 10, given
                    // corner 12/12, yields place 1 for both and passes; corner 12/13 fails, and
                    // the group is rebuilt.
                    const int64_t place = int64_t(c.vertex) - 1 - vb.firstPosition;
                    plan.byPlace = place >= 0 && place < int64_t(vb.positionCount) &&
                                   (c.texture == kObjNoIndex ||
                                    (plan.texCoords && int64_t(c.texture) - 1 - vb.firstTexCoord == place)) &&
                                   (c.normal == kObjNoIndex ||
                                    (plan.normals && int64_t(c.normal) - 1 - vb.firstNormal == place));
                }
                if (!plan.byPlace)
                    break;
            }
        }
        if (plan.byPlace) {
            plan.vertexCount = int32_t(vb.positionCount);
            return;
        }
    }
    // The flags are recomputed from every corner of the group's subsets, including faces that fail
    // Fits, to choose the rebuilt buffer's vertex type.
    plan.normals = plan.texCoords = false;
    for (size_t s : subsetsOf_[size_t(g)])
            for (const OBJ_Index &c : model_.subsets[s].corners) {
                plan.normals |= c.normal != kObjNoIndex;
                plan.texCoords |= c.texture != kObjNoIndex;
            }
}

uint32_t CObjFrameBuilder::DistinctVertex(GroupPlan &plan, const OBJ_Index &corner)
{
    // head_ is indexed by position, so this chain holds only corners sharing this position; Fits
    // has already checked corner.vertex.
    int32_t &first = head_[size_t(corner.vertex - 1)];
    // Example: corners 5/2/1, 5/3/1 and 5/2/1 give 0, 1 and then 0 again, the third being found on
    // position 5's chain.
    for (int32_t i = first; i >= 0; i = next_[size_t(i)]) {
        const OBJ_Index &known = plan.corners[size_t(i)];
        if (known.texture == corner.texture && known.normal == corner.normal)
            return uint32_t(i);
    }
    const auto made = int32_t(plan.corners.size());
    plan.corners.push_back(corner);
    // next_ runs parallel to plan.corners, and the new corner goes to the front of its position's
    // chain.
    next_.push_back(first);
    first = made;
    return uint32_t(made);
}

void CObjFrameBuilder::CollectIndexes(int g)
{
    GroupPlan &plan = plans_[size_t(g)];
    // For a group used by place, a position number minus 1 minus the group's first position is the
    // vertex's place in the buffer; Plan checked that it lies inside the group.
    const uint32_t base = size_t(g) < model_.groups.size() ? model_.groups[size_t(g)].firstPosition : 0;
    std::vector<uint32_t> ids;
    std::vector<CVector3> points;
    std::vector<uint32_t> triangles;
    for (size_t s : subsetsOf_[size_t(g)]) {
        const OBJ_Subset &subset = model_.subsets[s];
        qim::platform::LargeVector<uint32_t> &out = indexes_[s];
        out.reserve(size_t(subset.triangleCount) * 3);
        for (const OBJ_Face &face : subset.faces) {
            if (!Fits(subset, face)) {
                ++skipped_;
                continue;
            }
            const OBJ_Index *corners = &subset.corners[face.first];
            ids.resize(face.count);
            for (uint32_t i = 0; i < face.count; ++i)
                ids[i] = plan.byPlace ? uint32_t(corners[i].vertex - 1) - base : DistinctVertex(plan, corners[i]);
            if (face.count == 3) {
                out.insert(out.end(), ids.begin(), ids.end());
                continue;
            }
            points.resize(face.count);
            for (uint32_t i = 0; i < face.count; ++i)
                points[i] = model_.positions[size_t(corners[i].vertex - 1)];
            triangles.clear();
            // TriangulateFace gives corner numbers within the face, which are mapped through ids
            // to buffer vertices.
            TriangulateFace(points, triangles);
            for (uint32_t corner : triangles)
                out.push_back(ids[corner]);
        }
    }
    // A rebuilt group's vertex count is its number of distinct corners; resetting only the heads
    // it used, rather than all of head_, leaves every chain empty for the next group.
    if (!plan.byPlace) {
        plan.vertexCount = int32_t(plan.corners.size());
        // Ready for the next group.
        for (const OBJ_Index &c : plan.corners)
            head_[size_t(c.vertex - 1)] = -1;
        next_.clear();
    }
}

std::unique_ptr<CVBuffer> CObjFrameBuilder::MakeBuffer(int g)
{
    const GroupPlan &plan = plans_[size_t(g)];
    // Example: normals without coordinates give VERTEX_NORMAL_COLOR, whose color slot is filled
    // white below.
    const int32_t type = plan.normals ? (plan.texCoords ? VERTEX_NORMAL_TEX1 : VERTEX_NORMAL_COLOR)
                                      : (plan.texCoords ? VERTEX_COLOR_TEX1_1011 : VERTEX_COLOR_1000);
    // Every vertex is written whole below.
    std::unique_ptr<CVBuffer> buffer = CVBufferUP::MakeForOverwrite(world_, type, plan.vertexCount);
    uint8_t *bytes = buffer->Lock();
    const VertexLayout *layout = buffer->GetLayout();
    if (!bytes || !layout)
        return buffer;
    const size_t stride = layout->stride;
    const uint32_t white = 0xFFFFFFFFu;
    auto put = [](uint8_t *at, const void *value, size_t size) { std::memcpy(at, value, size); };
    const OBJ_VB *vb = size_t(g) < model_.groups.size() ? &model_.groups[size_t(g)] : nullptr;
    for (int32_t i = 0; i < plan.vertexCount; ++i) {
        uint8_t *v = bytes + size_t(i) * stride;
        CVector3 position, normal;
        CVector2 uv;
        if (plan.byPlace) {
            // vb is set here, because only real groups can be planned by place.
            position = model_.positions[vb->firstPosition + size_t(i)];
            if (plan.normals)
                normal = model_.normals[vb->firstNormal + size_t(i)];
            if (plan.texCoords)
                uv = model_.texCoords[vb->firstTexCoord + size_t(i)];
        } else {
            const OBJ_Index &c = plan.corners[size_t(i)];
            position = model_.positions[size_t(c.vertex - 1)];
            // A corner without a normal or coordinates writes the default-constructed value.
            if (c.normal != kObjNoIndex)
                normal = model_.normals[size_t(c.normal - 1)];
            if (c.texture != kObjNoIndex)
                uv = model_.texCoords[size_t(c.texture - 1)];
        }
        const float xyz[3] = {position.x, position.y, position.z};
        put(v, xyz, sizeof xyz);
        // Each part is written only where the layout gives it a non-negative offset, so one loop
        // serves all four vertex types.
        if (layout->normal >= 0) {
            const float n[3] = {normal.x, normal.y, normal.z};
            put(v + layout->normal, n, sizeof n);
        }
        if (layout->color >= 0)
            put(v + layout->color, &white, sizeof white);
        if (layout->tex0 >= 0) {
            const float t[2] = {uv.x, uv.y};
            put(v + layout->tex0, t, sizeof t);
        }
    }
    buffer->Unlock();
    return buffer;
}

CTexture *CObjFrameBuilder::LoadMap(const std::string &objPath, const std::string &map)
{
    if (!world_ || map.empty())
        return nullptr;
    // A map file beside the OBJ file wins and is requested by its upper-cased full path; otherwise
    // the bare name goes to the world's texture loading.
    const std::string beside = qim::JoinPath(CPath(objPath).GetDirectory(), map);
    if (qim::platform::FileExists(beside)) {
        CTexturesManager *textures = world_->GetTexturesManager();
        return textures ? textures->GetTexture(world_, UpperCasePath(beside)) : nullptr;
    }
    return world_->LoadTexture(map, true);
}

void CObjFrameBuilder::AddSubset(CMeshFrame &frame, size_t s, const std::string &objPath)
{
    const OBJ_Subset &record = model_.subsets[s];
    qim::platform::LargeVector<uint32_t> &indexes = indexes_[s];
    // Capped at kMaxIndexCount, rounded down to whole triangles.
    size_t count = std::min(indexes.size(), size_t(kMaxIndexCount) / 3 * 3);
    // The index size follows from the count: a short list naming vertices past 65535 is padded
    // with empty triangles so that its numbers keep their 32 bits.
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, indexes[i]);
    // largest above 0 means count is at least 1, so indexes[0] exists. Example: 30 indexes naming
    // vertex 70000 grow to 65538, a whole number of triangles, and every added index repeats
    // indexes[0], so the added triangles draw nothing.
    if (largest > 0xFFFF && count <= 0xFFFF) {
        indexes.resize(0x10002, indexes[0]);
        count = indexes.size();
    }

    auto subset = std::make_unique<CSubset>(world_);
    CSubset *made = subset.get();
    frame.AddSubset(std::move(subset));
    auto owned = std::make_unique<CIBufferUP>(world_, int32_t(count));
    CIBuffer *indexBuffer = owned.get();
    made->SetIndexBuffer(std::move(owned));
    uint8_t *bytes = indexBuffer->Lock();
    // A group with no vertices has bufferIndex -1, and its subsets are linked to no buffer.
    const int bufferIndex = plans_[size_t(GroupOf(record))].bufferIndex;
    if (bufferIndex >= 0)
        indexBuffer->SetVertexBuffer(frame.GetVertexBuffer(bufferIndex));
    made->SetVertexBufferIndex(bufferIndex);
    made->SetDrawMode(DRAW_SOLID);
    made->SetShading(SHADING_GOURAUD);
    made->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    if (bytes) {
        // 4-byte indexes are copied in one go, while 2-byte ones are narrowed one at a time; the
        // padding above keeps numbers past 65535 out of the narrowing branch.
        if (indexBuffer->GetIndexSize() == 4) {
            std::memcpy(bytes, indexes.data(), count * 4);
        } else {
            for (size_t i = 0; i < count; ++i) {
                const auto small = uint16_t(indexes[i]);
                std::memcpy(bytes + i * 2, &small, 2);
            }
        }
        indexBuffer->Unlock();
    }

    // A subset naming no known material gets no material assigned here.
    const auto found = materials_.find(record.materialName);
    if (found != materials_.end()) {
        const OBJ_Material *source = &model_.materials[found->second];
        auto material = std::make_unique<CMaterial>(world_);
        material->SetAmbient(source->ambient[0], source->ambient[1], source->ambient[2]);
        material->SetDiffuse(source->diffuse[0], source->diffuse[1], source->diffuse[2], source->opacity);
        material->SetSpecular(source->specular[0], source->specular[1], source->specular[2]);
        // A fixed power, whatever the material file holds.
        material->SetPower(1.2f);
        // The material holds its own use of the texture; the request's use ends here.
        CTexture *texture = LoadMap(objPath, source->diffuseMap);
        material->SetColorTexture(texture);
        if (texture && world_->GetTexturesManager())
            world_->GetTexturesManager()->Release(texture);
        made->AssignMaterial(std::move(material));
    }
}

std::unique_ptr<CMeshFrame> CObjFrameBuilder::Build(const std::string &objPath, CLog *log)
{
    auto frame = std::make_unique<CMeshFrame>(world_);
    // One more than the model's groups, for the extra plan.
    const size_t groups = model_.groups.size() + 1;
    plans_.assign(groups, GroupPlan());
    indexes_.assign(model_.subsets.size(), {});
    head_.assign(model_.positions.size(), -1);
    // Walking backwards lets earlier materials overwrite later ones of the same name, so the first
    // one wins.
    for (size_t m = model_.materials.size(); m-- > 0;)
        materials_[model_.materials[m].name] = m;
    subsetsOf_.assign(groups, {});
    for (size_t s = 0; s < model_.subsets.size(); ++s)
        subsetsOf_[size_t(GroupOf(model_.subsets[s]))].push_back(s);
    for (size_t g = 0; g < groups; ++g) {
        Plan(int(g));
        // Order matters: CollectIndexes sets a rebuilt group's corners and vertexCount, which
        // MakeBuffer then reads.
        CollectIndexes(int(g));
        if (plans_[g].vertexCount > 0) {
            plans_[g].bufferIndex = frame->GetVertexBuffersCount();
            frame->AddVertexBuffer(MakeBuffer(int(g)));
        }
        // The corners are freed once the buffer holds them.
        plans_[g].corners = {};
    }
    // Subsets come only after every buffer is in the frame, since AddSubset looks buffers up by
    // index.
    for (size_t s = 0; s < model_.subsets.size(); ++s)
        AddSubset(*frame, s, objPath);
    if (log && skipped_ > 0)
        log->WriteLine("Faces skipped (fewer than 3 corners or missing vertices) = %d", skipped_);
    return frame;
}

} // namespace

std::unique_ptr<CMeshFrame> BuildObjFrame(CWorldBase *world, const OBJ_Model &model, const std::string &objPath,
                                          CLog *log)
{
    return CObjFrameBuilder(world, model).Build(objPath, log);
}

std::unique_ptr<CMeshFrame> LoadOBJ(CWorldBase *world, const std::string &path, CLog *log)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file) {
        // A missing file gives an empty frame rather than null, so callers such as LoadObjFrame
        // can use the result directly.
        ShowMessage("Unable to find or open the file: %s", path.c_str());
        return std::make_unique<CMeshFrame>(world);
    }
    OBJ_Model model;
    const std::string directory = CPath(path).GetDirectory();
    // The callback reads each material library the reader names, relative to the OBJ file's
    // directory.
    CObjReader reader(model, [&model, &directory](const std::string &name) {
        // A library that cannot be read leaves its materials out, silently.
        const std::string library = qim::JoinPath(directory, name);
        qim::platform::FileContents text;
        if (qim::platform::ReadWholeFile(library, text))
            ReadMtl(model, text.data.get(), text.size, library);
    });
    reader.ReadFile(file.get());
    // Closed before building, since nothing more is read from the file.
    file.reset();
    if (log)
        model.Dump(*log, path);
    return BuildObjFrame(world, model, path, log);
}

std::unique_ptr<CMeshFrame> LoadObjFrame(CWorldBase *world, const std::string &name, CLog *log)
{
    const std::string path = world ? world->ResolvePath(name, kResObject, true) : name;
    std::unique_ptr<CMeshFrame> frame = LoadOBJ(world, path, log);
    // Update runs here but not in LoadObjShape, which passes the frame on as LoadOBJ made it.
    frame->Update();
    return frame;
}

std::unique_ptr<CShape> LoadObjShape(CWorldBase *world, const std::string &name, CLog *log)
{
    const std::string path = world ? world->ResolvePath(name, kResObject, true) : name;
    auto shape = std::make_unique<CShape>(world);
    auto frames = std::make_unique<CAnimFrames>(world);
    // The shape's frame set holds just this one mesh.
    frames->AddFrame(LoadOBJ(world, path, log));
    shape->SetMesh(std::move(frames));
    return shape;
}
