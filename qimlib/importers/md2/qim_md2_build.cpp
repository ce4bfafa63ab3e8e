#include "importers/md2/qim_md2_build.h"

#include "foundation/qim_resourcedirs.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_meshframe.h"
#include "importers/md2/qim_md2_model.h"
#include "platform/system/qim_large_memory.h"
#include "world3d/qim_animframes.h"

#include <cstddef>
#include <cstring>

namespace {

struct Md2Animation {
    const char *name;
    int first, last;
};

constexpr Md2Animation kAnimations[] = {
    {"STAND", 0, 39},       {"RUN", 40, 45},        {"ATTACK", 46, 53},    {"PAIN1", 54, 57},
    {"PAIN2", 58, 61},      {"PAIN3", 62, 65},      {"JUMP", 66, 71},      {"FLIP", 72, 83},
    {"SALUTE", 84, 94},     {"TAUNT", 95, 111},     {"WAVE", 112, 122},    {"POINT", 123, 134},
    {"CRSTND", 135, 153},   {"CRWLK", 154, 159},    {"CRATTAK", 160, 168}, {"CRPAIN", 169, 172},
    {"CRDEATH", 173, 177},  {"DEATH1", 178, 183},   {"DEATH2", 184, 189},  {"DEATH3", 190, 197},
};

CTexture *LoadSkin(CWorldBase *world, const CMd2Model &model)
{
    if (!world || model.skins.empty())
        return nullptr;
    const std::string image = world->ResolvePath(model.skins.front(), kResImage, true) + ".jpg";
    return world->LoadTexture(image, true);
}

// One drawn vertex, as the buffer's vertex type lays it out.
struct ColorTexVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ColorTexVertex) == 24 && offsetof(ColorTexVertex, color) == 12 && offsetof(ColorTexVertex, u) == 16);

// A triangle corner: the same in every frame but for the position it takes.
struct Corner {
    int32_t vertex;
    float u, v;
};

std::vector<Corner> CornersOf(const CMd2Model &model)
{
    std::vector<Corner> corners;
    corners.reserve(model.triangles.size() * 3);
    for (const CMd2Triangle &tri : model.triangles) {
        corners.push_back({tri.a, tri.ua, tri.va});
        corners.push_back({tri.c, tri.uc, tri.vc});
        corners.push_back({tri.b, tri.ub, tri.vb});
    }
    return corners;
}

bool LaysOutAsColorTexVertex(const VertexLayout *layout)
{
    return layout && layout->stride == sizeof(ColorTexVertex) && layout->color == offsetof(ColorTexVertex, color) &&
           layout->tex0 == offsetof(ColorTexVertex, u);
}

void FillVertices(uint8_t *bytes, const std::vector<Corner> &corners, const std::vector<CVector3> &positions)
{
    const uint32_t white = 0xFFFFFFFFu;
    for (const Corner &c : corners) {
        const CVector3 &q = positions[size_t(c.vertex)];
        // The model's z is up; an eighth of its units make ours.
        const float xyz[3] = {q.x / 8, q.z / 8, q.y / 8};
        const float uv[2] = {c.u, c.v};
        // Part by part: one 24-byte copy compiles to stores that straddle cache lines.
        std::memcpy(bytes + offsetof(ColorTexVertex, x), xyz, sizeof xyz);
        std::memcpy(bytes + offsetof(ColorTexVertex, color), &white, sizeof white);
        std::memcpy(bytes + offsetof(ColorTexVertex, u), uv, sizeof uv);
        bytes += sizeof(ColorTexVertex);
    }
}

} // namespace

std::unique_ptr<CAnimFrames> BuildMd2Frames(CWorldBase *world, const CMd2Model &model)
{
    auto frames = std::make_unique<CAnimFrames>(world);
    CTexture *skin = LoadSkin(world, model);
    const int32_t vertices = int32_t(model.triangles.size()) * 3;
    const std::vector<Corner> corners = CornersOf(model);
    // All frames' vertices in one block: mapped at once, it fills far faster than one allocation
    // per frame.
    const VertexLayout *layout = FindVertexLayout(VERTEX_COLOR_TEX1_1011);
    const size_t frameBytes = size_t(vertices) * (layout ? layout->stride : 0);
    auto block = std::make_shared<qim::platform::CLargeBlock>(frameBytes * model.frames.size());
    size_t offset = 0;
    for (const auto &source : model.frames) {
        auto frame = std::make_unique<CMeshFrame>(world);
        frame->SetName(source->name);
        auto subset = std::make_unique<CSubset>(world);
        subset->SetCull(CULL_CCW);
        subset->SetDrawMode(DRAW_SOLID);
        subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
        subset->GetMaterial()->SetColorTexture(skin);
        // Every frame's material holds its own use of the skin.
        // Every vertex is written whole below.
        std::unique_ptr<CVBufferUP> buffer =
            CVBufferUP::MakeInBlock(world, VERTEX_COLOR_TEX1_1011, vertices, block, offset);
        offset += frameBytes;
        subset->SetVertexBuffer(buffer.get());
        // The subset's primitive type reaches the buffer once it is linked.
        subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
        uint8_t *bytes = buffer->Lock();
        if (bytes && LaysOutAsColorTexVertex(buffer->GetLayout())) {
            FillVertices(bytes, corners, source->positions);
            buffer->Unlock();
        }
        frame->AddVertexBuffer(std::move(buffer));
        frame->AddSubset(std::move(subset));
        frames->AddFrame(std::move(frame));
    }
    if (skin && world && world->GetTexturesManager())
        world->GetTexturesManager()->Release(skin);
    return frames;
}

void AddMd2Events(CAnimFrames &frames)
{
    for (const Md2Animation &row : kAnimations) {
        auto event = std::make_unique<CMeshEvent>(row.name);
        for (int index = row.first; index <= row.last && index < frames.GetFramesCount(); ++index)
            event->AddFrame(frames.GetFrame(index), index);
        if (event->GetFramesCount() > 0)
            frames.AddEvent(std::move(event));
    }
}

std::unique_ptr<CAnimFrames> LoadMd2(CWorldBase *world, const std::string &path, CLog *log)
{
    (void)log;
    CMd2Model model;
    // A model that cannot be read builds as an empty one; the engine has no message for it.
    static_cast<void>(model.Load(path));
    std::unique_ptr<CAnimFrames> frames = BuildMd2Frames(world, model);
    AddMd2Events(*frames);
    return frames;
}

std::unique_ptr<CAnimFrames> LoadMd2(CWorldBase *world, const char *path, CLog *log)
{
    return LoadMd2(world, std::string(path ? path : ""), log);
}

std::unique_ptr<CAnimFrames> LoadMd2Model(CWorldBase *world, const std::string &name, CLog *log)
{
    const std::string path = world ? world->ResolvePath(name, kResObject, true) : name;
    std::unique_ptr<CAnimFrames> frames = LoadMd2(world, path, log);
    frames->Prepare();
    return frames;
}
