/*
 * Parses an MD2 model from a file or from memory into CMd2Model. A 68-byte header gives counts and
 * offsets; the counts are bounded, and every part the offsets name is checked to lie inside the
 * data before anything is read. Skin names, texture coordinates, triangles and frames are then
 * read in that order, each by seeking to its own offset. Triangles naming missing vertices or
 * coordinates are counted and dropped, and the rest have their coordinates normalised. Each
 * frame's packed byte positions are expanded with that frame's scale and translation.
 */
#include "importers/md2/qim_md2_model.h"

#include "foundation/qim_path2.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_byte_reader.h"

#include <algorithm>
#include <cstdio>

using qim::platform::ReadResult;

namespace {

// Record sizes: a 64-byte skin name field, a pair of 16-bit s and t values, and a triangle of
// three vertex numbers and three coordinate numbers, all 16-bit.
constexpr size_t kSkinSize = 64;
constexpr size_t kTexCoordSize = 4;
constexpr size_t kTriangleSize = 12;
// A frame starts with a 12-byte scale, a 12-byte translation and a 16-byte name, then 4 bytes per
// vertex.
constexpr size_t kFrameHeaderSize = 40;

struct Header {
    int32_t skinWidth, skinHeight, skins, vertices, texCoords, triangles, frames;
    int32_t skinsAt, texCoordsAt, trianglesAt, framesAt;
};

bool ReadHeader(qim::platform::CByteCursor &in, Header &h)
{
    // Fewer than 68 bytes fails before any field is read; only 60 of the 68 are read here, since
    // every later part is reached through its offset.
    if (in.GetRemaining() < kMd2HeaderSize)
        return false;
    in.Skip(8); // identifier and version: not tested
    h.skinWidth = in.ReadI4();
    h.skinHeight = in.ReadI4();
    in.Skip(4); // frame size: follows from the vertex count
    h.skins = in.ReadI4();
    h.vertices = in.ReadI4();
    h.texCoords = in.ReadI4();
    h.triangles = in.ReadI4();
    in.Skip(4); // GL commands
    h.frames = in.ReadI4();
    h.skinsAt = in.ReadI4();
    h.texCoordsAt = in.ReadI4();
    h.trianglesAt = in.ReadI4();
    h.framesAt = in.ReadI4();
    // A negative count fails too, so the later size_t casts of counts cannot wrap.
    auto within = [](int32_t count, int32_t limit) { return count >= 0 && count <= limit; };
    return within(h.skins, kMd2MaxSkins) && within(h.vertices, kMd2MaxVertices) &&
           within(h.texCoords, kMd2MaxTexCoords) && within(h.triangles, kMd2MaxTriangles) &&
           within(h.frames, kMd2MaxFrames);
}

// Coordinates are divided by the largest one in use; with none above 0 the skin size serves, and
// without that the pixels stay as they are.
float Divisor(float largest, int32_t skinSize)
{
    // Example: a largest used s of 255 divides every u by 255, so it ends at 1; if every used s is
    // 0 or below, a skin width of 256 becomes the divisor instead.
    if (largest > 0)
        return largest;
    return skinSize > 0 ? float(skinSize) : 1.0f;
}

} // namespace

void CMd2Model::Clear()
{
    skins.clear();
    triangles.clear();
    frames.clear();
    frameCount = triangleCount = vertexCount = droppedTriangles = 0;
}

ReadResult CMd2Model::Load(const std::string &path)
{
    // Cleared first, so a file that cannot be opened keeps nothing of an earlier model.
    Clear();
    qim::platform::FileContents bytes;
    if (!qim::platform::ReadWholeFile(path, bytes))
        return ReadResult::Failure("cannot be opened");
    return Read(reinterpret_cast<const uint8_t *>(bytes.data.get()), bytes.size);
}

ReadResult CMd2Model::Read(const uint8_t *data, size_t size)
{
    Clear();
    qim::platform::CByteCursor in(data, size);
    Header h{};
    if (!ReadHeader(in, h))
        return ReadResult::Failure("its header is cut short or holds counts beyond the format's limits");
    // Example: 100 vertices make 440-byte frames, and the header's frame count of them must all
    // fit after framesAt.
    const size_t frameSize = kFrameHeaderSize + 4 * size_t(h.vertices);
    // All four parts are checked before the first is read, so a failure leaves the model as Clear
    // left it.
    if (!in.Seek(h.skinsAt, h.skins, kSkinSize) || !in.Seek(h.texCoordsAt, h.texCoords, kTexCoordSize) ||
        !in.Seek(h.trianglesAt, h.triangles, kTriangleSize) || !in.Seek(h.framesAt, h.frames, frameSize))
        return ReadResult::Failure("a part its header names lies outside the file");

    // The checks above are repeated only to move the cursor; each part is read from its own
    // offset, never from where the last one ended.
    in.Seek(h.skinsAt, h.skins, kSkinSize);
    for (int32_t i = 0; i < h.skins; ++i) {
        // At most 63 characters of the 64-byte field are kept.
        const std::string name = in.ReadText(kSkinSize).substr(0, 63);
        skins.push_back(CPath2(CString(name)).GetTitle().Str());
    }

    in.Seek(h.texCoordsAt, h.texCoords, kTexCoordSize);
    std::vector<float> s(size_t(h.texCoords)), t(size_t(h.texCoords));
    for (int32_t i = 0; i < h.texCoords; ++i) {
        // Raw 16-bit pixel values, made floats now and divided once the largest one in use is
        // known.
        s[size_t(i)] = in.ReadI2();
        t[size_t(i)] = in.ReadI2();
    }

    in.Seek(h.trianglesAt, h.triangles, kTriangleSize);
    float maxS = 0, maxT = 0;
    triangles.reserve(size_t(h.triangles));
    for (int32_t i = 0; i < h.triangles; ++i) {
        int32_t v[3], st[3];
        for (int32_t &k : v)
            k = in.ReadI2();
        for (int32_t &k : st)
            k = in.ReadI2();
        // Example: a triangle naming vertex 100 in a 100-vertex model fails this test and is only
        // counted.
        bool fits = true;
        for (int k = 0; k < 3; ++k)
            fits = fits && v[k] >= 0 && v[k] < h.vertices && st[k] >= 0 && st[k] < h.texCoords;
        if (!fits) {
            ++droppedTriangles;
            continue;
        }
        CMd2Triangle tri;
        tri.a = v[2];
        tri.b = v[1];
        tri.c = v[0];
        tri.ua = s[size_t(st[2])], tri.va = t[size_t(st[2])];
        tri.ub = s[size_t(st[1])], tri.vb = t[size_t(st[1])];
        tri.uc = s[size_t(st[0])], tri.vc = t[size_t(st[0])];
        // Only kept triangles raise maxS and maxT, so coordinates used only by dropped triangles
        // never set the divisor.
        for (int k = 0; k < 3; ++k) {
            maxS = std::max(maxS, s[size_t(st[k])]);
            maxT = std::max(maxT, t[size_t(st[k])]);
        }
        triangles.push_back(tri);
    }
    // Dividing after every triangle is read puts u and v between 0 and 1 whenever no coordinate is
    // negative.
    const float ds = Divisor(maxS, h.skinWidth), dt = Divisor(maxT, h.skinHeight);
    for (CMd2Triangle &tri : triangles) {
        tri.ua /= ds, tri.ub /= ds, tri.uc /= ds;
        tri.va /= dt, tri.vb /= dt, tri.vc /= dt;
    }

    in.Seek(h.framesAt, h.frames, frameSize);
    for (int32_t f = 0; f < h.frames; ++f) {
        auto frame = std::make_unique<CMd2Frame>();
        float scale[3], translate[3];
        for (float &k : scale)
            k = in.ReadF4();
        for (float &k : translate)
            k = in.ReadF4();
        frame->name = in.ReadText(16);
        // The frames' part was checked to fit, so the packed vertices are all there.
        const uint8_t *packed = in.ReadBytes(4 * size_t(h.vertices));
        frame->positions.reserve(size_t(h.vertices));
        // Example: a packed x of 128 with scale 0.5 and translate -10 gives 54.
        for (int32_t v = 0; packed && v < h.vertices; ++v, packed += 4) // x, y, z, normal index
            frame->positions.push_back({packed[0] * scale[0] + translate[0], packed[1] * scale[1] + translate[1],
                                        packed[2] * scale[2] + translate[2]});
        // Every frame then holds exactly h.vertices positions, the same bound each kept triangle's
        // vertex numbers were tested against.
        if (!packed)
            frame->positions.assign(size_t(h.vertices), CVector3{});
        frames.push_back(std::move(frame));
    }
    frameCount = h.frames;
    // This counts kept triangles only, so it falls short of the header's count by
    // droppedTriangles.
    triangleCount = int32_t(triangles.size());
    vertexCount = h.vertices;
    return {};
}
