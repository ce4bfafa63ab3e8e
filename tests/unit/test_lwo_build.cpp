/*
 * Exercises the LightWave mesh builder. The tests cover ProjectLwoPoint's texture projections,
 * BuildLwoMesh turning a hand-built CLwoObject into animation frames, and ConvertLwoEnvelope
 * turning a CLwoEnvelope into an engine envelope. Most build tests start from TriangleModel,
 * change one layer or surface, and build inside a ScratchWorld. They then inspect the first
 * frame's subset: its primitive, draw mode, cull, material and vertex buffer. A vertex buffer is
 * locked before its positions, colours or texture coordinates are read and unlocked afterwards.
 */
#include "foundation/qim_envelope.h"
#include "frame/qim_texture.h"
#include "geometry/qim_material.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "importers/lightwave/qim_lwo_chunk.h"
#include "importers/lightwave/qim_lwo_model.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world3d/qim_animframes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// One layer with the given points, one surface "S" and a triangle on it.
std::unique_ptr<CLwoObject> TriangleModel()
{
    auto model = std::make_unique<CLwoObject>(CString("tri.lwo"));
    model->SetFormat(CLwoObject::kLWO2);
    CLwoLayer *layer = model->AddLayer();
    // Four points although the triangle uses only the first three; point 3 is there for tests that
    // add a second polygon.
    layer->points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    auto surface = std::make_unique<CLwoSurface>();
    surface->name = "S";
    surface->red = 1;
    surface->diffuse = 0.5f;
    // Without any polygon tags the triangle is still drawn with this surface's colour, as the
    // tests below expect.
    layer->surfaces.push_back(std::move(surface));
    layer->AddPolygon({0, 1, 2});
    return model;
}

// Assumes the build produced at least one frame and that the requested subset exists.
CVBuffer *Buffer(CAnimFrames &frames, int subset = 0)
{
    return frames.GetFrame(0)->GetSubset(subset)->GetVertexBuffer();
}

TEST(LwoBuild, ProjectionsMapKnownPoints)
{
    // Each case gives a projection, an axis, a point and a normal, plus the expected u and v for a
    // block of size 1 on every axis.
    struct Case {
        uint16_t projection, axis;
        CVector3 point, normal;
        float u, v;
    } cases[] = {
        {CLwoBlock::kPlanar, 0, {0, 0.5f, 0.25f}, {}, 0.75f, 0.0f},
        {CLwoBlock::kPlanar, 1, {0.25f, 0, 0.25f}, {}, 0.75f, 0.25f},
        {CLwoBlock::kPlanar, 2, {-0.25f, 0.25f, 9}, {}, 0.25f, 0.25f},
        {CLwoBlock::kFront, 7, {-0.25f, 0.25f, 9}, {}, 0.25f, 0.25f},
        // Heading of (-x, -y) = (0, -1) is pi: u = 1 - 0.5.
        {CLwoBlock::kCylindrical, 2, {0, 1, 0.25f}, {}, 0.5f, 0.25f},
        {CLwoBlock::kCylindrical, 1, {-1, 0.5f, 0}, {}, 0.25f, 0.0f},
        // A pole: pitch pi/2, v = fract(0.5 - 0.5) = 0.
        {CLwoBlock::kSpherical, 1, {0, 2, 0}, {}, 0.0f, 0.0f},
        {CLwoBlock::kSpherical, 1, {0, 0, 1}, {}, 0.0f, 0.5f},
        {CLwoBlock::kCubic, 0, {0.25f, 0.5f, 0.125f}, {0, 0, 3}, 0.75f, 0.0f},
        {CLwoBlock::kCubic, 0, {0.25f, 0.5f, 0.125f}, {-2, 1, 1}, 0.625f, 0.0f},
        {CLwoBlock::kCubic, 0, {0.25f, 0.5f, 0.125f}, {0, -2, 1}, 0.75f, 0.375f},
        {CLwoBlock::kUV, 0, {0.25f, 0.5f, 0.125f}, {}, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        CLwoBlock block;
        block.projection = c.projection;
        block.axis = c.axis;
        // With unit size the expectations read straight off the point. Planar Z sends (-0.25,
        // 0.25) to u = x + 0.5 = 0.25 and v = 0.5 - y = 0.25. Front with axis 7 gives the same as
        // planar Z. Cubic takes the planar axis of the normal's largest component, so normal (-2,
        // 1, 1) uses X: u = z + 0.5 = 0.625.
        block.size = {1, 1, 1};
        const CVector2 uv = ProjectLwoPoint(block, c.point, c.normal);
        EXPECT_NEAR(uv.x, c.u, 1e-5f) << "projection " << c.projection << " axis " << c.axis;
        EXPECT_NEAR(uv.y, c.v, 1e-5f) << "projection " << c.projection << " axis " << c.axis;
    }
}

TEST(LwoBuild, ZeroBlockSizeMapsToTheMiddleInsteadOfInfinity)
{
    // The block keeps its default size, which the test name calls zero; (3, -4) must still come
    // out at the centre.
    CLwoBlock block;
    block.axis = 2;
    const CVector2 uv = ProjectLwoPoint(block, {3, -4, 0}, {});
    EXPECT_EQ(uv.x, 0.5f);
    EXPECT_EQ(uv.y, 0.5f);
}

TEST(LwoBuild, TriangleSurfaceGetsColourCullAndPrimitive)
{
    ScratchWorld scratch;
    auto model = TriangleModel();
    auto frames = BuildLwoMesh(scratch.World(), *model);
    ASSERT_EQ(frames->GetFramesCount(), 1);
    CSubset *subset = frames->GetFrame(0)->GetSubset(0);
    EXPECT_EQ(subset->GetPrimitiveType(), PRIMITIVE_TRIANGLE_LIST);
    EXPECT_EQ(subset->GetDrawMode(), DRAW_SOLID);
    EXPECT_EQ(subset->GetCull(), CULL_CCW);
    CVBuffer *buffer = Buffer(*frames);
    // One triangle gives three vertices, one per corner in polygon order, so vertex 1 is point 1
    // at x = 1.
    ASSERT_EQ(buffer->GetVertexCount(), 3);
    ASSERT_TRUE(buffer->Lock());
    EXPECT_EQ(buffer->GetColor(0), 0x7F0000u); // red 1 x diffuse 0.5, truncated
    EXPECT_EQ(buffer->GetPosition(1).x, 1.0f);
    buffer->Unlock();

    // Rebuilding from the same model after marking the surface double-sided turns culling off.
    model->GetLayer(0)->surfaces[0]->doubleSided = 1;
    EXPECT_EQ(BuildLwoMesh(scratch.World(), *model)->GetFrame(0)->GetSubset(0)->GetCull(), CULL_NONE);
}

TEST(LwoBuild, LineSurfaceDrawsEveryEdge)
{
    ScratchWorld scratch;
    auto model = TriangleModel();
    model->GetLayer(0)->surfaces[0]->lineFlags = 1;
    auto frames = BuildLwoMesh(scratch.World(), *model);
    CSubset *subset = frames->GetFrame(0)->GetSubset(0);
    EXPECT_EQ(subset->GetPrimitiveType(), PRIMITIVE_LINE_LIST);
    EXPECT_EQ(subset->GetDrawMode(), DRAW_WIREFRAME);
    CVBuffer *buffer = Buffer(*frames);
    // Each of the three edges becomes a vertex pair, closing back to point 0: 0-1, 1-2, 2-0.
    ASSERT_EQ(buffer->GetVertexCount(), 6);
    ASSERT_TRUE(buffer->Lock());
    const int expected[6] = {0, 1, 1, 2, 2, 0};
    const auto &points = model->GetLayer(0)->points;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(buffer->GetPosition(i).x, points[size_t(expected[i])].x) << i;
        EXPECT_EQ(buffer->GetPosition(i).y, points[size_t(expected[i])].y) << i;
    }
    buffer->Unlock();
}

TEST(LwoBuild, TagNamingNoSurfaceLeavesThePolygonUndrawn)
{
    ScratchWorld scratch;
    auto model = TriangleModel();
    CLwoLayer *layer = model->GetLayer(0);
    layer->AddPolygon({1, 3, 2});
    layer->tags = {CString("S"), CString("Missing")};
    layer->polygonTagType = CLwoLayer::kTagTypeSurface;
    // Pairs are (polygon, tag). Pair (0, 1) names "Missing", which matches no surface, so polygon
    // 0 gets -1. Pair (1, 0) puts polygon 1 on "S". Pair (7, 0) names no polygon and (0, 9) names
    // no tag; neither stops the build, and polygon 0 stays at -1.
    layer->polygonTags = {{0, 1}, {1, 0}, {7, 0}, {0, 9}};
    auto frames = BuildLwoMesh(scratch.World(), *model);
    EXPECT_EQ(layer->polygons[0].surface, -1);
    EXPECT_EQ(layer->polygons[1].surface, 0);
    CVBuffer *buffer = Buffer(*frames);
    // Only polygon 1 is drawn, so there are three vertices.
    ASSERT_EQ(buffer->GetVertexCount(), 3);
    ASSERT_TRUE(buffer->Lock());
    EXPECT_EQ(buffer->GetPosition(1).y, 1.0f); // point 3 of the second polygon
    buffer->Unlock();
}

// Polygons of more than three points are cut into triangles that cover them exactly (a concave one
// without spilling outside); fewer than three points draw nothing. No box interrupts the user.
TEST(LwoBuild, LargerPolygonsAreCutIntoTriangles)
{
    struct Case {
        const char *name;
        std::vector<CVector3> points;
        float area;  // of the polygon, in the z = 0 plane
        bool notched; // an L whose notch is x > 1, y > 1
    } cases[] = {
        {"quad", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 2.0f, false},
        {"hexagon", {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 1, 0}}, 4.0f, false},
        {"concave", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 3.0f, true},
        // A fan from this L's first point would cover the notch.
        {"concave, fan spills", {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}}, 3.0f, true},
    };
    for (const Case &c : cases) {
        ScratchWorld scratch;
        auto model = TriangleModel();
        CLwoLayer *layer = model->GetLayer(0);
        // The model's points are replaced and its polygons cleared, so only the two polygons added
        // below exist.
        layer->points.assign(c.points.begin(), c.points.end());
        layer->polygons.clear();
        layer->polygonVertices.clear();
        std::vector<uint32_t> all;
        for (uint32_t i = 0; i < c.points.size(); ++i)
            all.push_back(i);
        layer->AddPolygon(all);
        layer->AddPolygon({0, 1}); // a line on a triangle surface: nothing to fill
        // Collects any message the build raises for the user; the test requires none.
        MessageCapture capture;
        auto frames = BuildLwoMesh(scratch.World(), *model);
        EXPECT_TRUE(capture.messages.empty()) << c.name;
        ASSERT_EQ(frames->GetFrame(0)->GetSubsetsCount(), 1) << c.name;
        CVBuffer *buffer = Buffer(*frames);
        // A polygon of n points gives n - 2 triangles; the hexagon gives 4 triangles and 12
        // vertices.
        const int triangles = int(c.points.size()) - 2;
        ASSERT_EQ(buffer->GetVertexCount(), 3 * triangles) << c.name;
        ASSERT_TRUE(buffer->Lock());
        float area = 0;
        for (int t = 0; t < triangles; ++t) {
            const CVector3 a = buffer->GetPosition(3 * t), b = buffer->GetPosition(3 * t + 1),
                           d = buffer->GetPosition(3 * t + 2);
            // Half the z of the cross product is the signed area in the z = 0 plane. Every case
            // lists its points counter-clockwise, so each triangle must come out positive.
            // Positive areas summing to the polygon's area means the triangles tile it without
            // overlap.
            const float z = (b - a).Cross(d - a).z / 2;
            EXPECT_GT(z, 0.0f) << c.name << " triangle " << t << " turns against its polygon";
            area += z;
            const CVector3 centre = (a + b + d) / 3.0f;
            // A centroid with x > 1 and y > 1 lies in the notch, outside the L.
            EXPECT_FALSE(c.notched && centre.x > 1 && centre.y > 1) << c.name << " triangle " << t;
        }
        buffer->Unlock();
        EXPECT_NEAR(area, c.area, 1e-5f) << c.name;
    }
}

TEST(LwoBuild, ModelWithoutLayersGivesNoFrame)
{
    ScratchWorld scratch;
    CLwoObject empty(CString("none.lwo"));
    // With no layer there is nothing to build, so no frame is made.
    EXPECT_EQ(BuildLwoMesh(scratch.World(), empty)->GetFramesCount(), 0);
}

TEST(LwoBuild, UvMapEntriesAreTakenByTheirPoint)
{
    ScratchWorld scratch;
    auto model = TriangleModel();
    CLwoLayer *layer = model->GetLayer(0);
    // A two-dimensional map named "UV"; the block finds it through uvMapName.
    auto map = std::make_unique<CLwoVMap>(0x54585556u, uint16_t(2), CString("UV"));
    // Listed out of order and without point 0.
    map->AddEntry(2, {0.5f, 0.5f});
    map->AddEntry(1, {0.25f, 0.75f});
    layer->vmaps.push_back(std::move(map));
    auto block = std::make_unique<CLwoBlock>();
    block->type = CLwoBlock::kImageMap;
    block->channel = 0x434F4C52u; // COLR
    block->uvMapName = "UV";
    block->projection = CLwoBlock::kUV;
    layer->surfaces[0]->blocks.push_back(std::move(block));
    auto frames = BuildLwoMesh(scratch.World(), *model);
    CVBuffer *buffer = Buffer(*frames);
    ASSERT_TRUE(buffer->Lock());
    // Point 0 has no entry and gets (0, 0).
    EXPECT_EQ(buffer->GetTexCoord(0).x, 0.0f);
    EXPECT_EQ(buffer->GetTexCoord(0).y, 0.0f);
    EXPECT_EQ(buffer->GetTexCoord(1).x, 0.25f);
    // v is negated: the entry (0.25, 0.75) becomes (0.25, -0.75).
    EXPECT_EQ(buffer->GetTexCoord(1).y, -0.75f);
    EXPECT_EQ(buffer->GetTexCoord(2).x, 0.5f);
    EXPECT_EQ(buffer->GetTexCoord(2).y, -0.5f);
    buffer->Unlock();
}

TEST(LwoBuild, ColourEnvelopeAnimatesTheMaterial)
{
    ScratchWorld scratch;
    auto model = TriangleModel();
    CLwoLayer *layer = model->GetLayer(0);
    // Matches the envelope by its index field, set to 4 below, not by its place in the list.
    layer->surfaces[0]->colorEnvelope = 4;
    auto envelope = std::make_unique<CLwoEnvelope>();
    envelope->index = 4;
    for (float t : {0.0f, 1.0f}) {
        auto key = std::make_unique<CLwoKey>();
        key->time = t;
        // The value goes from 0 at time 0 to 0.25 at time 1, so red must change between the two
        // times.
        key->value = t * 0.25f;
        key->spanType = 3; // linear
        envelope->keys.push_back(std::move(key));
    }
    layer->envelopes.push_back(std::move(envelope));
    auto frames = BuildLwoMesh(scratch.World(), *model);
    CMaterial *material = frames->GetFrame(0)->GetSubset(0)->GetMaterial();
    ASSERT_TRUE(material);
    material->SetAnimationTime(0);
    const float atStart = material->GetAnimatedRed();
    material->SetAnimationTime(1);
    EXPECT_NE(material->GetAnimatedRed(), atStart);
    EXPECT_EQ(material->GetAnimatedGreen(), 0.0f); // no envelope 5: constant 0
}


// Builds an image-map block; fileName matters only for LWOB models, where the block names its
// image itself.
std::unique_ptr<CLwoBlock> ImageBlock(uint32_t channel, int32_t imageIndex, const char *fileName = "")
{
    auto block = std::make_unique<CLwoBlock>();
    block->type = CLwoBlock::kImageMap;
    block->channel = channel;
    block->imageIndex = imageIndex;
    block->imageFileName = fileName;
    return block;
}

bool EndsWith(const std::string &text, const std::string &tail)
{
    // The size check comes first so the start offset passed to compare cannot wrap around.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(LwoBuild, ImageBlocksTextureTheirChannels)
{
    ScratchWorld scratch;
    auto model = TriangleModel();
    CLwoLayer *layer = model->GetLayer(0);
    // Four clips, which image indices 1 to 4 refer to.
    for (const char *name : {"images/wood.iff", "maps\\skin.tga", "(none)", ""}) {
        auto clip = std::make_unique<CLwoClip>();
        clip->fileName = name;
        layer->clips.push_back(std::move(clip));
    }
    auto &blocks = layer->surfaces[0]->blocks;
    blocks.push_back(ImageBlock(LwoId("COLR"), 1));   // clip positions count from image index 1
    blocks.push_back(ImageBlock(LwoId("BUMP"), 2));
    blocks.push_back(ImageBlock(LwoId("LUMI"), 3));   // "(none)": no texture
    blocks.push_back(ImageBlock(LwoId("TRNL"), 4));   // empty name: no texture
    blocks.push_back(ImageBlock(LwoId("SPEC"), 9));   // no such clip
    // Index 0 names no clip, since clip positions start at 1.
    blocks.push_back(ImageBlock(LwoId("REFL"), 0));
    blocks.push_back(ImageBlock(LwoId("XXXX"), 2));   // unknown channel: ignored
    auto procedural = ImageBlock(LwoId("DIFF"), 2);
    procedural->type = CLwoBlock::kProcedural;         // only image maps give textures
    blocks.push_back(std::move(procedural));

    auto frames = BuildLwoMesh(scratch.World(), *model);
    CMaterial *material = frames->GetFrame(0)->GetSubset(0)->GetMaterial();
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->GetColorTexture());
    // The name is uppercased and an .iff extension becomes .JPG, while the .tga below keeps its
    // extension.
    EXPECT_TRUE(EndsWith(material->GetColorTexture()->GetName().Str(), "WOOD.JPG"))
        << material->GetColorTexture()->GetName().Str();
    ASSERT_TRUE(material->GetBumpTexture());
    EXPECT_TRUE(EndsWith(material->GetBumpTexture()->GetName().Str(), "SKIN.TGA"));
    // Each rejected block leaves its channel without a texture, as does the procedural DIFF block;
    // transparency had no block at all.
    EXPECT_FALSE(material->GetLuminosityTexture());
    EXPECT_FALSE(material->GetTranslucencyTexture());
    EXPECT_FALSE(material->GetSpecularTexture());
    EXPECT_FALSE(material->GetReflectionTexture());
    EXPECT_FALSE(material->GetDiffuseTexture());
    EXPECT_FALSE(material->GetTransparencyTexture());

    // LWOB blocks name their image themselves; clips are not consulted.
    model->SetFormat(CLwoObject::kLWOB);
    blocks.clear();
    blocks.push_back(ImageBlock(LwoId("TRAN"), 1, "Images\\Glass.IFF"));
    // Reuses the same model with only the format and blocks changed.
    frames = BuildLwoMesh(scratch.World(), *model);
    material = frames->GetFrame(0)->GetSubset(0)->GetMaterial();
    ASSERT_TRUE(material->GetTransparencyTexture());
    EXPECT_TRUE(EndsWith(material->GetTransparencyTexture()->GetName().Str(), "GLASS.JPG"));
    EXPECT_FALSE(material->GetColorTexture());
}

TEST(LwoBuild, LineSurfaceProjectsTheColourBlockOntoItsEdges)
{
    ScratchWorld scratch;
    auto model = TriangleModel();
    CLwoLayer *layer = model->GetLayer(0);
    CLwoSurface &surface = *layer->surfaces[0];
    surface.lineFlags = 1;
    auto block = ImageBlock(LwoId("COLR"), 0);
    block->projection = CLwoBlock::kPlanar;
    block->axis = 2;
    block->size = {1, 1, 1};
    surface.blocks.push_back(std::move(block));
    layer->AddPolygon({1, 3}); // two points: no face to project on

    auto frames = BuildLwoMesh(scratch.World(), *model);
    CVBuffer *buffer = Buffer(*frames);
    // Ten vertices: six for the triangle's three edges and four for the two-point polygon. That
    // polygon's vertices 6 and 7 run from point 1 to point 3.
    ASSERT_EQ(buffer->GetVertexCount(), 10);
    ASSERT_TRUE(buffer->Lock());
    // Triangle edge (p1, p2): planar Z maps (1, 0) to (1.5, 0.5) and (0, 1) to (0.5, -0.5).
    EXPECT_EQ(buffer->GetTexCoord(2), CVector2(1.5f, 0.5f));
    EXPECT_EQ(buffer->GetTexCoord(3), CVector2(0.5f, -0.5f));
    // With no face to project on, the line's coordinates stay (0, 0).
    EXPECT_EQ(buffer->GetTexCoord(6), CVector2(0, 0));
    EXPECT_EQ(buffer->GetTexCoord(7), CVector2(0, 0));
    EXPECT_EQ(buffer->GetPosition(7), CVector3(1, 1, 0));
    buffer->Unlock();
}

TEST(LwoBuild, EnvelopesKeepTheirBehavioursAndSixParameters)
{
    CLwoEnvelope source;
    source.preBehaviour = 3;
    source.postBehaviour = 9; // not a behaviour: the default stays
    // The first key carries seven parameters, the second two.
    for (size_t count : {size_t(7), size_t(2)}) {
        auto key = std::make_unique<CLwoKey>();
        key->time = float(count);
        key->value = 0.5f;
        key->spanType = 2;
        for (size_t i = 0; i < count; ++i)
            key->parameters.push_back(float(i + 1));
        source.keys.push_back(std::move(key));
    }
    const auto envelope = ConvertLwoEnvelope(source);
    EXPECT_EQ(envelope->GetPreBehaviour(), 3);
    EXPECT_EQ(envelope->GetPostBehaviour(), BEHAVIOUR_CONSTANT);
    // Both keys survive.
    ASSERT_EQ(envelope->GetKeysCount(), 2);
    const int first = envelope->GetKeyTime(0) == 2.0f ? 1 : 0; // keys may be kept in time order
    EXPECT_EQ(envelope->GetKeySpanType(first), 2);
    EXPECT_EQ(envelope->GetKeyValue(first), 0.5f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(envelope->GetKeyParameter(first, i), float(i + 1)) << i;
        // The seven-parameter key is cut to its first six, and the two-parameter key is padded
        // with zeros.
        EXPECT_EQ(envelope->GetKeyParameter(1 - first, i), i < 2 ? float(i + 1) : 0.0f) << i;
    }
}

} // namespace
