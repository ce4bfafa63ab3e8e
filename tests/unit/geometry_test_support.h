#pragma once
// Helpers for tests of buffers, meshes and frame sets: a world over the recording device with a
// frame time and a texture manager, and readers of recorded vertices.

#include "display_test_support.h"
#include "foundation/qim_vector.h"
#include "platform/gpu/recording/qim_recording_device.h"
#include "platform/image/qim_image.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

class CMeshFrame;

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

// A world on an OpenGL device of an 800 x 600 test window, for pixel tests.
class GLWorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Clears to black, begins the frame with depth on and lighting off, and looks from `eye` at `at`
    // through a 45 degree lens.
    void BeginView(const CVector3 &eye = {0, 0, -5}, const CVector3 &at = {0, 0, 0});
    // Ends the frame and reads it back.
    qim::platform::CImage EndView();

    std::unique_ptr<qim::platform::CNativeWindow> window;
    std::unique_ptr<CGeometryWorld> world;
    C3DDevice *device = nullptr;
};

// A square of one colour from (x0, y0) to (x1, y1) at depth z, clockwise seen from a camera at -z.
std::unique_ptr<CMeshFrame> ColouredSquare(CWorldBase *world, float x0, float y0, float x1, float y1, float z,
                                           uint32_t colour);

// Channels of a read-back pixel.
inline uint32_t Red(uint32_t argb) { return (argb >> 16) & 0xFF; }
inline uint32_t Green(uint32_t argb) { return (argb >> 8) & 0xFF; }
inline uint32_t Blue(uint32_t argb) { return argb & 0xFF; }

// Position i of the vertices of a recorded draw.
inline CVector3 DrawnPosition(const qim::platform::RecordedDraw &draw, size_t i)
{
    CVector3 p;
    std::memcpy(&p, draw.vertices.data() + i * draw.stride, 12);
    return p;
}
