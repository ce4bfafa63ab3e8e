#pragma once
// Helpers for tests of buffers, meshes and frame sets: a world over the recording device with a
// frame time and a texture manager, and readers of recorded vertices.

#include "display_test_support.h"
#include "foundation/qim_vector.h"
#include "platform/qim_recording_device.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

// A test world whose frame time the test sets.
class CGeometryWorld : public CTestWorld {
public:
    CGeometryWorld(std::unique_ptr<C3DDevice> device, int width, int height)
        : CTestWorld(std::move(device), width, height)
    {
    }
    float GetFrameDelta() const override { return dt; }
    float dt = 0.0f;
};

// A world on the recording device, its call log cleared after creation.
class RecordingWorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    qim::platform::CRecordingDevice &Device() { return *calls->lastDevice; }
    const std::vector<qim::platform::RecordedDraw> &Draws() { return Device().Draws(); }

    std::unique_ptr<qim::platform::CNativeWindow> window;
    qim::platform::CCallLog *calls = nullptr;
    std::unique_ptr<CGeometryWorld> world;
};

// Position i of the vertices of a recorded draw.
inline CVector3 DrawnPosition(const qim::platform::RecordedDraw &draw, size_t i)
{
    CVector3 p;
    std::memcpy(&p, draw.vertices.data() + i * draw.stride, 12);
    return p;
}
