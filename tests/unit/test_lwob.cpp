/*
 * Tests the reader of the older LWOB object format. Each test builds the file's bytes in memory
 * with CLwoWriter, where each BeginChunk or BeginSubChunk is closed by End. Load writes those
 * bytes to a temporary file and reads them back with ReadLwoObject, keeping the text the reader
 * logged. The tests then check the first layer: points, polygons with detail polygons, surfaces
 * and texture blocks. They also check how truncated, skipped and runaway chunks are handled.
 */
#include "authoring/qim_lwo_writer.h"
#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lwo.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// A polygon's vertices and an entry's values as vectors, for comparisons.
std::vector<uint32_t> VerticesOf(const CLwoLayer &layer, size_t polygon)
{
    // The span views the layer's shared vertex storage for one polygon; copying it into a vector
    // lets EXPECT_EQ compare and print whole vertex lists.
    const std::span<const uint32_t> v = layer.Vertices(layer.polygons[polygon]);
    return {v.begin(), v.end()};
}

// Layer() dereferences the object and its layer 0 with no null check, so it is only meaningful
// after a read that produced a layer.
struct Loaded {
    std::unique_ptr<CLwoObject> object;
    std::string log;
    const CLwoLayer &Layer() const { return *object->GetLayer(0); }
};

Loaded Load(const std::string &bytes)
{
    TempDir dir;
    WriteFile(dir.Path("old.lwo"), bytes);
    Loaded loaded;
    {
        // The log lives in its own block so that it is destroyed, and its file closed, before
        // ReadFile takes the logged text.
        CLog log(dir.Path("old.log").c_str());
        loaded.object = ReadLwoObject(CString(dir.Path("old.lwo")), &log);
    }
    loaded.log = ReadFile(dir.Path("old.log"));
    return loaded;
}

// Point i is (i, -i, 1), so five points span x 0..4 and y -4..0 at z 1, which is the bounding box
// checked below.
void Points(CLwoWriter &w, int count)
{
    w.BeginChunk(LwoId("PNTS"));
    for (int i = 0; i < count; ++i)
        w.Vector({static_cast<float>(i), static_cast<float>(-i), 1.0f});
    w.End();
}

// An LWOB polygon: vertex count, indexes, surface.
void Polygon(CLwoWriter &w, std::initializer_list<uint16_t> vertices, int16_t surface)
{
    // The caller writes any detail count right after a negative surface, as the POLS chunks below
    // do.
    w.U2(static_cast<uint16_t>(vertices.size()));
    for (uint16_t v : vertices)
        w.U2(v);
    w.I2(surface);
}

TEST(Lwob, PointsAndPolygonsWithDetails)
{
    CLwoWriter w(LwoId("LWOB"));
    Points(w, 5);
    w.BeginChunk(LwoId("POLS"));
    Polygon(w, {0, 1, 2}, 1);
    Polygon(w, {1, 2, 3, 4}, -2); // two detail polygons follow
    w.U2(2);
    Polygon(w, {2, 3, 4}, 3);
    Polygon(w, {0, 9, 4}, 1); // names a missing point: dropped
    Polygon(w, {4, 3, 2}, 0);
    Polygon(w, {0, 1, 77}, 1); // dropped
    Polygon(w, {3, 2, 1}, 2);
    w.End();
    w.BeginChunk(LwoId("SRFS"));
    w.String("A");
    w.End();
    const Loaded m = Load(w.GetBytes());
    EXPECT_EQ(m.object->GetFormat(), CLwoObject::kLWOB);
    ASSERT_EQ(m.object->GetLayersCount(), 1);
    const CLwoLayer &layer = m.Layer();
    EXPECT_EQ(layer.points.size(), 5u);
    EXPECT_EQ(layer.boxMin, CVector3(0, -4, 1));
    EXPECT_EQ(layer.boxMax, CVector3(4, 0, 1));
    // Of the five top-level polygons, the one naming point 77 is dropped, leaving {0,1,2},
    // {1,2,3,4}, {4,3,2} and {3,2,1}; of the two details, the one naming point 9 is dropped.
    ASSERT_EQ(layer.polygons.size(), 4u);
    // File surface numbers are stored less one, using the absolute value of a negative one: 1
    // gives 0, -2 gives 1 and the detail's 3 gives 2.
    EXPECT_EQ(layer.polygons[0].surface, 0);
    const CLwoPolygon &withDetails = layer.polygons[1];
    EXPECT_EQ(withDetails.surface, 1);
    EXPECT_EQ(VerticesOf(layer, 1), (std::vector<uint32_t>{1, 2, 3, 4}));
    ASSERT_TRUE(withDetails.details);
    ASSERT_EQ(withDetails.details->size(), 1u);
    EXPECT_EQ((*withDetails.details)[0].surface, 2);
    EXPECT_EQ(layer.polygons[2].surface, -1); // surface 0 names none
    EXPECT_EQ(VerticesOf(layer, 3), (std::vector<uint32_t>{3, 2, 1}));
    // Each chunk the reader meets is logged as a line of its own.
    for (const char *line : {"Chunk PNTS found", "Chunk POLS found", "Chunk SRFS found"})
        EXPECT_NE(m.log.find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST(Lwob, PolygonCutOffByTheChunkEndIsDropped)
{
    CLwoWriter w(LwoId("LWOB"));
    Points(w, 3);
    w.BeginChunk(LwoId("POLS"));
    Polygon(w, {0, 1, 2}, 1);
    // The second polygon claims three vertices, but the chunk ends after its first index and
    // before its surface.
    w.U2(3);
    w.U2(0);
    w.End();
    const Loaded m = Load(w.GetBytes());
    EXPECT_EQ(m.Layer().polygons.size(), 1u);
}

TEST(Lwob, CurveAndPatchChunksAreLoggedAndSkipped)
{
    CLwoWriter w(LwoId("LWOB"));
    // These chunks hold polygon-shaped data ahead of PNTS; they are only logged, in file order,
    // and yield no polygons.
    for (uint32_t id : {LwoId("CRVS"), LwoId("PCHS")}) {
        w.BeginChunk(id);
        Polygon(w, {0, 1, 2}, 1);
        w.End();
    }
    Points(w, 3);
    const Loaded m = Load(w.GetBytes());
    EXPECT_NE(m.log.find("Chunk CRVS found\nChunk PCHS found\nChunk PNTS found\n"), std::string::npos);
    EXPECT_EQ(m.Layer().points.size(), 3u);
    EXPECT_TRUE(m.Layer().polygons.empty());
}

TEST(Lwob, SurfaceValues)
{
    CLwoWriter w(LwoId("LWOB"));
    w.BeginChunk(LwoId("SURF"));
    w.String("Red");
    auto u2 = [&w](const char (&id)[5], uint16_t value) {
        w.BeginSubChunk(LwoId(id));
        w.U2(value);
        w.End();
    };
    w.BeginSubChunk(LwoId("COLR"));
    // COLR holds red, green and blue bytes plus one padding byte: 0xFF gives 1, 0x80 gives 128/255
    // and 0 gives 0.
    w.Raw(std::string("\xFF\x80\x00\x00", 4));
    w.End();
    u2("FLAG", 0x0104);
    // Percentages are a U2 over 256: 64 gives 0.25, 256 gives 1, 32 gives 0.125, 16 gives 0.0625
    // and 128 gives 0.5. FLAG 0x0104 must set doubleSided.
    u2("LUMI", 64);
    u2("DIFF", 256);
    u2("SPEC", 32);
    u2("REFL", 16);
    u2("TRAN", 128);
    w.End();
    const Loaded m = Load(w.GetBytes());
    const CLwoSurface &s = *m.Layer().surfaces.at(0);
    EXPECT_EQ(s.name, "Red");
    EXPECT_EQ(s.red, 1.0f);
    EXPECT_FLOAT_EQ(s.green, 128.0f / 255.0f);
    EXPECT_EQ(s.blue, 0.0f);
    EXPECT_EQ(s.doubleSided, 1);
    EXPECT_EQ(s.luminosity, 0.25f);
    EXPECT_EQ(s.diffuse, 1.0f);
    EXPECT_EQ(s.specularity, 0.125f);
    EXPECT_EQ(s.reflection, 0.0625f);
    EXPECT_EQ(s.transparency, 0.5f);
    EXPECT_TRUE(m.log.find("Chunk SURF found\n") != std::string::npos);
}

TEST(Lwob, GlossinessSteps)
{
    // Each pair sits on a step boundary: below 16 gives 0, 16..63 gives 0.2, 64..255 gives 0.4,
    // 256..1023 gives 0.6 and 1024 gives 0.8.
    const std::pair<uint16_t, float> cases[] = {{15, 0.0f},  {16, 0.2f},   {63, 0.2f},  {64, 0.4f},
                                                {255, 0.4f}, {256, 0.6f}, {1023, 0.6f}, {1024, 0.8f}};
    for (const auto &[value, glossiness] : cases) {
        CLwoWriter w(LwoId("LWOB"));
        w.BeginChunk(LwoId("SURF"));
        w.String("S");
        w.BeginSubChunk(LwoId("GLOS"));
        w.U2(value);
        w.End();
        w.End();
        EXPECT_EQ(Load(w.GetBytes()).Layer().surfaces.at(0)->glossiness, glossiness) << value;
    }
}

TEST(Lwob, TexturesBecomeImageMapBlocks)
{
    CLwoWriter w(LwoId("LWOB"));
    w.BeginChunk(LwoId("SURF"));
    w.String("Textured");
    auto sub = [&w](const char (&id)[5]) { w.BeginSubChunk(LwoId(id)); };
    sub("TIMG"); // before any texture: ignored
    w.String("ignored.iff");
    w.End();
    struct Texture {
        const char *id;
        const char *kind;
        uint16_t flags;
    };
    // Each texture sub-chunk opens a block for its channel (C colour, D diffuse, S specular, R
    // reflection, T transparency, B bump). Its string picks the projection, and TFLG picks the
    // axis from the lowest of bits 1, 2 and 4, so 6 gives 1 and 3 gives 0.
    const Texture textures[] = {{"CTEX", "Planar Image Map", 4},     {"DTEX", "Cylindrical Image Map", 2},
                                {"STEX", "Spherical Image Map", 1}, {"RTEX", "Cubic Image Map", 0},
                                {"TTEX", "Planar Image Map", 6},     {"BTEX", "Planar Image Map", 3}};
    for (const Texture &t : textures) {
        // t.id is a plain pointer, so the identifier is packed here by hand, first character in
        // the highest byte.
        w.BeginSubChunk((uint32_t(uint8_t(t.id[0])) << 24) | (uint32_t(uint8_t(t.id[1])) << 16) |
                        (uint32_t(uint8_t(t.id[2])) << 8) | uint32_t(uint8_t(t.id[3])));
        w.String(t.kind);
        w.End();
        sub("TFLG");
        w.U2(t.flags);
        w.End();
    }
    // The last texture takes the rest.
    sub("TIMG");
    w.String("images\\bump.iff");
    w.End();
    sub("TSIZ");
    w.Vector({1, 2, 3});
    w.End();
    sub("TCTR");
    w.Vector({4, 5, 6});
    w.End();
    sub("TFAL");
    w.Vector({7, 8, 9});
    w.End();
    sub("TVEL");
    w.Vector({0.5f, 0, 0});
    w.End();
    sub("TREF");
    w.String("Pivot");
    w.End();
    w.End();
    const Loaded m = Load(w.GetBytes());
    const CLwoSurface &s = *m.Layer().surfaces.at(0);
    // Only the last block received TIMG and the later sub-chunks; the first block has no image
    // name.
    ASSERT_EQ(s.blocks.size(), 6u);
    const uint32_t channels[] = {LwoId("COLR"), LwoId("DIFF"), LwoId("SPEC"), LwoId("REFL"), LwoId("TRAN"), LwoId("BUMP")};
    const uint16_t projections[] = {0, 1, 2, 0, 0, 0};
    const uint16_t axes[] = {2, 1, 0, 0, 1, 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.blocks[i]->type, CLwoBlock::kImageMap);
        EXPECT_EQ(s.blocks[i]->channel, channels[i]) << i;
        EXPECT_EQ(s.blocks[i]->projection, projections[i]) << i;
        EXPECT_EQ(s.blocks[i]->axis, axes[i]) << i;
    }
    EXPECT_TRUE(s.blocks[0]->imageFileName.IsEmpty());
    const CLwoBlock &bump = *s.blocks[5];
    EXPECT_EQ(bump.imageFileName, "images\\bump.iff");
    EXPECT_EQ(bump.size, CVector3(1, 2, 3));
    EXPECT_EQ(bump.centre, CVector3(4, 5, 6));
    EXPECT_EQ(bump.falloff, CVector3(7, 8, 9));
    // TVEL's vector is stored as the block's rotation.
    EXPECT_EQ(bump.rotation, CVector3(0.5f, 0, 0));
    EXPECT_EQ(bump.referenceObject, "Pivot");
}

TEST(Lwob, DeeplyNestedDetailsEndTheChunk)
{
    CLwoWriter w(LwoId("LWOB"));
    Points(w, 3);
    w.BeginChunk(LwoId("POLS"));
    Polygon(w, {0, 1, 2}, 1);
    // Every polygon here has surface -1 and one detail, so each detail owns the next and the
    // nesting runs 1000 deep. The reader ends the chunk and keeps only the first polygon, while
    // the next PNTS chunk still adds its 2 points to the earlier 3.
    for (int i = 0; i < 1000; ++i) {
        Polygon(w, {0, 1, 2}, -1);
        w.U2(1);
    }
    w.End();
    Points(w, 2); // still read after the damaged chunk
    const Loaded m = Load(w.GetBytes());
    EXPECT_EQ(m.Layer().polygons.size(), 1u);
    EXPECT_EQ(m.Layer().points.size(), 5u);
}

} // namespace
