/*
 * Tests the recording display device that the world uses in tests. The fixture gives a world whose
 * device logs each call as text in calls, exposes its stored state through Device() and lists
 * accepted draws through Draws(). The tests check four things: transforms, lights and material are
 * kept and can be read back; draws are checked against the bound vertex and index buffers; draw
 * statistics count only accepted draws until reset; and an argument the device front refuses is
 * still logged, while a failure scripted with FailNext takes precedence, once.
 */
#include "foundation/qim_matrix.h"
#include "geometry_test_support.h"

#include <functional>
#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

using RecordingDevice3DTest = RecordingWorldTest;

} // namespace

TEST_F(RecordingDevice3DTest, PipelineStateIsKeptAndLogged)
{
    C3DDevice *device = world->GetDevice();
    ASSERT_TRUE(device->SetTransform(TransformState::World, CMatrix::Translation(1, 2, 3)));
    // The matrix is logged row by row, and the translation sits in the fourth row, which is why
    // m[3][2] reads back as 3.
    EXPECT_EQ(calls->Calls().back(), "SetTransform(World, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 1 2 3 1])");
    Matrix back;
    ASSERT_TRUE(device->GetTransform(TransformState::World, back));
    EXPECT_EQ(back.m[3][2], 3.0f);
    // A transform that was never set reads back with no translation.
    EXPECT_EQ(Device().GetTransformValue(TransformState::View).m[3][0], 0.0f);

    Light light;
    light.type = LightType::Point;
    light.position = {0, 0, 10};
    ASSERT_TRUE(device->SetLight(2, light));
    ASSERT_TRUE(device->LightEnable(2, true));
    EXPECT_EQ(Device().GetLightValue(2).position.z, 10.0f);
    EXPECT_TRUE(Device().IsLightEnabled(2));
    EXPECT_FALSE(Device().IsLightEnabled(1));
    EXPECT_EQ(calls->Calls().back(), "LightEnable(2, 1)");
    // kMaxLights is one past the last light index (the log below shows it as 8), so the call is
    // refused.
    EXPECT_FALSE(device->SetLight(kMaxLights, light));

    Material material;
    material.diffuse = {0.5f, 0.5f, 0.5f, 1};
    material.power = 4;
    ASSERT_TRUE(device->SetMaterial(material));
    EXPECT_EQ(Device().GetMaterialValue().power, 4.0f);
}

TEST_F(RecordingDevice3DTest, DrawsFromBuffersAreChecked)
{
    CDisplayDevice *device = world->GetDevice()->GetDevice();
    std::unique_ptr<CDeviceVertexBuffer> vertices;
    // Three vertices of 16 bytes each (12 for position plus 4 for colour), matching the stride
    // passed to SetStreamSource. Six 16-bit indices take 12 bytes.
    ASSERT_EQ(device->CreateVertexBuffer(3 * 16, kUsageWriteOnly, fvf::kXyz | fvf::kDiffuse, Pool::Managed, vertices),
              Result::Ok);
    std::unique_ptr<CDeviceIndexBuffer> indices;
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, kUsageWriteOnly, IndexFormat::Index16, Pool::Managed, indices),
              Result::Ok);
    void *data = nullptr;
    // Locking with offset 0 and size 0 locks the whole buffer. A second lock is refused until
    // Unlock is called.
    ASSERT_EQ(indices->Lock(0, 0, data, 0), Result::Ok);
    const uint16_t values[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, values, sizeof values);
    EXPECT_EQ(indices->Lock(0, 0, data, 0), Result::InvalidCall) << "locked twice";
    indices->Unlock();
    device->SetFVF(fvf::kXyz | fvf::kDiffuse);
    device->SetStreamSource(0, vertices.get(), 0, 16);
    device->SetIndices(indices.get());

    // With three vertices, one triangle from vertex 0 fits, but one starting at vertex 1 would
    // need vertices 1 to 3.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 1, 1), Result::InvalidCall) << "past the end";
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1), Result::Ok);
    // Two indexed triangles read indices 0 to 5, and index 3 is out of range when only three
    // vertices are declared.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 2), Result::InvalidCall)
        << "index 3 names a fourth vertex";
    // Start index 4 with one triangle needs indices 4 to 6, but only 0 to 5 exist.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 4, 1), Result::InvalidCall)
        << "past the indices";
    // Destroying the buffer that is bound makes the next draw fail instead of reading freed
    // memory.
    vertices.reset();
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall)
        << "the bound buffer is gone";
    // Only the two draws that returned Ok were recorded.
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(RecordingDevice3DTest, DrawStatisticsCountCallsAndTrianglesUntilReset)
{
    CRecordingDevice &device = Device();
    // Six points cover every case: a list of 2 triangles needs 6, a strip of 4 needs 6, a fan of 3
    // needs 5, 3 lines need 6 and 6 points need 6.
    const float points[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    ASSERT_EQ(device.SetFVF(fvf::kXyz), Result::Ok);
    // Statistics start from zero here, whatever earlier calls on the device did.
    device.ResetDrawStats();
    struct Case {
        PrimitiveType type;
        uint32_t primitives;
        uint64_t triangles;
    } cases[] = {
        {PrimitiveType::TriangleList, 2, 2},
        {PrimitiveType::TriangleStrip, 4, 4},
        {PrimitiveType::TriangleFan, 3, 3},
        {PrimitiveType::LineList, 3, 0},
        {PrimitiveType::PointList, 6, 0},
    };
    uint64_t triangles = 0, drawCalls = 0;
    for (const Case &c : cases) {
        ASSERT_EQ(device.DrawPrimitiveUP(c.type, c.primitives, points, sizeof points[0]), Result::Ok);
        // Only triangle primitive types add triangles. Line and point draws count as draw calls
        // with 0 triangles.
        triangles += c.triangles;
        ++drawCalls;
        EXPECT_EQ(device.GetDrawStats().drawCalls, drawCalls);
        EXPECT_EQ(device.GetDrawStats().triangles, triangles);
    }
    // A refused draw is not counted.
    EXPECT_NE(device.DrawPrimitiveUP(PrimitiveType::TriangleList, 0, points, sizeof points[0]), Result::Ok);
    EXPECT_EQ(device.GetDrawStats().drawCalls, drawCalls);
    device.ResetDrawStats();
    EXPECT_EQ(device.GetDrawStats().drawCalls, 0u);
    EXPECT_EQ(device.GetDrawStats().triangles, 0u);
}

// The device front checks arguments once for every backend; the recorder still sees each call as
// made, and a scripted failure ends it before the check.
TEST_F(RecordingDevice3DTest, RefusedCallsAreRecordedAndScriptedFailuresComeFirst)
{
    CRecordingDevice &device = Device();
    const float point[3] = {0, 0, 0};
    std::unique_ptr<CDeviceTexture> texture;
    struct Case {
        const char *name;
        std::function<Result()> call;
        const char *recorded;
    } cases[] = {
        {"SetLight", [&] { return device.SetLight(kMaxLights, Light()); }, "SetLight(8, type 3"},
        {"LightEnable", [&] { return device.LightEnable(kMaxLights, true); }, "LightEnable(8, 1)"},
        {"SetTexture", [&] { return device.SetTexture(kMaxTextureStages, nullptr); }, "SetTexture(8, null)"},
        {"SetStreamSource", [&] { return device.SetStreamSource(1, nullptr, 0, 12); }, "SetStreamSource(1, null"},
        {"SetVertexShaderConstantF", [&] { return device.SetVertexShaderConstantF(kMaxShaderConstants, point, 1); },
         "SetVertexShaderConstantF(256, 1)"},
        {"DrawPrimitiveUP", [&] { return device.DrawPrimitiveUP(PrimitiveType::PointList, 0, point, 12); },
         "DrawPrimitiveUP(PointList, 0, 12)"},
        {"DrawPrimitive", [&] { return device.DrawPrimitive(PrimitiveType::PointList, 0, 0); },
         "DrawPrimitive(PointList, 0, 0)"},
        {"CreateTexture",
         [&] { return device.CreateTexture(0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture); },
         "CreateTexture(0, 4, 1, 0, A8R8G8B8)"},
    };
    // Each round checks three things. The refused call is logged exactly once, with a logged text
    // that starts with the expected prefix (rfind at position 0). A scripted DeviceLost is
    // returned instead of the refusal. The script is used up after one call.
    for (const Case &c : cases) {
        calls->Clear();
        EXPECT_EQ(c.call(), Result::InvalidCall) << c.name;
        ASSERT_EQ(calls->Calls().size(), 1u) << c.name;
        EXPECT_EQ(calls->Calls()[0].rfind(c.recorded, 0), 0u) << calls->Calls()[0];
        calls->FailNext(c.name, Result::DeviceLost);
        EXPECT_EQ(c.call(), Result::DeviceLost) << c.name;
        EXPECT_EQ(c.call(), Result::InvalidCall) << c.name << ": the scripted failure is used once";
    }
    // None of the refused draws was counted.
    EXPECT_EQ(device.GetDrawStats().drawCalls, 0u);
    // A render state out of range is named by its number and never takes a scripted result.
    calls->Clear();
    calls->FailNext("SetRenderState", Result::DeviceLost);
    // The out-of-range render state is logged by its number and refused without using the pending
    // script. That script therefore still waits and is consumed by the next valid SetRenderState.
    EXPECT_EQ(device.SetRenderState(RenderState::Count, 1), Result::InvalidCall);
    EXPECT_EQ(calls->Calls(), std::vector<std::string>{"SetRenderState(24, 1)"});
    EXPECT_EQ(device.SetRenderState(RenderState::Lighting, 0), Result::DeviceLost);
}
