/*
 * Tests the LightWave object reader against byte streams built with CLwoWriter. It covers format
 * detection by IsLWO, a full round trip through WriteLwo2Mesh, and one test per chunk kind:
 * layers, bounding boxes, vertex maps, polygons and their tags, surfaces and blocks, clips and
 * envelopes. Each case goes through Load, which writes the bytes to a temporary file, reads them
 * with a log attached, and returns the object with the log text and any messages shown. The reader
 * gathers geometry into the single layer it returns. The last tests feed chunks whose sizes
 * disagree with their contents, and cut-short files.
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
    // Vertices maps a polygon to a view of its indexes in the layer; copying them lets EXPECT_EQ
    // compare and print them.
    const std::span<const uint32_t> v = layer.Vertices(layer.polygons[polygon]);
    return {v.begin(), v.end()};
}

std::vector<float> ValuesOf(const CLwoVMapEntry &entry) { return {entry.values.begin(), entry.values.end()}; }

// The result of one Load: the parsed object plus the log text and the messages captured while it
// was read.
struct Loaded {
    std::unique_ptr<CLwoObject> object;
    std::string log;
    std::vector<std::string> messages;
    // Dereferences the layer without checking, so callers first make sure layer i exists.
    CLwoLayer &Layer(int i = 0) const { return *object->GetLayer(i); }
};

Loaded Load(const std::string &bytes)
{
    TempDir dir;
    const std::string path = dir.Path("model.lwo");
    WriteFile(path, bytes);
    Loaded loaded;
    // Collects the messages the reader shows while the capture is alive.
    MessageCapture capture;
    {
        // The log's scope ends before the file is read back, so the text is complete.
        CLog log(dir.Path("model.log").c_str());
        loaded.object = ReadLwoObject(CString(path), &log);
    }
    loaded.log = ReadFile(dir.Path("model.log"));
    loaded.messages = capture.messages;
    return loaded;
}

// Packs four characters into a big-endian chunk id, first character in the top byte, so "FACE"
// becomes 'F' << 24 | 'A' << 16 | 'C' << 8 | 'E'. It is used where the id comes from a runtime
// string rather than a literal.
uint32_t IdOf(const char *text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// True only for a whole line: the log is prefixed with a newline so its first line can match, and
// the searched line must end with a newline.
bool HasLine(const std::string &log, const std::string &line) { return ("\n" + log).find("\n" + line + "\n") != std::string::npos; }

// Each helper writes one complete chunk; the reader adds points and polygons to its current layer,
// so helpers can be chained in any order.
void Tags(CLwoWriter &w, std::initializer_list<const char *> names)
{
    w.BeginChunk(LwoId("TAGS"));
    for (const char *name : names)
        w.String(name);
    w.End();
}

void Points(CLwoWriter &w, std::initializer_list<CVector3> points)
{
    w.BeginChunk(LwoId("PNTS"));
    for (const CVector3 &p : points)
        w.Vector(p);
    w.End();
}

// Each face is written as its vertex count in a two-byte word, followed by its indexes.
void Faces(CLwoWriter &w, std::initializer_list<std::vector<uint32_t>> faces)
{
    w.BeginChunk(LwoId("POLS"));
    w.Id(LwoId("FACE"));
    for (const auto &face : faces) {
        w.U2(static_cast<uint16_t>(face.size()));
        for (uint32_t v : face)
            w.Index(v);
    }
    w.End();
}

// A PTAG chunk: the tag type id, then pairs of polygon index and tag index.
void SurfaceTags(CLwoWriter &w, uint32_t type, std::initializer_list<std::pair<uint32_t, uint16_t>> entries)
{
    w.BeginChunk(LwoId("PTAG"));
    w.Id(type);
    for (const auto &[polygon, tag] : entries) {
        w.Index(polygon);
        w.U2(tag);
    }
    w.End();
}

void Triangle(CLwoWriter &w)
{
    Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Faces(w, {{0, 1, 2}});
}

// Two triangles on a four-point quad whose last point sits at z 2, so the bounding box has depth;
// the second surface is double sided and carries an image.
CLwoMeshDescription TexturedQuad()
{
    CLwoMeshDescription mesh;
    mesh.points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 2}};
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.polygons = {{{0, 1, 2}, 1}, {{0, 2, 3}, 0}};
    mesh.surfaces.push_back({"Plain", 0.5f, 0.25f, 1.0f, 0.75f, false, ""});
    mesh.surfaces.push_back({"Picture", 1, 1, 1, 1, true, "images/brick.jpg"});
    return mesh;
}

TEST(Lwo2, IsLwoTellsTheKinds)
{
    TempDir dir;
    struct Case {
        const char *name;
        std::string bytes; // nothing is written for "missing"
        int kind;
        const char *line;
    };
    // kind is -1 when the file cannot be opened, 0 when it is not a supported object, 1 for LWOB
    // and 2 for LWO2. "short" holds fewer bytes than a FORM header, and "aiff" has a well-formed
    // header with another form type.
    const Case cases[] = {
        {"missing", "", -1, "IsLWO: Can't open %s file."},
        {"text", "hello, world", 0, "IsLWO: File %s is not Lightwave object."},
        {"short", "FO", 0, "IsLWO: File %s is not Lightwave object."},
        {"aiff", std::string("FORM\0\0\0\4AIFF", 12), 0, "IsLWO: File %s is not Lightwave object or has not supported version."},
        {"lwob", std::string("FORM\0\0\0\4LWOB", 12), 1, "IsLWO: File %s is LWOB!\n"},
        {"lwo2", std::string("FORM\0\0\0\4LWO2", 12), 2, "IsLWO: File %s is LWO2."},
    };
    for (const Case &c : cases) {
        const std::string path = dir.Path(c.name);
        if (c.kind != -1)
            WriteFile(path, c.bytes);
        // Each case writes its own log, so its expected line is checked alone.
        const std::string logPath = dir.Path(std::string(c.name) + ".log");
        {
            CLog log(logPath.c_str());
            EXPECT_EQ(IsLWO(CString(path), &log), c.kind) << c.name;
        }
        char expected[512];
        // The expected line has the path filled in; the LWOB line carries its own newline, so that
        // log ends with a blank line.
        std::snprintf(expected, sizeof expected, c.line, path.c_str());
        EXPECT_EQ(ReadFile(logPath), std::string(expected) + "\n") << c.name;
        // A null log must give the same kind.
        EXPECT_EQ(IsLWO(CString(path), nullptr), c.kind);
    }
}

TEST(Lwo2, UnreadableFilesAreShownAndGiveAnEmptyModel)
{
    TempDir dir;
    WriteFile(dir.Path("notes.lwo"), "just text");
    MessageCapture capture;
    // Neither call returns null: a missing file and a file that is not an object each give an
    // object with no layers and one message.
    const auto missing = ReadLwoObject(CString(dir.Path("none.lwo")), nullptr);
    const auto text = ReadLwoObject(CString(dir.Path("notes.lwo")), nullptr);
    EXPECT_EQ(missing->GetLayersCount(), 0);
    EXPECT_EQ(text->GetLayersCount(), 0);
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_EQ(capture.messages[0], "Can't load file: " + dir.Path("none.lwo"));
    EXPECT_EQ(capture.messages[1], dir.Path("notes.lwo") + " is not Lightwave object!");
}

TEST(Lwo2, WrittenMeshReadsBack)
{
    // Round trip: every field written by WriteLwo2Mesh must come back.
    const Loaded m = Load(WriteLwo2Mesh(TexturedQuad()));
    EXPECT_TRUE(m.messages.empty());
    ASSERT_EQ(m.object->GetLayersCount(), 1);
    EXPECT_EQ(m.object->GetFormat(), CLwoObject::kLWO2);
    const CLwoLayer &layer = m.Layer();
    ASSERT_EQ(layer.points.size(), 4u);
    EXPECT_EQ(layer.points[3], CVector3(-1, 1, 2));
    ASSERT_EQ(layer.polygons.size(), 2u);
    // Polygon 1 was {0, 2, 3} with surface 0; polygon 0 used surface 1, which shows up as its PTAG
    // tag.
    EXPECT_EQ(VerticesOf(layer, 1), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(layer.tags, (std::vector<CString>{"Plain", "Picture"}));
    EXPECT_EQ(layer.polygonTagType, CLwoLayer::kTagTypeSurface);
    ASSERT_EQ(layer.polygonTags.size(), 2u);
    EXPECT_EQ(layer.polygonTags[0].polygon, 0u);
    EXPECT_EQ(layer.polygonTags[0].tag, 1);
    EXPECT_EQ(layer.boxMin, CVector3(-1, -1, 0));
    EXPECT_EQ(layer.boxMax, CVector3(1, 1, 2));

    // The writer's UV map is found by name, with one two-value entry per point.
    const CLwoVMap *uv = layer.FindVMap("UVMap");
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->GetType(), LwoId("TXUV"));
    ASSERT_EQ(uv->GetEntriesCount(), 4);
    EXPECT_EQ(uv->GetEntry(2).point, 2);
    EXPECT_EQ(ValuesOf(uv->GetEntry(2)), (std::vector<float>{1, 1}));

    ASSERT_EQ(layer.clips.size(), 1u);
    // The clip's index is the one the image block's imageIndex refers to.
    EXPECT_EQ(layer.clips[0]->index, 1u);
    EXPECT_EQ(layer.clips[0]->fileName, "images/brick.jpg");

    ASSERT_EQ(layer.surfaces.size(), 2u);
    const CLwoSurface &plain = *layer.surfaces[0];
    EXPECT_EQ(plain.name, "Plain");
    EXPECT_EQ(plain.red, 0.5f);
    EXPECT_EQ(plain.green, 0.25f);
    EXPECT_EQ(plain.diffuse, 0.75f);
    EXPECT_EQ(plain.doubleSided, 0);
    // The plain surface has no image, so no block.
    EXPECT_TRUE(plain.blocks.empty());
    const CLwoSurface &picture = *layer.surfaces[1];
    EXPECT_EQ(picture.doubleSided, 1);
    ASSERT_EQ(picture.blocks.size(), 1u);
    const CLwoBlock &block = *picture.blocks[0];
    EXPECT_EQ(block.type, CLwoBlock::kImageMap);
    EXPECT_EQ(block.channel, LwoId("COLR"));
    EXPECT_EQ(block.projection, CLwoBlock::kUV);
    EXPECT_EQ(block.axis, 2);
    EXPECT_EQ(block.imageIndex, 1);
    EXPECT_EQ(block.uvMapName, "UVMap");
    EXPECT_EQ(block.size, CVector3(1, 1, 1));
    EXPECT_EQ(block.widthWrap, 1);
    EXPECT_EQ(block.opacity, 1.0f);
    EXPECT_EQ(layer.FindSurface("Picture"), 1);
    // FindSurface matches names case-sensitively and returns -1 when none match.
    EXPECT_EQ(layer.FindSurface("picture"), -1);

    // Each line must appear whole in the log; a failing check prints the entire log.
    for (const char *line : {"Chunk TAGS found", "Chunk LAYR found", "Chunk PNTS found", "\tPoints no = 4", "Chunk BBOX found",
                             "Chunk VMAP found", "Chunk name = UVMap", "\tUV texture maps have a dimension of 2.",
                             "Chunk POLS found", "\tPolygons FACE no = 2", "\tPolygons CURV no = 0", "Chunk PTAG found",
                             "Chunk CLIP found", "Chunk SURF found", "UV map name = UVMap"})
        EXPECT_TRUE(HasLine(m.log, line)) << line << "\n" << m.log;
}

TEST(Lwo2, LayerChunkWithAndWithoutParent)
{
    // The parent field is optional at the end of LAYR; without it the layer's parent is -1.
    for (bool withParent : {false, true}) {
        CLwoWriter w;
        Tags(w, {"Default"});
        w.BeginChunk(LwoId("LAYR"));
        w.U2(3);
        w.U2(1);
        w.Vector({1, 2, 3});
        w.String("Body");
        if (withParent)
            w.I2(2);
        w.End();
        const Loaded m = Load(w.GetBytes());
        const CLwoLayer &layer = m.Layer();
        EXPECT_EQ(layer.number, 3);
        EXPECT_EQ(layer.flags, 1);
        // Flags 1 is read as hidden.
        EXPECT_EQ(layer.hidden, 1);
        EXPECT_EQ(layer.pivot, CVector3(1, 2, 3));
        EXPECT_EQ(layer.name, "Body");
        EXPECT_EQ(layer.parent, withParent ? 2 : -1);
    }
}

TEST(Lwo2, BoundingBoxChunkBeforePointsIsKept)
{
    // Without a BBOX chunk the box comes from the points, min (-1, 2, 0) and max (1, 5, 3); a BBOX
    // read first is kept rather than replaced by the points' box.
    for (bool boxFirst : {false, true}) {
        CLwoWriter w;
        Tags(w, {"Default"});
        if (boxFirst) {
            w.BeginChunk(LwoId("BBOX"));
            w.Vector({-10, -10, -10});
            w.Vector({10, 10, 10});
            w.End();
        }
        Points(w, {{1, 2, 3}, {-1, 5, 0}});
        const Loaded m = Load(w.GetBytes());
        EXPECT_EQ(m.Layer().boxMin, boxFirst ? CVector3(-10, -10, -10) : CVector3(-1, 2, 0));
        EXPECT_EQ(m.Layer().boxMax, boxFirst ? CVector3(10, 10, 10) : CVector3(1, 5, 3));
    }
}

TEST(Lwo2, VertexMapsOfTheSameNameMerge)
{
    CLwoWriter w;
    Tags(w, {"Default"});
    Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Writes a VMAP whose value for point p in dimension d is p + 0.5 d, so point 2 of a
    // two-dimensional map holds {2.0, 2.5}.
    auto vmap = [&w](uint32_t type, uint16_t dimension, const char *name, std::initializer_list<uint32_t> points) {
        w.BeginChunk(LwoId("VMAP"));
        w.Id(type);
        w.U2(dimension);
        w.String(name);
        for (uint32_t p : points) {
            w.Index(p);
            for (uint16_t d = 0; d < dimension; ++d)
                w.F4(static_cast<float>(p) + 0.5f * d);
        }
        w.End();
    };
    vmap(LwoId("TXUV"), 2, "UV", {0, 1});
    vmap(LwoId("WGHT"), 1, "Weight", {2});
    // A second TXUV map named UV adds its entry to the first instead of making a new map, giving 3
    // maps in all and 3 entries under UV.
    vmap(LwoId("TXUV"), 2, "UV", {2});
    // A map of dimension 0 keeps its entries with no values.
    vmap(LwoId("PICK"), 0, "Set", {0, 2});
    const Loaded m = Load(w.GetBytes());
    const CLwoLayer &layer = m.Layer();
    ASSERT_EQ(layer.vmaps.size(), 3u);
    const CLwoVMap *uv = layer.FindVMap("UV");
    ASSERT_EQ(uv->GetEntriesCount(), 3);
    EXPECT_EQ(uv->GetEntry(2).point, 2);
    EXPECT_EQ(ValuesOf(uv->GetEntry(2)), (std::vector<float>{2.0f, 2.5f}));
    EXPECT_EQ(layer.FindVMap("Set")->GetEntriesCount(), 2);
    EXPECT_EQ(layer.FindVMap("Set")->GetDimension(), 0);
    EXPECT_EQ(layer.FindVMap("Missing"), nullptr);
    EXPECT_TRUE(HasLine(m.log, "\tWeight maps have a dimension of 1 and are generally used to alter the influence of deformers "
                               "such as bones. Weights can be positive or negative, and the default weight for unmapped "
                               "vertices is 0.0."));
    EXPECT_TRUE(HasLine(m.log, "Chunk name = Set"));
}

TEST(Lwo2, FaceWordsDropTheirFlagsAndLongIndexesReadAsIndexes)
{
    CLwoWriter w;
    Tags(w, {"Default"});
    Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    w.BeginChunk(LwoId("POLS"));
    w.Id(LwoId("FACE"));
    // The reader takes 3 from 0x0403 as the vertex count, dropping the high bits as flags.
    w.U2(0x0403); // three vertices with a flag bit
    // Four-byte index words read as their low part: 0xFF000003 gives 3 and 0xFF000000 gives 0, so
    // with the two-byte 1 between them the face is {3, 1, 0}.
    w.U4(0xFF000003);
    w.U2(1);
    w.U4(0xFF000000);
    w.End();
    const Loaded m = Load(w.GetBytes());
    ASSERT_EQ(m.Layer().polygons.size(), 1u);
    EXPECT_EQ(VerticesOf(m.Layer(), 0), (std::vector<uint32_t>{3, 1, 0}));
    // There is no PTAG chunk, so the polygon's surface stays 0.
    EXPECT_EQ(m.Layer().polygons[0].surface, 0);
}

TEST(Lwo2, PolygonsNamingMissingPointsAreSkippedAndTagsFollowTheRest)
{
    CLwoWriter w;
    Tags(w, {"A", "B"});
    Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Polygons 1 and 3 name points 7 and 0x123456, which do not exist, so only the file's polygons
    // 0 and 2 remain, renumbered 0 and 1.
    Faces(w, {{0, 1, 2}, {0, 1, 7}, {2, 1, 0}, {0x123456, 0, 1}});
    // Tags follow the renumbering: entries for skipped polygons 1 and 3 and for the nonexistent
    // polygon 9 are dropped, leaving polygon 0 with tag 0 and polygon 1 with tag 1.
    SurfaceTags(w, LwoId("SURF"), {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {9, 1}});
    // A PART tag chunk adds no entries to polygonTags, whose size stays 2.
    SurfaceTags(w, LwoId("PART"), {{0, 1}, {2, 0}});
    const Loaded m = Load(w.GetBytes());
    const CLwoLayer &layer = m.Layer();
    ASSERT_EQ(layer.polygons.size(), 2u);
    EXPECT_EQ(VerticesOf(layer, 1), (std::vector<uint32_t>{2, 1, 0}));
    ASSERT_EQ(layer.polygonTags.size(), 2u);
    EXPECT_EQ(layer.polygonTags[1].polygon, 1u); // the file's third polygon
    EXPECT_EQ(layer.polygonTags[1].tag, 1);
    // The counter counts only the kept faces.
    EXPECT_TRUE(HasLine(m.log, "\tPolygons FACE no = 2"));
}

TEST(Lwo2, PolygonTypesOtherThanFacesAreReported)
{
    struct Case {
        const char *type;
        const char *counter;
        const char *logLine;
        const char *message;
    };
    const Case cases[] = {
        {"CURV", "\tPolygons CURV no = 1", "Unsupported polygon type: CURV. Support only for polygons in formats: FACE.",
         "Unsupported polygon type: CURV.Support only for polygons in formats: FACE."},
        {"PTCH", "\tPolygons PTCH no = 1", "Unsupported polygon type: PTCH. Support only for polygons in formats: FACE.",
         "Unsupported polygon type: PTCH.Support only for polygons in formats: FACE."},
        {"MBAL", "\tPolygons MBAL no = 1", "Unsupported polygon type: MBAL. Support only for polygons in formats: FACE.",
         "Unsupported polygon type: MBAL.Support only for polygons in formats: FACE."},
        {"BONE", "\tPolygons BONE no = 1", "Unsupported polygon type: BONE. Support only for polygons in formats: FACE.",
         "Unsupported polygon type: BONE.Support only for polygons in formats: FACE."},
        {"XXXX", "\tPolygons FACE no = 0", "Unknown polygon type. Support only for polygons in formats: FACE",
         "Unknown polygon type.Support only for polygons in formats: FACE."},
    };
    // The unsupported chunk is skipped whole and the FACE chunk after it still reads, so each case
    // ends with one polygon and exactly one shown message.
    for (const Case &c : cases) {
        CLwoWriter w;
        Tags(w, {"Default"});
        Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        w.BeginChunk(LwoId("POLS"));
        w.Id(IdOf(c.type));
        w.U2(3);
        w.U2(0);
        w.U2(1);
        w.U2(2);
        w.End();
        Faces(w, {{0, 1, 2}}); // reading goes on after the chunk
        const Loaded m = Load(w.GetBytes());
        EXPECT_EQ(m.Layer().polygons.size(), 1u) << c.type;
        // For an unknown type the counter line is logged under FACE with 0.
        EXPECT_TRUE(HasLine(m.log, c.counter)) << c.type;
        EXPECT_TRUE(HasLine(m.log, c.logLine)) << c.type;
        EXPECT_EQ(m.messages, std::vector<std::string>{c.message});
    }
}

TEST(Lwo2, GeometryWithoutTagsGoesToOneDefaultLayer)
{
    CLwoWriter w;
    Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Faces(w, {{0, 1, 2}});
    Tags(w, {"Late"});
    w.BeginChunk(LwoId("SURF"));
    w.String("Late");
    // An empty source name.
    w.String("");
    w.End();
    SurfaceTags(w, LwoId("SURF"), {{0, 0}});
    const Loaded m = Load(w.GetBytes());
    ASSERT_EQ(m.object->GetLayersCount(), 1);
    const CLwoLayer &layer = m.Layer();
    EXPECT_EQ(layer.points.size(), 3u);
    EXPECT_EQ(layer.polygons.size(), 1u);
    EXPECT_EQ(layer.tags, std::vector<CString>{"Late"});
    EXPECT_EQ(layer.surfaces.size(), 1u);
    EXPECT_EQ(layer.polygonTags.size(), 1u);
}

TEST(Lwo2, LaterLayersIndexTheirOwnPoints)
{
    CLwoWriter w;
    Tags(w, {"Default"});
    // Writes a LAYR chunk with the given number, no flags, a zero pivot and an empty name.
    auto layer = [&w](uint16_t number) {
        w.BeginChunk(LwoId("LAYR"));
        w.U2(number);
        w.U2(0);
        w.Vector({0, 0, 0});
        w.String("");
        w.End();
    };
    layer(0);
    Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Faces(w, {{0, 1, 2}});
    layer(1);
    Points(w, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}});
    // Layer 1's indexes are shifted by the 3 points before it, so {1, 3, 2} becomes {4, 6, 5},
    // while {0, 1, 4} names a fifth point layer 1 lacks and is skipped.
    Faces(w, {{1, 3, 2}, {0, 1, 4}});
    // Polygon 0 here means layer 1's first polygon, which becomes polygon 1 of the merged layer.
    SurfaceTags(w, LwoId("SURF"), {{0, 0}});
    const Loaded m = Load(w.GetBytes());
    ASSERT_EQ(m.object->GetLayersCount(), 1);
    const CLwoLayer &l = m.Layer();
    // The returned layer carries the last LAYR number.
    EXPECT_EQ(l.number, 1);
    ASSERT_EQ(l.points.size(), 7u);
    ASSERT_EQ(l.polygons.size(), 2u); // the second polygon of layer 1 names a point it lacks
    EXPECT_EQ(VerticesOf(l, 1), (std::vector<uint32_t>{4, 6, 5}));
    ASSERT_EQ(l.polygonTags.size(), 1u);
    EXPECT_EQ(l.polygonTags[0].polygon, 1u);
}

TEST(Lwo2, SurfaceSubChunks)
{
    CLwoWriter w;
    Tags(w, {"S"});
    w.BeginChunk(LwoId("SURF"));
    w.String("S");
    w.String("Base");
    // Writes a sub-chunk holding a float value and an envelope index.
    auto scalar = [&w](const char (&id)[5], float value, uint32_t envelope) {
        w.BeginSubChunk(LwoId(id));
        w.F4(value);
        w.Index(envelope);
        w.End();
    };
    w.BeginSubChunk(LwoId("COLR"));
    w.Vector({0.1f, 0.2f, 0.3f});
    w.Index(7);
    w.End();
    scalar("DIFF", 0.5f, 1);
    scalar("LUMI", 0.25f, 2);
    scalar("SPEC", 0.125f, 3);
    scalar("REFL", 0.0625f, 4);
    scalar("TRAN", 0.75f, 5);
    scalar("TRNL", 0.375f, 6);
    // An envelope index of 0x1234 must come back whole.
    scalar("GLOS", 0.875f, 0x1234);
    scalar("BUMP", 2.0f, 8);
    w.BeginSubChunk(LwoId("SIDE"));
    // SIDE 1 reads as not double sided; the next test shows SIDE 3 reading as double sided.
    w.U2(1);
    w.End();
    w.BeginSubChunk(LwoId("LINE"));
    // Flags 3 read back as lineFlags 1.
    w.U2(3);
    w.F4(2.5f);
    w.Index(9);
    w.Vector({1.0f, 0.5f, 2.0f}); // blue beyond 1 is held at 255
    w.Index(10);
    w.End();
    w.BeginSubChunk(LwoId("XTRA")); // unknown: skipped by its size
    w.U4(0xDEADBEEF);
    w.End();
    w.End();
    const Loaded m = Load(w.GetBytes());
    const CLwoSurface &s = *m.Layer().surfaces.at(0);
    EXPECT_EQ(s.sourceName, "Base");
    EXPECT_EQ(s.blue, 0.3f);
    EXPECT_EQ(s.colorEnvelope, 7u);
    EXPECT_EQ(s.diffuse, 0.5f);
    EXPECT_EQ(s.luminosity, 0.25f);
    EXPECT_EQ(s.specularity, 0.125f);
    EXPECT_EQ(s.reflection, 0.0625f);
    EXPECT_EQ(s.transparency, 0.75f);
    EXPECT_EQ(s.translucency, 0.375f);
    EXPECT_EQ(s.glossiness, 0.875f);
    EXPECT_EQ(s.glossinessEnvelope, 0x1234u);
    EXPECT_EQ(s.bump, 2.0f);
    EXPECT_EQ(s.bumpEnvelope, 8u);
    EXPECT_EQ(s.doubleSided, 0);
    EXPECT_EQ(s.lineFlags, 1);
    EXPECT_EQ(s.lineSize, 2.5f);
    EXPECT_EQ(s.lineSizeEnvelope, 9);
    // Red 1.0 gives 0xFF, green 0.5 gives 0x7F, and blue 2.0 is held at 0xFF, packing to 0xFF7FFF.
    EXPECT_EQ(s.lineColor, 0xFF7FFFu);
    EXPECT_EQ(s.lineColorEnvelope, 10);
}

TEST(Lwo2, LineSubChunkWithFlagsOnly)
{
    CLwoWriter w;
    Tags(w, {"S"});
    w.BeginChunk(LwoId("SURF"));
    w.String("S");
    w.String("");
    w.BeginSubChunk(LwoId("LINE"));
    w.U2(1);
    w.End();
    w.BeginSubChunk(LwoId("SIDE"));
    w.U2(3);
    w.End();
    w.End();
    const Loaded m = Load(w.GetBytes());
    const CLwoSurface &s = *m.Layer().surfaces.at(0);
    EXPECT_EQ(s.lineFlags, 1);
    // Without the size and colour fields, both envelopes stay -1.
    EXPECT_EQ(s.lineSizeEnvelope, -1);
    EXPECT_EQ(s.lineColorEnvelope, -1);
    EXPECT_EQ(s.doubleSided, 1);
}

TEST(Lwo2, BlockSubChunksAreReadAsOneSequence)
{
    CLwoWriter w;
    Tags(w, {"S"});
    w.BeginChunk(LwoId("SURF"));
    w.String("S");
    w.String("");
    w.BeginSubChunk(LwoId("BLOK"));
    // The PROC header makes the block procedural; the sub-chunks nested in the header and in TMAP
    // are read in one pass with the rest, as if they followed one another directly.
    w.BeginSubChunk(LwoId("PROC"));
    w.String("\x80");
    w.BeginSubChunk(LwoId("CHAN"));
    w.Id(LwoId("BUMP"));
    w.End();
    w.BeginSubChunk(LwoId("ENAB"));
    w.U2(0);
    w.End();
    w.BeginSubChunk(LwoId("OPAC"));
    w.U2(2);
    w.F4(0.5f);
    w.Index(3);
    w.End();
    w.End();
    w.BeginSubChunk(LwoId("TMAP"));
    w.BeginSubChunk(LwoId("CNTR"));
    w.Vector({1, 2, 3});
    w.Index(0);
    w.End();
    w.BeginSubChunk(LwoId("FALL"));
    w.U2(1);
    w.Vector({4, 5, 6});
    w.Index(0);
    w.End();
    w.BeginSubChunk(LwoId("OREF"));
    w.String("Null");
    w.End();
    w.BeginSubChunk(LwoId("CSYS"));
    w.U2(1);
    w.End();
    w.End();
    w.BeginSubChunk(LwoId("PROJ"));
    w.U2(9); // not a projection: planar
    w.End();
    w.BeginSubChunk(LwoId("FUNC"));
    w.String("Turbulence");
    w.U4(42);
    w.End();
    w.BeginSubChunk(LwoId("WRPW"));
    w.F4(2);
    w.Index(4);
    w.End();
    w.BeginSubChunk(LwoId("WRPH"));
    w.F4(3);
    w.Index(5);
    w.End();
    w.BeginSubChunk(LwoId("AAST"));
    w.U2(1);
    w.F4(0.25f);
    w.End();
    w.BeginSubChunk(LwoId("PIXB"));
    w.U2(1);
    w.End();
    w.BeginSubChunk(LwoId("STCK"));
    w.F4(0.5f);
    w.Index(6);
    w.End();
    w.BeginSubChunk(LwoId("TAMP"));
    w.F4(1.5f);
    w.Index(7);
    w.End();
    w.End();
    w.End();
    const Loaded m = Load(w.GetBytes());
    // The block checked is the first one of the first surface.
    const CLwoBlock &b = *m.Layer().surfaces.at(0)->blocks.at(0);
    EXPECT_EQ(b.type, CLwoBlock::kProcedural);
    EXPECT_EQ(b.channel, LwoId("BUMP"));
    EXPECT_EQ(b.enabled, 0);
    EXPECT_EQ(b.opacityType, 2);
    EXPECT_EQ(b.opacity, 0.5f);
    EXPECT_EQ(b.opacityEnvelope, 3u);
    EXPECT_EQ(b.centre, CVector3(1, 2, 3));
    EXPECT_EQ(b.falloff, CVector3(4, 5, 6));
    EXPECT_EQ(b.referenceObject, "Null");
    EXPECT_EQ(b.coordinateSystem, 1);
    EXPECT_EQ(b.projection, CLwoBlock::kPlanar);
    EXPECT_EQ(b.widthRepeat, 2.0f);
    EXPECT_EQ(b.widthRepeatEnvelope, 4);
    EXPECT_EQ(b.heightRepeat, 3.0f);
    EXPECT_EQ(b.antialiasingFlags, 1);
    EXPECT_EQ(b.antialiasingStrength, 0.25f);
    EXPECT_EQ(b.pixelBlending, 1);
    EXPECT_EQ(b.sticky, 0.5f);
    EXPECT_EQ(b.amplitude, 1.5f);
    EXPECT_EQ(b.amplitudeEnvelope, 7u);
}

TEST(Lwo2, ClipsAndEnvelopes)
{
    CLwoWriter w;
    Tags(w, {"S"});
    w.BeginChunk(LwoId("CLIP"));
    // Clip index 4; the STCC sub-chunk makes it a sequence, which leaves fileName empty.
    w.U4(4);
    w.BeginSubChunk(LwoId("STCC"));
    w.I2(1);
    w.I2(30);
    w.String("frames/f");
    w.End();
    w.BeginSubChunk(LwoId("TIME"));
    w.F4(1);
    w.F4(2);
    // Of the three TIME floats, the third becomes frameRate.
    w.F4(25);
    w.End();
    w.BeginSubChunk(LwoId("CONT"));
    w.F4(0.5f);
    w.Index(2);
    w.End();
    w.End();
    w.BeginChunk(LwoId("ENVL"));
    w.Index(1);
    w.BeginSubChunk(LwoId("SPAN")); // before any key: ignored
    w.Id(LwoId("STEP"));
    w.End();
    w.BeginSubChunk(LwoId("TYPE"));
    w.U1(0);
    // The second byte of TYPE fills type[1].
    w.U1(4);
    w.End();
    w.BeginSubChunk(LwoId("PRE "));
    w.U2(1);
    w.End();
    // A KEY is time then value. The SPAN after the second key gives that key span type 5 and its
    // two parameters, while the first key keeps span type 0.
    w.BeginSubChunk(LwoId("KEY "));
    w.F4(0);
    w.F4(1);
    w.End();
    w.BeginSubChunk(LwoId("KEY "));
    w.F4(2);
    w.F4(3);
    w.End();
    w.BeginSubChunk(LwoId("SPAN"));
    w.Id(LwoId("BEZ2"));
    w.F4(0.1f);
    w.F4(0.2f);
    w.End();
    w.BeginSubChunk(LwoId("NAME"));
    w.String("Color.R");
    w.End();
    w.End();
    const Loaded m = Load(w.GetBytes());
    const CLwoLayer &layer = m.Layer();
    const CLwoClip &clip = *layer.clips.at(0);
    EXPECT_EQ(clip.index, 4u);
    EXPECT_EQ(clip.kind, CLwoClip::kSequence);
    EXPECT_TRUE(clip.fileName.IsEmpty());
    EXPECT_EQ(clip.frameRate, 25.0f);
    EXPECT_EQ(clip.contrast, 0.5f);
    EXPECT_EQ(clip.contrastEnvelope, 2u);
    // Envelopes are found by index, and an index with no ENVL chunk gives null.
    const CLwoEnvelope *envelope = layer.FindEnvelope(1);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(layer.FindEnvelope(2), nullptr);
    EXPECT_EQ(envelope->type[1], 4);
    EXPECT_EQ(envelope->preBehaviour, 1);
    // There is no POST sub-chunk, so postBehaviour stays -1.
    EXPECT_EQ(envelope->postBehaviour, -1);
    EXPECT_EQ(envelope->name, "Color.R");
    ASSERT_EQ(envelope->keys.size(), 2u);
    EXPECT_EQ(envelope->keys[0]->spanType, 0);
    EXPECT_TRUE(envelope->keys[0]->parameters.empty());
    EXPECT_EQ(envelope->keys[1]->value, 3.0f);
    EXPECT_EQ(envelope->keys[1]->spanType, 5);
    EXPECT_EQ(envelope->keys[1]->parameters, (std::vector<float>{0.1f, 0.2f}));
}

TEST(Lwo2, ChunksReadTheirOwnBytesOnly)
{
    CLwoWriter w;
    Tags(w, {"S"});
    // A BBOX chunk two bytes short of its vectors, then one with two extra bytes: the chunks
    // after each still read from their own headers.
    w.BeginChunk(LwoId("BBOX"));
    w.Vector({1, 1, 1});
    w.F4(2);
    w.F4(2);
    w.U2(0x4000);
    w.End();
    Points(w, {{0, 0, 0}});
    w.BeginChunk(LwoId("LAYR"));
    w.U2(1);
    w.U2(0);
    w.Vector({0, 0, 0});
    w.String("");
    // Parent -1, followed by two bytes the LAYR reader does not use and must pass over.
    w.I2(-1);
    w.U2(0xABCD);
    w.End();
    Triangle(w);
    const Loaded m = Load(w.GetBytes());
    // The missing last float of boxMax reads as 0; it is not taken from the next chunk.
    EXPECT_EQ(m.Layer().boxMin, CVector3(1, 1, 1));
    EXPECT_EQ(m.Layer().boxMax, CVector3(2, 2, 0));
    // The single point before the LAYR chunk and the triangle's three all belong to the same
    // layer.
    EXPECT_EQ(m.Layer().points.size(), 4u);
    EXPECT_EQ(m.Layer().polygons.size(), 1u);
}

TEST(Lwo2, ChunksReadForNothingAreLoggedAndSkipped)
{
    // Known chunks with nothing to read, between geometry chunks; an unknown chunk is not logged.
    CLwoWriter w;
    Tags(w, {"S"});
    // Each body starts with "PNTS" and a vector, so reading inside it as chunks would add a point;
    // the count of 3 shows every body is skipped by its size.
    for (const char *tag : {"TEXT", "DESC", "ICON", "VMAD", "XXXX"}) {
        w.BeginChunk(IdOf(tag));
        w.String("PNTS");
        w.Vector({9, 9, 9});
        w.End();
    }
    Triangle(w);
    const Loaded m = Load(w.GetBytes());
    for (const char *tag : {"TEXT", "DESC", "ICON", "VMAD"})
        EXPECT_TRUE(HasLine(m.log, std::string("Chunk ") + tag + " found")) << tag;
    // Unknown ids are skipped without a log line.
    EXPECT_EQ(m.log.find("XXXX"), std::string::npos);
    EXPECT_EQ(m.Layer().points.size(), 3u);
    EXPECT_EQ(m.Layer().polygons.size(), 1u);
}

TEST(Lwo2, OversizedAndTruncatedChunksStopAtTheFileEnd)
{
    CLwoWriter w;
    Tags(w, {"S"});
    Triangle(w);
    std::string bytes = w.GetBytes();
    // A PNTS chunk that claims 4 GB and holds one point and a half.
    bytes += std::string("PNTS\xFF\xFF\xFF\xF0", 8);
    // 18 bytes hold one whole 12-byte point and half of another; only the whole one is kept,
    // giving 4 points with the triangle's 3.
    bytes += std::string(18, '\0');
    const Loaded m = Load(bytes);
    EXPECT_EQ(m.Layer().points.size(), 4u);
    EXPECT_EQ(m.Layer().polygons.size(), 1u);

    // Every prefix of a complete file reads without trouble.
    const std::string whole = WriteLwo2Mesh(TexturedQuad());
    // A stride of 7 cuts the file inside headers and inside values alike; each prefix only has to
    // load without a crash.
    for (size_t n = 0; n <= whole.size(); n += 7)
        Load(whole.substr(0, n));
}

} // namespace
