/*
 * Tests how C3DDevice creates, drives and recovers the graphics device over the recording display,
 * where each device call appears as text in the call log. Adapters are changed before
 * StartRecordingDisplay to offer chosen modes, depth formats and capabilities. FailNext and Script
 * make chosen calls return errors. The log file and captured messages are compared to show what
 * each failure path reports. Each test builds its device after starting the display, and the
 * device goes out of scope before TearDown stops the display.
 */
#include "display_test_support.h"
#include "foundation/qim_log.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_surface_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

class DeviceTest : public ::testing::Test {
protected:
    // A plain window, since every test here runs through the recording device.
    void SetUp() override { window = MakeTestWindow(800, 600); ASSERT_TRUE(window); }
    void TearDown() override { StopDirect3D(); }

    std::string LogText() { return ReadFile(dir.Path("device.log")); }

    TempDir dir;
    std::unique_ptr<CNativeWindow> window;
};

} // namespace

TEST_F(DeviceTest, WindowedDeviceUsesTheWindowSizeAndTheDesktopFormat)
{
    CCallLog &calls = StartRecordingDisplay();
    {
        // The log is scoped with the device, so the destruction line is written before the file is
        // read at the end.
        CLog log(dir.Path("device.log").c_str());
        C3DDevice device(window.get(), &log);
        ASSERT_TRUE(device.IsCreated());
        const PresentParams &p = device.GetPresentParams();
        EXPECT_TRUE(p.windowed);
        EXPECT_EQ(p.backBufferWidth, 800u);
        EXPECT_EQ(p.backBufferHeight, 600u);
        // In windowed mode the back buffer keeps Format::Unknown, while GetDisplayMode reports the
        // desktop format.
        EXPECT_EQ(p.backBufferFormat, Format::Unknown);
        EXPECT_EQ(p.swapEffect, SwapEffect::Discard);
        EXPECT_EQ(p.refreshRate, 0u);
        EXPECT_EQ(p.backBufferCount, 1u);
        EXPECT_EQ(p.deviceWindow, window.get());
        EXPECT_TRUE(p.enableAutoDepthStencil);
        EXPECT_EQ(p.autoDepthStencilFormat, Format::D24S8);
        EXPECT_EQ(device.GetDisplayMode().format, Format::X8R8G8B8);
        // The last CreateDevice entry shows the present parameters as they were passed, including
        // "mixed" vertex processing for the default adapter.
        EXPECT_EQ(calls.CallsStartingWith("CreateDevice").back(),
                  "CreateDevice(0, 1, mixed, 800x600 Unknown windowed, depth D24S8, refresh 0, swap 1)");
    }
    EXPECT_EQ(LogText(), "Direct 3D Device creation - successfull.\nDirect 3D Device destroyed.\n");
}

TEST_F(DeviceTest, FullScreenDeviceTakesTheModeAndCopies)
{
    RecordingAdapter adapter = DefaultRecordingAdapter();
    // The only mode is 800 x 600 at 16 bits, so full screen takes R5G6B5 and its 75 Hz refresh.
    adapter.modes = {{800, 600, 75, Format::R5G6B5}};
    StartRecordingDisplay({adapter});
    C3DDevice device(window.get(), 800, 600, 16, nullptr);
    ASSERT_TRUE(device.IsCreated());
    const PresentParams &p = device.GetPresentParams();
    EXPECT_FALSE(p.windowed);
    EXPECT_EQ(p.backBufferFormat, Format::R5G6B5);
    EXPECT_EQ(p.refreshRate, 75u);
    EXPECT_EQ(p.swapEffect, SwapEffect::Copy);
}

TEST_F(DeviceTest, FullScreenWithoutTheModeFailsSilently)
{
    RecordingAdapter adapter = DefaultRecordingAdapter();
    // Neither mode fits: one has the size but 32 bits, the other 16 bits at another size, so no
    // device is requested.
    adapter.modes = {{800, 600, 60, Format::X8R8G8B8}, {640, 480, 60, Format::R5G6B5}};
    CCallLog &calls = StartRecordingDisplay({adapter});
    MessageCapture messages;
    {
        CLog log(dir.Path("device.log").c_str());
        C3DDevice device(window.get(), 800, 600, 16, &log);
        EXPECT_FALSE(device.IsCreated());
        EXPECT_TRUE(calls.CallsStartingWith("CreateDevice").empty());
        // Logging is turned off before destruction, so the empty file shows that the failed
        // creation wrote nothing.
        log.SetEnabled(false);
    }
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(LogText(), "");
}

TEST_F(DeviceTest, CreationFailuresShowMessagesAndLogTheReason)
{
    // Each named failure shows one message and logs its name and description; DriverInternalError
    // shows nothing and logs only the failure header.
    const struct {
        Result result;
        const char *message;
        const char *log;
    } cases[] = {
        {Result::OutOfVideoMemory,
         "Can not create D3D device [D3DERR_OUTOFVIDEOMEMORY]\nDirect3D does not have enough display memory to perform "
         "the operation.",
         "D3DERR_OUTOFVIDEOMEMORY\nDirect3D does not have enough display memory to perform the operation.\n"},
        {Result::NotAvailable,
         "Can not create D3D device [D3DERR_NOTAVAILABLE]\nThis device does not support the queried technique.",
         "D3DERR_NOTAVAILABLE\nThis device does not support the queried technique.\n"},
        {Result::InvalidCall,
         "Can not create D3D device [D3DERR_INVALIDCALL]\nThe method call is invalid.\nFor example, a method's "
         "parameter may have an invalid value.",
         "D3DERR_INVALIDCALL\nThe method call is invalid.\nFor example, a method's parameter may have an invalid "
         "value.\n"},
        {Result::DriverInternalError, nullptr, ""},
    };
    for (const auto &c : cases) {
        // A fresh directory and display for each case keep logs and scripted failures from
        // carrying into the next case.
        TempDir scratch;
        CCallLog &calls = StartRecordingDisplay();
        calls.FailNext("CreateDevice", c.result);
        MessageCapture messages;
        {
            CLog log(scratch.Path("d.log").c_str());
            C3DDevice device(window.get(), &log);
            EXPECT_FALSE(device.IsCreated());
            // Disabled before destruction, so the file holds only the creation lines compared
            // below.
            log.SetEnabled(false);
        }
        if (c.message) {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0], c.message);
        } else {
            EXPECT_TRUE(messages.messages.empty());
        }
        EXPECT_EQ(ReadFile(scratch.Path("d.log")),
                  std::string("Direct 3D Device creation - FAILED!\nError is:\n") + c.log);
    }
}

TEST_F(DeviceTest, CapabilityQueryFailureIsLogged)
{
    CCallLog &calls = StartRecordingDisplay();
    // A failed capability query also leaves the device uncreated and logs a line of its own.
    calls.FailNext("GetDeviceCaps", Result::InvalidCall);
    CLog log(dir.Path("device.log").c_str());
    {
        C3DDevice device(window.get(), &log);
        EXPECT_FALSE(device.IsCreated());
        log.SetEnabled(false);
    }
    EXPECT_EQ(LogText(), "Direct 3D Device GetDeviceCaps() - FAILED!\n");
}

TEST_F(DeviceTest, DepthBufferAndVertexProcessingFollowTheAdapter)
{
    // With D24X8 offered it is chosen over D16. Without the hardware capability, processing
    // becomes software. With no depth formats, the automatic depth buffer is off and its format is
    // not checked.
    const struct {
        std::vector<Format> depths;
        bool hwTnl;
        bool depth;
        Format format;
        const char *processing;
    } cases[] = {
        {{Format::D16, Format::D24X8}, true, true, Format::D24X8, "mixed"},
        {{Format::D16}, false, true, Format::D16, "software"},
        {{}, true, false, Format::Unknown, "mixed"},
    };
    for (const auto &c : cases) {
        RecordingAdapter adapter = DefaultRecordingAdapter();
        adapter.depthFormats = c.depths;
        if (!c.hwTnl)
            adapter.halCaps.devCaps = 0;
        CCallLog &calls = StartRecordingDisplay({adapter});
        C3DDevice device(window.get(), nullptr);
        ASSERT_TRUE(device.IsCreated());
        EXPECT_EQ(device.GetPresentParams().enableAutoDepthStencil, c.depth);
        if (c.depth) {
            EXPECT_EQ(device.GetPresentParams().autoDepthStencilFormat, c.format);
        }
        // Only a substring is checked, since the rest of the entry follows the adapter defaults.
        EXPECT_NE(calls.CallsStartingWith("CreateDevice").back().find(c.processing), std::string::npos);
    }
}

TEST_F(DeviceTest, FramePrimitivesReachTheDevice)
{
    CCallLog &calls = StartRecordingDisplay();
    C3DDevice device(window.get(), nullptr);
    // Creation calls are cleared, so the expected list starts at the first Clear.
    calls.Clear();
    EXPECT_TRUE(device.ClearColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(device.ClearDepth());
    EXPECT_TRUE(device.Clear(0x00FFFFFF, 1.0f));
    EXPECT_TRUE(device.BeginScene());
    EXPECT_TRUE(device.SetRenderState(RenderState::ZFunc, uint32_t(CompareFunc::Less)));
    EXPECT_TRUE(device.EndScene());
    EXPECT_EQ(device.Present(), Result::Ok);
    // ClearColor(0x10, 0x20, 0x30) is recorded as 0xFF102030 with full alpha, and ClearDepth
    // passes colour 0.
    const std::vector<std::string> expected = {
        "Clear(1, 0xFF102030, 1, 0)", "Clear(2, 0x00000000, 1, 0)", "Clear(3, 0x00FFFFFF, 1, 0)", "BeginScene",
        "SetRenderState(ZFunc, 2)",   "EndScene",                   "Present",
    };
    EXPECT_EQ(calls.Calls(), expected);
    // A failed BeginScene makes the wrapper return false.
    calls.FailNext("BeginScene", Result::InvalidCall);
    EXPECT_FALSE(device.BeginScene());
}

TEST_F(DeviceTest, LostDeviceWaitsUntilItCanBeResetAndRetriesAFailedReset)
{
    CCallLog &calls = StartRecordingDisplay();
    C3DDevice device(window.get(), nullptr);
    int waits = 0;
    // A wait returning true means keep waiting; the counter shows how often the device paused.
    device.SetLostDeviceWait([&] {
        ++waits;
        return true;
    });
    calls.Clear();
    // Results are consumed in order. Three losses each cause a wait. Not-reset starts a reset,
    // which fails as lost and causes a fourth wait. The next not-reset leads to a second reset.
    calls.Script("TestCooperativeLevel",
                 {Result::DeviceLost, Result::DeviceLost, Result::DeviceLost, Result::DeviceNotReset,
                  Result::DeviceNotReset});
    // Only the first Reset is scripted to fail; the second succeeds, so HandleLostDevice returns
    // Ok.
    calls.Script("Reset", {Result::DeviceLost});
    EXPECT_EQ(device.HandleLostDevice(), Result::Ok);
    // Three waits while lost, one more after the failed reset.
    EXPECT_EQ(waits, 4);
    const std::vector<std::string> expected = {
        "TestCooperativeLevel", "TestCooperativeLevel", "TestCooperativeLevel", "TestCooperativeLevel",
        "Reset(800x600 Unknown windowed)", "TestCooperativeLevel", "Reset(800x600 Unknown windowed)",
    };
    EXPECT_EQ(calls.Calls(), expected);
}

TEST_F(DeviceTest, LostDeviceCases)
{
    const struct {
        std::vector<Result> cooperative;
        int waits;
        Result result;
        size_t resets;
    } cases[] = {
        // Ready for its reset at once: reset without waiting.
        {{Result::DeviceNotReset}, 0, Result::Ok, 1},
        // Not lost at all: left alone.
        {{Result::Ok}, 0, Result::Ok, 0},
        // Something other than a loss ends the handling instead of waiting for ever.
        {{Result::DeviceLost, Result::DriverInternalError}, 1, Result::DriverInternalError, 0},
    };
    for (const auto &c : cases) {
        CCallLog &calls = StartRecordingDisplay();
        C3DDevice device(window.get(), nullptr);
        int waits = 0;
        // The comma expression counts the wait and still returns true.
        device.SetLostDeviceWait([&] { return ++waits, true; });
        calls.Script("TestCooperativeLevel", c.cooperative);
        EXPECT_EQ(device.HandleLostDevice(), c.result);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(calls.CallsStartingWith("Reset(").size(), c.resets);
    }
}

TEST_F(DeviceTest, QuitDuringTheLostWaitEndsIt)
{
    CCallLog &calls = StartRecordingDisplay();
    C3DDevice device(window.get(), nullptr);
    // A wait returning false ends the handling at once with DeviceLost and no reset.
    device.SetLostDeviceWait([] { return false; });
    calls.Script("TestCooperativeLevel", {Result::DeviceLost});
    EXPECT_EQ(device.HandleLostDevice(), Result::DeviceLost);
    EXPECT_TRUE(calls.CallsStartingWith("Reset(").empty());
}

TEST_F(DeviceTest, ReactivationResetUnbindsAndLogsFailures)
{
    // A failed Reset logs only its description, without a header; Ok adds nothing after the
    // creation line.
    const struct {
        Result result;
        const char *log;
    } cases[] = {
        {Result::Ok, ""},
        {Result::OutOfMemory, "Direct3D could not allocate sufficient memory to complete the call.\n"},
        {Result::OutOfVideoMemory, "Direct3D does not have enough display memory to perform the operation.\n"},
        {Result::DriverInternalError, "Internal driver error.\nApplications should generally shut down when receiving "
                                      "this error.\nFor more information, see Driver Internal Errors.\n"},
        {Result::DeviceLost, "The device has been lost but cannot be reset at this time.\nTherefore, rendering is not "
                             "possible.\n"},
        {Result::InvalidCall, "The method call is invalid.\nFor example, a method's parameter may have an invalid "
                              "value.\n"},
    };
    for (const auto &c : cases) {
        TempDir scratch;
        CCallLog &calls = StartRecordingDisplay();
        {
            CLog log(scratch.Path("r.log").c_str());
            // Both devices share one display, but only `logged` writes to the log and is reset.
            C3DDevice device(window.get(), nullptr);
            C3DDevice logged(window.get(), &log);
            log.SetEnabled(true);
            calls.Clear();
            calls.FailNext("Reset", c.result);
            EXPECT_EQ(logged.Reset(), c.result == Result::Ok);
            log.SetEnabled(false);
        }
        std::vector<std::string> expected;
        // Before Reset the device unbinds all eight texture stages and the vertex stream, whatever
        // the result of Reset turns out to be.
        for (int stage = 0; stage < 8; ++stage)
            expected.push_back("SetTexture(" + std::to_string(stage) + ", null)");
        expected.push_back("SetStreamSource(0, null, 0, 0)");
        expected.push_back("Reset(800x600 Unknown windowed)");
        // Only the first ten calls are compared; anything recorded after Reset is not checked.
        EXPECT_EQ(std::vector<std::string>(calls.Calls().begin(), calls.Calls().begin() + 10), expected);
        const std::string text = ReadFile(scratch.Path("r.log"));
        EXPECT_EQ(text, std::string("Direct 3D Device creation - successfull.\n") + c.log);
    }
}
