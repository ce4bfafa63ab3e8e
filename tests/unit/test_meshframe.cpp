/*
 * Tests CSubset, CMaterial, CMeshFrame and CMeshEvent against the recording device: the calls a
 * draw makes and their order, the defaults, how draw, shade and cull choices map to device values,
 * the extra passes for solid-wireframe and overlay, cloning, and the binary records from
 * WriteRecord and ReadRecord. TwoTriangles builds the common frame of one six-vertex buffer that
 * every subset shares, and Bytes reads a whole temporary file back so that records can be compared
 * byte for byte or edited before reading.
 */
#include "foundation/qim_log.h"
#include "frame/qim_texture.h"
#include "geometry/qim_binary_stream.h"
#include "geometry/qim_meshevent.h"
#include "geometry/qim_meshframe.h"
#include "geometry_test_support.h"
#include "test_support.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

using MeshFrameTest = RecordingWorldTest;

// A frame with `subsets` subsets over one shared triangle-list buffer of six vertices.
std::unique_ptr<CMeshFrame> TwoTriangles(CWorldBase *world, int subsets)
{
    auto frame = std::make_unique<CMeshFrame>(world);
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world, false, VERTEX_COLOR, 6);
    vertices->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    // Positions can be written only between Lock and Unlock.
    vertices->Lock();
    const CVector3 p[6] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 6; ++i)
        vertices->SetPosition(i, p[i]);
    vertices->Unlock();
    frame->AddVertexBuffer(std::move(vertices));
    for (int s = 0; s < subsets; ++s) {
        auto subset = std::make_unique<CSubset>(world);
        // Each subset holds both a pointer to the frame's buffer and its index 0; records keep the
        // index.
        subset->SetVertexBuffer(frame->GetVertexBuffer(0));
        subset->SetVertexBufferIndex(0);
        subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
        frame->AddSubset(std::move(subset));
    }
    return frame;
}

std::string Bytes(std::FILE *file)
{
    // The size comes from the current position, so call this right after writing, while the file
    // is at its end.
    std::string bytes(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    return bytes;
}

} // namespace

TEST_F(MeshFrameTest, NewSubsetDrawsSolidFlatCounterClockwiseWithDepthWrites)
{
    CSubset subset(world.get());
    EXPECT_EQ(subset.GetDrawMode(), DRAW_SOLID);
    EXPECT_EQ(subset.GetFillMode(), uint32_t(FillMode::Solid));
    EXPECT_EQ(subset.GetShading(), SHADING_FLAT);
    EXPECT_EQ(subset.GetShadeMode(), uint32_t(ShadeMode::Flat));
    EXPECT_EQ(subset.GetCull(), CULL_CCW);
    EXPECT_EQ(subset.GetCullMode(), uint32_t(CullMode::CounterClockwise));
    // The default primitive is a line list, so triangle subsets must set it themselves.
    EXPECT_EQ(subset.GetPrimitiveType(), PRIMITIVE_LINE_LIST);
    EXPECT_EQ(subset.GetZWrite(), 1);
    EXPECT_EQ(subset.GetDepthBias(), 14);
    // The constructor's second argument replaces the default bias of 14.
    EXPECT_EQ(CSubset(world.get(), 0).GetDepthBias(), 0);
    EXPECT_EQ(subset.GetTextureFilter(), uint32_t(TextureFilter::Linear));
    EXPECT_EQ(subset.GetVertexBufferIndex(), -1);
    ASSERT_NE(subset.GetMaterial(), nullptr);
    const Material &m = subset.GetMaterial()->GetD3DMaterial();
    EXPECT_EQ(m.diffuse.r, 1.0f);
    EXPECT_EQ(m.emissive.r, 0.0f);
    EXPECT_EQ(m.emissive.a, 1.0f);
    EXPECT_FLOAT_EQ(m.power, 1.2f);
}

TEST_F(MeshFrameTest, ChoicesMapToDeviceValues)
{
    CSubset subset(world.get());
    const struct {
        uint8_t choice;
        uint32_t shade, cull;
    } cases[] = {{0, 1, 2}, {1, 3, 3}, {2, 2, 1}};
    for (const auto &c : cases) {
        subset.SetShading(c.choice);
        subset.SetCull(c.choice);
        EXPECT_EQ(subset.GetShadeMode(), c.shade) << int(c.choice);
        EXPECT_EQ(subset.GetCullMode(), c.cull) << int(c.choice);
    }
    const struct {
        uint8_t mode, stored;
        uint32_t fill;
    } modes[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 3}, {4, 4, 3}, {9, 2, 3}};
    for (const auto &m : modes) {
        subset.SetDrawMode(m.mode);
        EXPECT_EQ(subset.GetDrawMode(), m.stored) << int(m.mode);
        EXPECT_EQ(subset.GetFillMode(), m.fill) << int(m.mode);
    }
}

TEST_F(MeshFrameTest, WireframeTurnsTexturesOffAndSolidBackOn)
{
    CSubset subset(world.get());
    CMaterial *material = subset.GetMaterial();
    // Wireframe clears both texture switches on the material, and solid sets them again.
    subset.SetDrawMode(DRAW_WIREFRAME);
    EXPECT_EQ(material->IsColorTextureOn(), 0);
    EXPECT_EQ(material->IsDiffuseTextureOn(), 0);
    subset.SetDrawMode(DRAW_SOLID);
    EXPECT_EQ(material->IsColorTextureOn(), 1);
    EXPECT_EQ(material->IsDiffuseTextureOn(), 1);
}

TEST_F(MeshFrameTest, SubsetDrawSetsItsStatesThenDraws)
{
    std::unique_ptr<CMeshFrame> frame = TwoTriangles(world.get(), 1);
    CSubset *subset = frame->GetSubset(0);
    subset->SetShading(SHADING_GOURAUD);
    subset->SetDepthBias(0);
    calls->Clear();
    subset->Draw();
    std::vector<std::string> expected;
    // Every draw begins with linear min and mag filtering on all eight samplers.
    for (int s = 0; s < 8; ++s) {
        expected.push_back("SetSamplerState(" + std::to_string(s) + ", MinFilter, 2)");
        expected.push_back("SetSamplerState(" + std::to_string(s) + ", MagFilter, 2)");
    }
    // Then the render states in this fixed order, with the bias of 0 set above, and stage 0
    // cleared since no texture is set.
    expected.insert(expected.end(), {"SetRenderState(ShadeMode, 2)", "SetRenderState(CullMode, 3)",
                                     "SetRenderState(ZWriteEnable, 1)", "SetRenderState(DepthBias, 0)",
                                     "SetRenderState(FillMode, 3)", "SetTexture(0, null)"});
    const auto &all = calls->Calls();
    ASSERT_GE(all.size(), expected.size() + 4);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(all[i], expected[i]) << i;
    // Right after the fixed prefix comes the material, white in diffuse and ambient.
    EXPECT_EQ(all[expected.size()].rfind("SetMaterial(diffuse 1 1 1 1, ambient 1 1 1 1", 0), 0u);
    // Six list vertices make 2 triangles from vertex 0.
    EXPECT_EQ(all.back(), "DrawPrimitive(TriangleList, 0, 2)");
}

TEST_F(MeshFrameTest, SolidThenWireframeDrawsTwiceWithoutTexturesOrBias)
{
    std::unique_ptr<CMeshFrame> frame = TwoTriangles(world.get(), 1);
    CSubset *subset = frame->GetSubset(0);
    CTexture texture(world.get(), 8, 8);
    subset->GetMaterial()->SetColorTexture(&texture);
    subset->SetDrawMode(DRAW_SOLID_WIREFRAME);
    calls->Clear();
    subset->Draw();
    // The solid pass keeps the texture and the wireframe pass drops it.
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].fillMode, uint32_t(FillMode::Solid));
    EXPECT_NE(Draws()[0].textureId, 0u);
    EXPECT_EQ(Draws()[1].fillMode, uint32_t(FillMode::Wireframe));
    EXPECT_EQ(Draws()[1].textureId, 0u);
    // The wireframe pass runs last and leaves DepthBias at 0 on the device.
    EXPECT_EQ(Device().GetRenderStateValue(RenderState::DepthBias), 0u);
    // The material's switches are back as the subset keeps them.
    EXPECT_EQ(subset->GetMaterial()->IsColorTextureOn(), 1);
}

TEST_F(MeshFrameTest, OverlayDrawsEverySubsetAgainAsWireframe)
{
    std::unique_ptr<CMeshFrame> frame = TwoTriangles(world.get(), 2);
    // Overlay draws each subset solid (3) and then wireframe (2) before moving on, giving 3, 2, 3,
    // 2.
    frame->SetOverlay(1);
    frame->Draw();
    ASSERT_EQ(Draws().size(), 4u);
    const uint32_t fills[4] = {3, 2, 3, 2};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Draws()[i].fillMode, fills[i]) << i;
    // Settings come back after the overlay pass.
    EXPECT_EQ(frame->GetDrawMode(0), DRAW_SOLID);
    // The default bias of 14 is back after the overlay pass.
    EXPECT_EQ(frame->GetDepthBias(1), 14);
}

TEST_F(MeshFrameTest, MaterialPutsColourAndLightMapOnStagesZeroAndOne)
{
    CTexture colour(world.get(), 8, 8), lightMap(world.get(), 8, 8);
    CMaterial material(world.get());
    material.SetColorTexture(&colour);
    material.SetDiffuseTexture(&lightMap);
    calls->Clear();
    material.Apply();
    const auto &all = calls->Calls();
    // Stage 0 takes the colour texture, stage 1 the light map with coordinate set 1 and its own
    // colour and alpha operations, stage 2 is cleared, and the material comes last.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0].rfind("SetTexture(0, tex#", 0), 0u);
    EXPECT_EQ(all[1], "SetTextureStageState(0, TexCoordIndex, 0)");
    EXPECT_EQ(all[2].rfind("SetTexture(1, tex#", 0), 0u);
    // Stages 0 and 1 must hold different textures.
    EXPECT_NE(all[0], "SetTexture(0, " + all[2].substr(14));
    EXPECT_EQ(all[3], "SetTextureStageState(1, TexCoordIndex, 1)");
    EXPECT_EQ(all[4], "SetTextureStageState(1, ColorArg1, 2)");
    EXPECT_EQ(all[5], "SetTextureStageState(1, ColorArg2, 1)");
    EXPECT_EQ(all[6], "SetTextureStageState(1, ColorOp, 4)");
    EXPECT_EQ(all[7], "SetTextureStageState(1, AlphaOp, 1)");
    EXPECT_EQ(all[8], "SetTexture(2, null)");
    EXPECT_EQ(all[9].rfind("SetMaterial(", 0), 0u);

    // Without the colour texture the light map takes stage 0.
    material.SetColorTexture(nullptr);
    calls->Clear();
    material.Apply();
    // The light map keeps coordinate set 1 on stage 0, and stage 1 is cleared at index 6 instead
    // of stage 2 at 8.
    EXPECT_EQ(calls->Calls()[1], "SetTextureStageState(0, TexCoordIndex, 1)");
    EXPECT_EQ(calls->Calls()[6], "SetTexture(1, null)");
}

TEST_F(MeshFrameTest, SubsetWithoutBuffersDrawsNothing)
{
    CSubset subset(world.get());
    calls->Clear();
    subset.Draw();
    // With no buffer, neither the material nor a draw reaches the device.
    EXPECT_TRUE(calls->CallsStartingWith("Draw").empty());
    EXPECT_TRUE(calls->CallsStartingWith("SetMaterial").empty());
}

TEST_F(MeshFrameTest, CentreIsARunningMidpoint)
{
    CMeshFrame frame(world.get());
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world.get(), false, VERTEX_COLOR, 3);
    vertices->Lock();
    vertices->SetPosition(0, {0, 0, 0});
    vertices->SetPosition(1, {2, 0, 0});
    vertices->SetPosition(2, {4, 0, 0});
    vertices->Unlock();
    frame.AddVertexBuffer(std::move(vertices));
    // The centre starts at the first point and each later point is averaged in: (0 + 2) / 2 = 1,
    // then (1 + 4) / 2 = 2.5, not the mean 2.
    frame.ComputeCentre();
    EXPECT_EQ(frame.GetCentre(), CVector3(2.5f, 0, 0));
}

TEST_F(MeshFrameTest, PolygonListsHoldTheTrianglesOfEachSubset)
{
    std::unique_ptr<CMeshFrame> frame = TwoTriangles(world.get(), 2);
    // Subset 1 now draws lines, so its polygon list must be empty.
    frame->SetPrimitiveType(1, PRIMITIVE_LINE_LIST);
    frame->BuildPolygonLists();
    ASSERT_EQ(frame->GetPolygonListsCount(), 2);
    ASSERT_EQ(frame->GetPolygonList(0)->GetCount(), 2);
    // Polygon 1 of subset 0 is vertices 3 to 5, whose third corner is (1, 1, 1).
    EXPECT_EQ(frame->GetPolygonList(0)->GetPolygon(1)->GetPosition(2), CVector3(1, 1, 1));
    EXPECT_EQ(frame->GetPolygonList(1)->GetCount(), 0) << "lines hold no polygons";
}

TEST_F(MeshFrameTest, CloneLinksSubsetsToTheCopiedBuffers)
{
    std::unique_ptr<CMeshFrame> frame = TwoTriangles(world.get(), 2);
    frame->SetName("walk");
    std::unique_ptr<CMeshFrame> copy = frame->Clone();
    // The name is upper-cased, on the copy as well.
    EXPECT_EQ(copy->GetName(), "WALK");
    ASSERT_EQ(copy->GetVertexBuffersCount(), 1);
    CVBuffer *copied = copy->GetVertexBuffer(0);
    // The clone gets its own buffer; its subsets point into it but leave ownership to the frame,
    // so editing the copy leaves the original alone.
    EXPECT_NE(copied, frame->GetVertexBuffer(0));
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(copy->GetSubset(s)->GetVertexBuffer(), copied);
        EXPECT_FALSE(copy->GetSubset(s)->OwnsVertexBuffer());
    }
    copied->Lock();
    copied->SetPosition(0, {9, 9, 9});
    copied->Unlock();
    EXPECT_EQ(frame->GetSubset(0)->GetVertexPosition(0), CVector3(0, 0, 0));
    EXPECT_EQ(copy->GetSubset(0)->GetVertexPosition(0), CVector3(9, 9, 9));
}

TEST_F(MeshFrameTest, RecordRoundTripLinksSubsetsByIndex)
{
    std::unique_ptr<CMeshFrame> frame = TwoTriangles(world.get(), 1);
    // A second buffer drawn through an owned index buffer.
    std::unique_ptr<CVBuffer> quad = MakeVertexBuffer(world.get(), true, VERTEX_COLOR_TEX1, 4);
    frame->AddVertexBuffer(std::move(quad));
    auto indexed = std::make_unique<CSubset>(world.get());
    std::unique_ptr<CIBuffer> indices = MakeIndexBuffer(world.get(), false, 6);
    // The index buffer points at frame buffer 1 and belongs to the subset, which holds no vertex
    // buffer pointer of its own.
    indices->SetVertexBuffer(frame->GetVertexBuffer(1));
    indexed->SetIndexBuffer(std::move(indices));
    indexed->SetVertexBufferIndex(1);
    indexed->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    indexed->SetDrawMode(DRAW_SOLID_POINTS);
    indexed->SetCull(CULL_NONE);
    indexed->SetShading(SHADING_PHONG);
    indexed->SetZWriteOff();
    // Every setting here differs from the default, so each one must survive the record.
    indexed->SetSpareByte(7);
    indexed->GetMaterial()->SetDiffuse(0.5f, 0.25f, 0.125f);
    indexed->GetMaterial()->SetGlossiness(0.9f);
    indexed->GetMaterial()->SetSurfaceIndex(12);
    frame->AddSubset(std::move(indexed));

    std::FILE *file = std::tmpfile();
    CBinaryWriter out(file);
    ASSERT_TRUE(frame->WriteRecord(out));
    const std::string bytes = Bytes(file);
    // Bytes left the file at its end, so rewind again before reading.
    std::rewind(file);
    CBinaryReader in(file);
    std::unique_ptr<CMeshFrame> read = CMeshFrame::ReadRecord(world.get(), in);
    std::fclose(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetVertexBuffersCount(), 2);
    ASSERT_EQ(read->GetSubsetsCount(), 2);
    EXPECT_EQ(read->GetSubset(0)->GetVertexBuffer(), read->GetVertexBuffer(0));
    CSubset *second = read->GetSubset(1);
    ASSERT_NE(second->GetIndexBuffer(), nullptr);
    EXPECT_TRUE(second->OwnsIndexBuffer());
    EXPECT_EQ(second->GetIndexBuffer()->GetVertexBuffer(), read->GetVertexBuffer(1));
    // The indexed subset reaches its vertices only through the index buffer.
    EXPECT_EQ(second->GetVertexBuffer(), nullptr);
    EXPECT_EQ(second->GetDrawMode(), DRAW_SOLID_POINTS);
    EXPECT_EQ(second->GetCull(), CULL_NONE);
    EXPECT_EQ(second->GetShading(), SHADING_PHONG);
    EXPECT_EQ(second->GetZWrite(), 0);
    EXPECT_EQ(second->GetSpareByte(), 7);
    EXPECT_EQ(second->GetMaterial()->GetD3DMaterial().diffuse.g, 0.25f);
    EXPECT_EQ(second->GetMaterial()->GetGlossiness(), 0.9f);
    EXPECT_EQ(second->GetMaterial()->GetSurfaceIndex(), 12);
    EXPECT_EQ(read->GetVertexBuffer(1)->GetVertexType(), VERTEX_COLOR_TEX1);
    // Written again, byte for byte the same.
    std::FILE *again = std::tmpfile();
    CBinaryWriter out2(again);
    ASSERT_TRUE(read->WriteRecord(out2));
    // Writing the read frame again must give the same bytes, so no field is lost or reset to its
    // default on reading.
    EXPECT_EQ(Bytes(again), bytes);
    std::fclose(again);
}

TEST_F(MeshFrameTest, MaterialRecordIsOneHundredAndFiveBytes)
{
    CMaterial material(world.get());
    std::FILE *file = std::tmpfile();
    CBinaryWriter out(file);
    material.WriteRecord(out);
    const std::string bytes = Bytes(file);
    std::fclose(file);
    // Fixed offsets: the power float at 64, an int32 of -1 at 76, a zero byte at 84, and floats at
    // 97 and 101 ending the 105 bytes.
    ASSERT_EQ(bytes.size(), kMaterialRecordSize);
    float f;
    int32_t i;
    std::memcpy(&f, bytes.data() + 64, 4);
    EXPECT_FLOAT_EQ(f, 1.2f); // power
    std::memcpy(&i, bytes.data() + 76, 4);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(bytes[84], 0);
    std::memcpy(&f, bytes.data() + 97, 4);
    EXPECT_EQ(f, 1.0f); // diffuse value
    std::memcpy(&f, bytes.data() + 101, 4);
    EXPECT_FLOAT_EQ(f, 0.4f);
}

TEST_F(MeshFrameTest, SubsetNamingABufferThatIsNotThereKeepsNone)
{
    std::unique_ptr<CMeshFrame> frame = TwoTriangles(world.get(), 1);
    std::FILE *file = std::tmpfile();
    CBinaryWriter out(file);
    ASSERT_TRUE(frame->WriteRecord(out));
    std::string bytes = Bytes(file);
    std::fclose(file);
    // Point the subset at buffer 5 of a frame of one.
    const size_t indexAt = 4 + 18 + 6 * 16 + 4 + 5;
    int32_t written;
    std::memcpy(&written, bytes.data() + indexAt, 4);
    // The original index there must be 0, so a wrong offset fails here instead of editing some
    // other field.
    ASSERT_EQ(written, 0);
    const int32_t five = 5;
    std::memcpy(bytes.data() + indexAt, &five, 4);
    std::FILE *edited = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), edited);
    std::rewind(edited);
    CBinaryReader in(edited);
    std::unique_ptr<CMeshFrame> read = CMeshFrame::ReadRecord(world.get(), in);
    std::fclose(edited);
    ASSERT_TRUE(read);
    // An index beyond the frame's buffers leaves the subset without one, and drawing it then makes
    // no draw call.
    EXPECT_EQ(read->GetSubset(0)->GetVertexBuffer(), nullptr);
    calls->Clear();
    read->Draw();
    EXPECT_TRUE(calls->CallsStartingWith("Draw").empty());
}

TEST_F(MeshFrameTest, EventDumpAndRecord)
{
    CMeshFrame a(world.get()), b(world.get());
    CMeshEvent event("run");
    // Each frame is stored with an index, 3 and 1 here, which the dump and the record show.
    event.AddFrame(&a, 3);
    event.AddFrame(&b, 1);
    EXPECT_EQ(event.GetFramesCount(), 2);
    event.SelectFrame(1);
    EXPECT_EQ(event.GetCurrentFrame(), &b);
    TempDir dir;
    {
        CLog log(dir.Path("event.log").c_str());
        event.Dump(&log);
    }
    // The dump writes the name upper-cased, then the count, then each frame's index.
    EXPECT_EQ(ReadFile(dir.Path("event.log")),
              "Name = RUN\nFrames no = 2\nFrames order:\nFrame 0 uses index: 3\nFrame 1 uses index: 1\n");

    std::FILE *file = std::tmpfile();
    CBinaryWriter out(file);
    event.WriteRecord(out);
    const std::string bytes = Bytes(file);
    // The record is an int32 name length of 3, the name bytes with no terminator, an int32 count
    // of 2, then each index as an int32: 4 + 3 + 4 + 8 = 19 bytes.
    EXPECT_EQ(bytes, std::string("\3\0\0\0RUN\2\0\0\0\3\0\0\0\1\0\0\0", 19));
    std::rewind(file);
    CBinaryReader in(file);
    std::unique_ptr<CMeshEvent> read = CMeshEvent::ReadRecord(in);
    std::fclose(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "RUN");
    EXPECT_EQ(read->GetFrameIndexCount(), 2);
    EXPECT_EQ(read->GetFrameIndex(0), 3);
    // Reading restores only the indices; the frame pointers stay empty until the frame set links
    // them.
    EXPECT_EQ(read->GetFramesCount(), 0) << "linking is the frame set's";
}
