/*
 * Tests the OBJ import path from text to mesh. CObjReader parses text into an OBJ_Model, and MTL
 * libraries named by mtllib reach ReadMtl through a lookup callback. BuildObjFrame then turns the
 * model into a CMeshFrame of vertex buffers and indexed triangle subsets. The helpers read buffers
 * back by locking them, copying each entry and unlocking. The cases cover classic and loosely
 * spaced files, corner sharing, negative indexes, continued lines, skipped faces, concave
 * triangulation, materials, locale-free number scanning, reading a file in pieces, and loading
 * through the world with its directories.
 */
#include "authoring/qim_obj_writer.h"
#include "foundation/qim_log.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_texture.h"
#include "geometry/qim_material.h"
#include "geometry/qim_meshframe.h"
#include "importers/obj/qim_obj_build.h"
#include "importers/obj/qim_obj_mtl.h"
#include "importers/obj/qim_obj_reader.h"
#include "importers/obj/qim_obj_text.h"
#include "importers/qim_face_triangulate.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_world.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_object3d.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads OBJ text with libraries taken from `libraries` by name.
OBJ_Model ReadModel(const std::string &text, const std::map<std::string, std::string> &libraries = {})
{
    // The callback captures this same model by reference, so library materials land in the model
    // the reader is filling.
    OBJ_Model model;
    CObjReader reader(model, [&](const std::string &name) {
        // Names absent from the map do nothing, which is how "missing.mtl" in a later test adds no
        // material and raises no error.
        const auto found = libraries.find(name);
        if (found != libraries.end())
            ReadMtl(model, found->second.data(), found->second.size(), name);
    });
    // The whole text is handed over in one call; the piece-by-piece test compares this path
    // against ReadFile.
    reader.Read(text.data(), text.size());
    return model;
}

std::unique_ptr<CMeshFrame> Build(const std::string &text, const std::map<std::string, std::string> &libraries = {},
                                  CLog *log = nullptr)
{
    // The world argument is null and the file name is fixed to "model.obj"; a null log is allowed
    // and is the default.
    return BuildObjFrame(nullptr, ReadModel(text, libraries), "model.obj", log);
}

// Returns an empty vector when there is no index buffer or it will not lock, so a comparison
// against expected indexes fails instead of crashing.
std::vector<uint32_t> Indexes(const CSubset &subset)
{
    std::vector<uint32_t> out;
    CIBuffer *buffer = subset.GetIndexBuffer();
    // GetIndex is only read between Lock and Unlock; an early return skips Unlock because nothing
    // was locked.
    if (!buffer || !buffer->Lock())
        return out;
    for (int32_t i = 0; i < buffer->GetIndexCount(); ++i)
        out.push_back(buffer->GetIndex(i));
    buffer->Unlock();
    return out;
}

// Same lock, copy and unlock pattern as Indexes, applied to vertex positions; an empty result
// means the lock failed.
std::vector<CVector3> Positions(CVBuffer &buffer)
{
    std::vector<CVector3> out;
    if (!buffer.Lock())
        return out;
    for (int32_t i = 0; i < buffer.GetVertexCount(); ++i)
        out.push_back(buffer.GetPosition(i));
    buffer.Unlock();
    return out;
}

// Puts a '\r' before every '\n', so "v 0 0 0\n" becomes "v 0 0 0\r\n", giving the test cases CR LF
// line ends.
std::string Crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Four corners of the unit square in the z = 0 plane, numbered 1 to 4 counterclockwise, with no
// faces; tests append their own faces.
const char kSquare[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// Files of the form the original reader was made for (CR LF, one blank between groups, numbers
// within the group) build exactly as it built them.
TEST(Obj, ClassicFilesBuildBuffersAndSubsetsAsBefore)
{
    // Expected vertex type code and vertex count of one built buffer, compared as plain numbers.
    struct Buffer {
        int32_t type, vertices;
    };
    // Expected buffer index that a subset draws from and its exact triangle index list.
    struct Subset {
        int32_t buffer;
        std::vector<uint32_t> indexes;
    };
    struct Case {
        const char *name;
        std::string text;
        std::vector<Buffer> buffers;
        std::vector<Subset> subsets;
    } cases[] = {
        {"triangles with texture pairs", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                         "f 1/1 2/2 3/3\nf 2/2 4/4 3/3\n",
         {{1011, 4}},
         {{0, {0, 1, 2, 1, 3, 2}}}},
        {"quad fan", std::string(kSquare) + "f 1 2 3 4\n", {{1000, 4}}, {{0, {0, 1, 2, 0, 2, 3}}}},
        {"pentagon fan", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n",
         {{1000, 5}},
         {{0, {0, 1, 2, 0, 2, 3, 0, 3, 4}}}},
        {"two objects", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 5 0 0\nv 6 0 0\nv 5 1 0\nv 6 1 0\nf 4 5 6 7\n",
         {{1000, 3}, {1000, 4}},
         {{0, {0, 1, 2}}, {1, {0, 1, 2, 0, 2, 3}}}},
        {"material between runs", std::string(kSquare) + "f 1 2 3\nusemtl red\nf 1 3 4\n",
         {{1000, 4}},
         {{0, {0, 1, 2}}, {0, {0, 2, 3}}}},
        {"normals with vertex-only faces",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1 2 3\n",
         {{1002, 3}},
         {{0, {0, 1, 2}}}},
        {"normals and texture pairs", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 1\n"
                                      "vn 0 0 1\nf 3/3/3 2/2/2 1/1/1\n",
         {{1019, 3}},
         {{0, {2, 1, 0}}}},
        {"comments, groups, objects and smoothing", "# a comment\no thing\ng part\ns 1\n" + std::string(kSquare) +
                                                        "s off\nf 1 2 3\n",
         {{1000, 4}},
         {{0, {0, 1, 2}}}},
    };
    // Each case is checked twice: first with CR LF ends, then with loosened spacing and plain LF
    // ends.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = Build(Crlf(c.text));
        // In "two objects", the new positions read after a face start a second buffer, and its
        // indexes restart at 0.
        ASSERT_EQ(frame->GetVertexBuffersCount(), int(c.buffers.size()));
        for (size_t b = 0; b < c.buffers.size(); ++b) {
            EXPECT_EQ(frame->GetVertexBuffer(int(b))->GetVertexType(), c.buffers[b].type);
            EXPECT_EQ(frame->GetVertexBuffer(int(b))->GetVertexCount(), c.buffers[b].vertices);
            // Every built buffer must report IsUserPointer.
            EXPECT_TRUE(frame->GetVertexBuffer(int(b))->IsUserPointer());
        }
        ASSERT_EQ(frame->GetSubsetsCount(), int(c.subsets.size()));
        for (size_t s = 0; s < c.subsets.size(); ++s) {
            const CSubset &subset = *frame->GetSubset(int(s));
            EXPECT_EQ(subset.GetVertexBufferIndex(), c.subsets[s].buffer);
            // The drawn-vertices pointer must be the same object as the buffer at the subset's own
            // buffer index.
            EXPECT_EQ(subset.GetDrawnVertices(), frame->GetVertexBuffer(c.subsets[s].buffer));
            EXPECT_EQ(Indexes(subset), c.subsets[s].indexes);
            EXPECT_EQ(subset.GetPrimitiveType(), PRIMITIVE_TRIANGLE_LIST);
            EXPECT_EQ(subset.GetDrawMode(), DRAW_SOLID);
            EXPECT_EQ(subset.GetShading(), SHADING_GOURAUD);
            EXPECT_EQ(subset.GetCull(), CULL_CCW);
        }
        // Ordinary line ends, tabs and extra blanks read the same.
        std::string loose;
        // Each space becomes " \t ", so "f 1 2 3" turns into "f \t 1 \t 2 \t 3"; the text is left
        // with LF ends.
        for (char ch : c.text)
            loose += ch == ' ' ? std::string(" \t ") : std::string(1, ch);
        const auto again = Build(loose);
        ASSERT_EQ(again->GetSubsetsCount(), int(c.subsets.size()));
        for (size_t s = 0; s < c.subsets.size(); ++s)
            EXPECT_EQ(Indexes(*again->GetSubset(int(s))), c.subsets[s].indexes);
    }
}

TEST(Obj, VertexValuesArePairedByPlaceInClassicFiles)
{
    // Three corners pair position k with texture coordinate k and normal k, so the values can be
    // read back by place.
    const auto frame = Build("v 1 2 3\nv 4 5 6\nv 7 8 9\nvt 0.25 0.5\nvt 1 0\nvt 0 1\n"
                             "vn 0 1 0\nvn 1 0 0\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3\n");
    // Vertex 1 must hold position (4,5,6) and normal (1,0,0).
    CVBuffer &buffer = *frame->GetVertexBuffer(0);
    ASSERT_TRUE(buffer.Lock());
    EXPECT_EQ(buffer.GetPosition(1).y, 5.0f);
    EXPECT_EQ(buffer.GetTexCoord(0).x, 0.25f);
    EXPECT_EQ(buffer.GetTexCoord(0).y, 0.5f); // as read: no flip
    EXPECT_EQ(buffer.GetNormal(1).x, 1.0f);
    buffer.Unlock();
}

TEST(Obj, DistinctCornersEachGetTheirOwnVertexInFirstUseOrder)
{
    // Two triangles share positions 1 and 3 but not their texture coordinates on the seam.
    const auto frame = Build(std::string(kSquare) + "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n"
                                                    "vn 0 0 1\n"
                                                    "f 1/1/1 2/2/1 3/3/1\nf 1/5/1 3/3/1 4/4/1\n");
    // Tracing corners in first-use order gives (1,1)->0, (2,2)->1, (3,3)->2, then (1,5)->3 as new,
    // (3,3)->2 reused, and (4,4)->4.
    ASSERT_EQ(frame->GetVertexBuffersCount(), 1);
    CVBuffer &buffer = *frame->GetVertexBuffer(0);
    EXPECT_EQ(buffer.GetVertexType(), 1019);
    ASSERT_EQ(buffer.GetVertexCount(), 5); // (1,1) (2,2) (3,3) (1,5) (4,4)
    EXPECT_EQ(Indexes(*frame->GetSubset(0)), (std::vector<uint32_t>{0, 1, 2, 3, 2, 4}));
    ASSERT_TRUE(buffer.Lock());
    // Vertex 3 has position 1's x but texture coordinate 5's x, which shows seam corners are not
    // merged.
    EXPECT_EQ(buffer.GetPosition(3).x, 0.0f);
    EXPECT_EQ(buffer.GetTexCoord(3).x, 0.5f);
    EXPECT_EQ(buffer.GetPosition(4).y, 1.0f);
    EXPECT_EQ(buffer.GetNormal(4).z, 1.0f);
    buffer.Unlock();
}

TEST(Obj, RelativeIndexesCountBackFromTheLastVertexRead)
{
    // With five positions read, -4 is position 2, -3 is 3 and -2 is 4; with two texture
    // coordinates, -2 is 1 and -1 is 2. This matches the absolute face "2/1 3/2 4/2".
    const auto relative = Build("v 9 9 9\n" + std::string(kSquare) + "vt 0 0\nvt 1 1\nf -4/-2 -3/-1 -2/-1\n");
    const auto absolute = Build("v 9 9 9\n" + std::string(kSquare) + "vt 0 0\nvt 1 1\nf 2/1 3/2 4/2\n");
    ASSERT_EQ(relative->GetVertexBuffersCount(), 1);
    EXPECT_EQ(Indexes(*relative->GetSubset(0)), Indexes(*absolute->GetSubset(0)));
    // Equal positions show that the negative indexes picked the same vertices, not only the same
    // index pattern.
    EXPECT_EQ(Positions(*relative->GetVertexBuffer(0)), Positions(*absolute->GetVertexBuffer(0)));
}

TEST(Obj, ContinuedLinesAndFacesNamingOtherGroupsRead)
{
    // The second run of faces names the first group's vertices: it gets its own copies.
    const auto frame = Build("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 \\\r\n 3\nv 7 7 7\nf 1 3 4\n");
    ASSERT_EQ(frame->GetVertexBuffersCount(), 2);
    EXPECT_EQ(Indexes(*frame->GetSubset(0)), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Indexes(*frame->GetSubset(1)), (std::vector<uint32_t>{0, 1, 2}));
    // The second buffer copies only the corners that face 1 3 4 uses, in that order; vertex 2
    // (1,0,0) is left out.
    EXPECT_EQ(Positions(*frame->GetVertexBuffer(1)),
              (std::vector<CVector3>{{0, 0, 0}, {1, 1, 0}, {7, 7, 7}}));
}

TEST(Obj, FacesNamingWhatDoesNotExistAreSkippedWithOneLogLine)
{
    TempDir dir;
    const std::string logPath = dir.Path("obj.log");
    {
        CLog log(logPath.c_str());
        // Five faces are rejected: index 99, texture 7 with no vt read, index 0, only two corners,
        // and -9 counting back past the first vertex. Only "1 2 3" and "2 3 4" remain.
        const auto frame = Build(std::string(kSquare) + "f 1 2 3\nf 1 2 99\nf 1/7 2 3\nf 0 1 2\nf 1 2\nf -9 1 2\n"
                                                        "f 2 3 4\n",
                                 {}, &log);
        // The two kept faces map positions 1,2,3,4 to vertices 0,1,2,3 in first-use order.
        EXPECT_EQ(Indexes(*frame->GetSubset(0)), (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
    }
    // The file is read only after the block holding the CLog has ended.
    const std::string text = ReadFile(logPath);
    // All five rejections are reported as one summary count, not one line per face.
    EXPECT_NE(text.find("Faces skipped (fewer than 3 corners or missing vertices) = 5"), std::string::npos) << text;
}

TEST(Obj, ConcavePolygonsAreCutInsideTheirOutline)
{
    // An arrow head: corner 3 points inwards, so the fan from corner 0 would cover the notch.
    const std::vector<CVector3> arrow = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}};
    std::vector<uint32_t> triangles;
    // Five corners give three triangles, which is nine indexes; the result indexes into the given
    // corner list.
    TriangulateFace(arrow, triangles);
    ASSERT_EQ(triangles.size(), 9u);
    float area = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const CVector3 &a = arrow[triangles[t]], &b = arrow[triangles[t + 1]], &c = arrow[triangles[t + 2]];
        // Half the z of the cross product is the triangle's signed area; a positive value means
        // counterclockwise seen from +z, the same turning as the outline.
        const float signedArea = (b - a).Cross(c - a).z / 2;
        EXPECT_GT(signedArea, 0.0f) << "triangle " << t / 3 << " turns the other way";
        area += signedArea;
        // The notch (2, 2) lies outside the polygon: no triangle may hold it.
        const CVector3 notch(2, 2, 0);
        // A point is strictly inside a counterclockwise triangle when it lies to the left of all
        // three edges.
        const bool inside = (b - a).Cross(notch - a).z > 0 && (c - b).Cross(notch - b).z > 0 &&
                            (a - c).Cross(notch - c).z > 0;
        EXPECT_FALSE(inside);
    }
    // Shoelace over the outline: 0 + 16 - 4 + 8 + 0 = 20, halved to 10. Equal areas with no
    // flipped triangle mean the pieces tile the outline.
    EXPECT_FLOAT_EQ(area, 10.0f); // the outline's own area

    // The same polygon facing the other way, and in another plane, keeps its turning.
    const std::vector<CVector3> flipped = {{0, 0, 0}, {0, 4, 0}, {2, 1, 0}, {4, 4, 0}, {4, 0, 0}};
    triangles.clear();
    TriangulateFace(flipped, triangles);
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const CVector3 &a = flipped[triangles[t]], &b = flipped[triangles[t + 1]], &c = flipped[triangles[t + 2]];
        EXPECT_LT((b - a).Cross(c - a).z, 0.0f);
    }
    std::vector<CVector3> upright;
    for (const CVector3 &p : arrow)
        upright.push_back({p.x, 5, p.y});
    triangles.clear();
    TriangulateFace(upright, triangles);
    EXPECT_EQ(triangles.size(), 9u);

    const auto frame = Build("v 0 0 0\nv 4 0 0\nv 4 4 0\nv 2 1 0\nv 0 4 0\nf 1 2 3 4 5\n");
    EXPECT_EQ(Indexes(*frame->GetSubset(0)).size(), 9u);
    // The triangulated face must differ from the plain fan from corner 0.
    EXPECT_NE(Indexes(*frame->GetSubset(0)), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

TEST(Obj, LibraryMaterialsColourTheirSubsets)
{
    // "Kd 9 9 9" appears before any newmtl in a.mtl and must not add a material. The three
    // expected materials are red from a.mtl, then red and blue from b.mtl.
    const std::map<std::string, std::string> libraries = {
        {"a.mtl", "Kd 9 9 9\nnewmtl red\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 10\nTr 0.25\nd 0.75\n"
                  "illum 2\nmap_Kd -s 1 1 1 -clamp on red.png\n"},
        {"b.mtl", "newmtl red\nKd 0 1 0\nnewmtl blue\nKd 0 0 1\n"},
    };
    const std::string text = "mtllib a.mtl missing.mtl b.mtl\n" + std::string(kSquare) +
                             "usemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\nusemtl none\nf 2 3 4\n";
    const OBJ_Model model = ReadModel(text, libraries);
    // Materials are kept in library order even when a name repeats.
    ASSERT_EQ(model.materials.size(), 3u);
    const OBJ_Material &red = model.materials[0];
    EXPECT_EQ(red.fileName, "a.mtl");
    EXPECT_EQ(red.glossiness, 10.0f);
    EXPECT_EQ(red.transparency, 0.25f);
    EXPECT_EQ(red.opacity, 0.75f);
    EXPECT_EQ(red.illumination, 2);
    // The -s and -clamp options on map_Kd are skipped and only the file name is kept.
    EXPECT_EQ(red.diffuseMap, "red.png");

    const auto frame = BuildObjFrame(nullptr, model, "model.obj", nullptr);
    ASSERT_EQ(frame->GetSubsetsCount(), 3);
    const auto &first = frame->GetSubset(0)->GetMaterial()->GetD3DMaterial();
    EXPECT_EQ(first.ambient.g, 0.2f);
    // Ambient alpha is 1, while diffuse alpha takes the "d 0.75" opacity.
    EXPECT_EQ(first.ambient.a, 1.0f);
    EXPECT_EQ(first.diffuse.r, 1.0f); // the first "red" wins
    EXPECT_EQ(first.diffuse.a, 0.75f);
    EXPECT_EQ(first.specular.b, 0.5f);
    // Ns 10, stored as glossiness 10, comes out as a power of 1.2 rather than 10.
    EXPECT_EQ(first.power, 1.2f);
    // Subset 1 uses "blue" from b.mtl, whose diffuse is (0,0,1).
    EXPECT_EQ(frame->GetSubset(1)->GetMaterial()->GetD3DMaterial().diffuse.b, 1.0f);
    // No material of that name: the default one.
    const auto &fallback = frame->GetSubset(2)->GetMaterial()->GetD3DMaterial();
    const auto standard = CMaterial().GetD3DMaterial();
    EXPECT_EQ(fallback.diffuse.r, standard.diffuse.r);
    EXPECT_EQ(fallback.power, standard.power);
}

TEST(Obj, SubsetsBegunByFacesKeepTheMaterialInEffect)
{
    // usemtl before any face opens a subset at once, and the first face then opens another
    // carrying the current material.
    const auto model = ReadModel("usemtl red\n" + std::string(kSquare) + "f 1 2 3\n");
    ASSERT_EQ(model.subsets.size(), 2u);
    // The leading subset stays in the model with no faces.
    EXPECT_EQ(model.subsets[0].faces.size(), 0u);
    EXPECT_EQ(model.subsets[1].materialName, "red");
}

TEST(Obj, DumpListsMaterialsSubsetsAndGroups)
{
    // The model is read without libraries, and the material is added to a copy afterwards, so the
    // dump shows lib.mtl as its file name.
    const auto model = ReadModel(std::string(kSquare) + "vn 0 0 1\nusemtl red\nf 1 2 3\nf 1 3 4\n",
                                 {});
    TempDir dir;
    const std::string logPath = dir.Path("dump.log");
    {
        OBJ_Model withMaterial = model;
        const std::string library = "newmtl red\nKd 1 0 0\n";
        ReadMtl(withMaterial, library.data(), library.size(), "lib.mtl");
        CLog log(logPath.c_str());
        // The name is passed in as given, and the dump writes it unchanged.
        withMaterial.Dump(log, "M.OBJ");
    }
    const std::string expected = "File         = M.OBJ\nMaterials no = 1\nSubsets no   = 1\nVbuffers no  = 1\n\n"
                                 "Material 0\nfilename  = lib.mtl\nname      = red\n"
                                 "ambient   = 0.000000, 0.000000, 0.000000\n"
                                 "diffuse   = 1.000000, 0.000000, 0.000000\n"
                                 "specular  = 0.000000, 0.000000, 0.000000\nglossines = 0.000000\n"
                                 "transparency = 0.000000\nillumination = 0\nmap_kd       = \n\n"
                                 "Subset 0\nMaterial name = red\nFaces no      = 2\n\n"
                                 "VBuffer 0\nvertices no = 4\nnormals no  = 1\nUV no       = 0\n";
    std::string text = ReadFile(logPath);
    // CR characters are stripped so the comparison does not depend on how CLog ends its lines.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(Obj, NumbersReadWithoutTheLocale)
{
    // `used` -1: the whole text, whose value the C library's reading (in the "C" locale) gives.
    struct Case {
        const char *text;
        bool ok;
        float value;
        int used;
    } cases[] = {
        {"1.5", true, 1.5f, 3},   {"-0.25e1", true, -2.5f, 7}, {"+3", true, 3.0f, 2},  {".5", true, 0.5f, 2},
        {"7.", true, 7.0f, 2},    {"1e-3x", true, 0.001f, 4},  {"2e", true, 2.0f, 1},   {"1e99999", true, HUGE_VALF, 7},
        {"0.000000000000000000000012345678", true, 0, -1},       {"123456789012345678901234", true, 0, -1},
        {"-0.1234567", true, 0, -1}, {"3.4028234e38", true, 0, -1},
        {"-", false, 0, 0},      {"nan", false, 0, 0},         {"e5", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *p = c.text;
        const size_t length = std::strlen(c.text);
        float value = 0;
        // p is advanced in place past exactly the characters that were taken.
        EXPECT_EQ(ScanObjFloat(p, c.text + length, value), c.ok);
        EXPECT_EQ(size_t(p - c.text), c.used < 0 ? length : size_t(c.used));
        if (c.ok) {
            EXPECT_FLOAT_EQ(value, c.used < 0 ? std::strtof(c.text, nullptr) : c.value);
        }
    }
    // Eleven digits overflow int32, so ScanObjInt must clamp to INT32_MAX rather than wrap.
    const char *big = "99999999999";
    int32_t n = 0;
    EXPECT_TRUE(ScanObjInt(big, big + 11, n));
    EXPECT_EQ(n, INT32_MAX);
}

TEST(Obj, FilesReadPieceByPieceGiveTheSameModelAsTheirBytes)
{
    // Lines of every length around the piece size, a continued face, CR LF ends and a line much
    // longer than a piece.
    std::string text = "v 0 0 0\r\nv 1 0 0\nv 0 1 0\n";
    // Lines are added until the text reaches 3 MiB. Every 5000th line adds a comment of (i % 7) *
    // 300000 characters; for i = 5000 that is 2 * 300000 = 600000.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) {
        text += "v " + std::to_string(i) + " 1 2\n";
        // Each continued face names vertices 1, 2 and the most recently read one.
        text += "f 1 2 \\\r\n -1\n";
        if (i % 5000 == 0)
            text += "# " + std::string(size_t(i % 7) * 300000, 'x') + "\n";
    }
    // The final face has no line end and must still count as a face of three corners.
    text += "f 1 2 3"; // no line end at the very end
    TempDir dir;
    const std::string path = dir.Path("big.obj");
    WriteFile(path, text);
    const OBJ_Model fromBytes = ReadModel(text);
    OBJ_Model fromFile;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    // No library callback is given, which is allowed since the text names no mtllib.
    CObjReader(fromFile, nullptr).ReadFile(file);
    std::fclose(file);
    ASSERT_EQ(fromFile.positions.size(), fromBytes.positions.size());
    EXPECT_EQ(fromFile.positions.back(), fromBytes.positions.back());
    ASSERT_EQ(fromFile.subsets.size(), fromBytes.subsets.size());
    for (size_t s = 0; s < fromBytes.subsets.size(); ++s) {
        ASSERT_EQ(fromFile.subsets[s].corners.size(), fromBytes.subsets[s].corners.size());
        EXPECT_EQ(fromFile.subsets[s].faces.size(), fromBytes.subsets[s].faces.size());
        EXPECT_EQ(fromFile.subsets[s].triangleCount, fromBytes.subsets[s].triangleCount);
        // Corner vertices are compared one by one, so a line split at a piece boundary would show
        // up at its own index.
        for (size_t c = 0; c < fromBytes.subsets[s].corners.size(); ++c)
            ASSERT_EQ(fromFile.subsets[s].corners[c].vertex, fromBytes.subsets[s].corners[c].vertex) << c;
    }
    EXPECT_EQ(fromBytes.subsets.back().faces.back().count, 3u);
}

TEST(Obj, MissingFileIsShownAndGivesAnEmptyFrame)
{
    MessageCapture capture;
    TempDir dir;
    const std::string path = dir.Path("none.obj");
    // A missing file still returns a frame, with no subsets or buffers.
    const auto frame = LoadOBJ(nullptr, path, nullptr);
    EXPECT_EQ(frame->GetSubsetsCount(), 0);
    EXPECT_EQ(frame->GetVertexBuffersCount(), 0);
    // The capture records exactly one message, whose text includes the full path.
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], "Unable to find or open the file: " + path);
}

TEST(Obj, WorldLoadsFramesAndShapesWithTheirLibrariesAndMaps)
{
    ScratchWorld scratch;
    MessageCapture capture;
    const float rgb[3] = {1, 0.5f, 0};
    // The written sphere is expected to read back as two subsets: one with the plain colour and no
    // map, and one with skin.jpg.
    const CObjMeshDescription sphere = MakeObjSphere(1, 8, rgb, "skin.jpg");
    std::filesystem::create_directories(scratch.Dir().Path("objects"));
    ASSERT_TRUE(SaveObj(sphere, scratch.Dir().Path("objects/ball.obj")));
    // Cached path lookups are dropped before loading the file that was just written.
    qim::platform::ClearPathCache();
    // The directory part of the given name does not exist, yet the model under objects/ is found.
    const auto frame = scratch.World()->LoadObjFrame("somewhere\\ball.obj", nullptr);
    ASSERT_EQ(frame->GetSubsetsCount(), 2);
    EXPECT_EQ(frame->GetSubset(0)->GetMaterial()->GetD3DMaterial().diffuse.g, 0.5f);
    EXPECT_FALSE(frame->GetSubset(0)->GetMaterial()->GetColorTexture());
    // Not beside the model: the textures directory.
    CTexture *map = frame->GetSubset(1)->GetMaterial()->GetColorTexture();
    ASSERT_TRUE(map);
    // With no image beside the model, the map's name must equal what ResolvePath gives for the
    // image directory.
    const std::string images = scratch.World()->ResolvePath("skin.jpg", kResImage, true);
    EXPECT_EQ(map->GetName().Str(), images);
    // Beside the model it is taken from there.
    scratch.Write("objects/skin.jpg", "not really a picture");
    const auto shape = scratch.World()->LoadObjShape("ball.obj", nullptr);
    auto *frames = dynamic_cast<CAnimFrames *>(shape->GetMesh());
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->GetFramesCount(), 1);
    CTexture *beside = frames->GetFrame(0)->GetSubset(1)->GetMaterial()->GetColorTexture();
    ASSERT_TRUE(beside);
    // The name holds "OBJECTS" in upper case, showing the map was taken from the model's own
    // directory.
    EXPECT_NE(beside->GetName().Str().find("OBJECTS"), std::string::npos) << beside->GetName().Str();
    // Every triangle of the written sphere is read back.
    int triangles = 0;
    for (int s = 0; s < frame->GetSubsetsCount(); ++s)
        triangles += int(Indexes(*frame->GetSubset(s)).size() / 3);
    // One face in the description must come back as exactly one triangle.
    EXPECT_EQ(triangles, int(sphere.faces.size()));

    // A missing file still gives the shape its (empty) frame.
    const auto missing = scratch.World()->LoadObjShape("gone.obj", nullptr);
    // Even for a missing file, the shape gets a CAnimFrames mesh with one frame.
    ASSERT_TRUE(dynamic_cast<CAnimFrames *>(missing->GetMesh()));
    EXPECT_EQ(dynamic_cast<CAnimFrames *>(missing->GetMesh())->GetFramesCount(), 1);
    EXPECT_FALSE(capture.messages.empty());
}

} // namespace
