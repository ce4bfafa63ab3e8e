#include "geometry_test_support.h"

#include "frame/qim_graphics_card.h"

void RecordingWorldTest::SetUp()
{
    window = MakeTestWindow(800, 600);
    ASSERT_TRUE(window);
    calls = &StartRecordingDisplay();
    world = std::make_unique<CGeometryWorld>(std::make_unique<C3DDevice>(window.get(), nullptr), 800, 600);
    ASSERT_TRUE(world->GetDevice()->IsCreated());
    calls->Clear();
}

void RecordingWorldTest::TearDown()
{
    world.reset();
    StopDirect3D();
}
