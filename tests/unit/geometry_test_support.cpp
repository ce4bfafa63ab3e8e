/*
 * Sets up two geometry fixtures and a mesh builder. RecordingWorldTest builds a world over the
 * recording device and empties the call log, so checks see only what the test does. GLWorldTest
 * builds the world on an OpenGL window, so a test can draw between BeginView and EndView and
 * inspect the pixels read back. Both tear down by destroying the world before stopping the display
 * system. ColouredSquare builds a one-colour, two-triangle mesh frame for either fixture.
 */
#include "geometry_test_support.h"

#include "foundation/qim_matrix.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_subset.h"
#include "geometry/qim_vbuffer.h"
#include "frame/qim_graphics_card.h"

void RecordingWorldTest::SetUp()
{
    window = MakeTestWindow(800, 600);
    ASSERT_TRUE(window);
    // The display system is started before C3DDevice is made, and the returned log belongs to that
    // system.
    calls = &StartRecordingDisplay();
    world = std::make_unique<CGeometryWorld>(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600);
    ASSERT_TRUE(world->GetDevice()->IsCreated());
    // Creation calls are dropped, so call checks in a test see only the test's own calls.
    calls->Clear();
}

void RecordingWorldTest::TearDown()
{
    // The world releases its texture manager and then its device while the display system started
    // in SetUp still runs.
    world.reset();
    StopDirect3D();
}

void GLWorldTest::SetUp()
{
    window = MakeTestWindow(800, 600, true);
    ASSERT_TRUE(window) << "no OpenGL window";
    // Here the display starts on the window itself instead of on a recording system, so no call
    // log is kept.
    ASSERT_TRUE(StartDirect3D(window.get())) << "no OpenGL context";
    world = std::make_unique<CGeometryWorld>(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600);
    device = world->GetDevice();
    ASSERT_TRUE(device->IsCreated());
}

void GLWorldTest::TearDown()
{
    world.reset();
    StopDirect3D();
}

void GLWorldTest::BeginView(const CVector3 &eye, const CVector3 &at)
{
    using namespace qim::platform;
    // Opaque black with depth 1.0, the far end of the range, so any drawn square passes the Less
    // test.
    ASSERT_TRUE(device->Clear(0xFF000000, 1.0f));
    ASSERT_TRUE(device->BeginScene());
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZFunc, uint32_t(CompareFunc::Less));
    // With lighting off the vertex colours reach the pixels unchanged, so read-back pixels can be
    // compared with the square's colour.
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetTransform(TransformState::View, CMatrix::LookAtLH(eye, at, {0, 1, 0}));
    // The field of view is pi/4 with the 800 x 600 aspect; near 0.1 and far 100 bracket the
    // default eye at z = -5.
    device->SetTransform(TransformState::Projection,
                         CMatrix::PerspectiveFovLH(3.1415927f / 4, 800.0f / 600.0f, 0.1f, 100.0f));
    device->SetTransform(TransformState::World, CMatrix());
}

qim::platform::CImage GLWorldTest::EndView()
{
    device->EndScene();
    qim::platform::CImage frame;
    // EXPECT rather than ASSERT because the function returns a value; on failure the caller gets
    // whatever `frame` holds.
    EXPECT_EQ(device->GetDevice()->ReadBackBuffer(frame), qim::platform::Result::Ok);
    return frame;
}

std::unique_ptr<CMeshFrame> ColouredSquare(CWorldBase *world, float x0, float y0, float x1, float y1, float z,
                                           uint32_t colour)
{
    auto frame = std::make_unique<CMeshFrame>(world);
    auto subset = std::make_unique<CSubset>(world, 0);
    std::unique_ptr<CVBuffer> vertices = MakeVertexBuffer(world, true, VERTEX_COLOR, 6);
    vertices->Lock();
    // Triangles (x0,y0)-(x0,y1)-(x1,y1) and (x0,y0)-(x1,y1)-(x1,y0); with x0 < x1 and y0 < y1,
    // both run clockwise when seen from negative z.
    const CVector3 p[6] = {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x1, y0, z}};
    for (int i = 0; i < 6; ++i) {
        vertices->SetPosition(i, p[i]);
        vertices->SetColor(i, colour);
    }
    vertices->Unlock();
    // The subset takes the buffer by unique_ptr, and the frame then takes the subset.
    subset->SetVertexBufferOwned(std::move(vertices));
    subset->SetPrimitiveType(PRIMITIVE_TRIANGLE_LIST);
    frame->AddSubset(std::move(subset));
    return frame;
}
