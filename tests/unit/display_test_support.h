#pragma once
// Helpers for tests of the window, the display device and textures: SDL without a screen, a world
// stand-in over a device, and small picture files.

#include "frame/qim_3ddevice.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "platform/gpu/recording/qim_recording_device.h"
#include "platform/image/qim_image.h"
#include "platform/window/qim_window_sdl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Makes SDL run without a display server unless the environment chose a driver.
void UseOffscreenVideo();

// A plain (non-OpenGL) window of the given size for tests that draw through the recording device.
std::unique_ptr<qim::platform::CNativeWindow> MakeTestWindow(int width, int height, bool openGL = false);

// A world stand-in: a device on a window, and a texture manager.
class CTestWorld : public CWorldBase {
public:
    CTestWorld(std::unique_ptr<C3DDevice> device, int width, int height, bool alwaysNew = false, bool owns = true)
        : device_(std::move(device)), manager_(std::make_unique<CTexturesManager>(alwaysNew, owns)), width_(width),
          height_(height)
    {
    }
    ~CTestWorld() override
    {
        manager_.reset();
        device_.reset();
    }
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return manager_.get(); }
    int GetWindowWidth() const override { return width_; }
    int GetWindowHeight() const override { return height_; }
    void DropManager() { manager_.reset(); }

private:
    std::unique_ptr<C3DDevice> device_;
    std::unique_ptr<CTexturesManager> manager_;
    int width_;
    int height_;
};

// Starts the display system on a recording system; returns the recorder's call log.
qim::platform::CCallLog &StartRecordingDisplay(
    std::vector<qim::platform::RecordingAdapter> adapters = {qim::platform::DefaultRecordingAdapter()});

// Picture files written by the tests.
// Surfaces the recording display created so far, and how often each was released.
std::map<std::string, int> SurfaceReleases(const qim::platform::CCallLog &calls);

void WriteBmp(const std::string &path, const qim::platform::CImage &image);
void WriteJpeg(const std::string &path, const qim::platform::CImage &image);
