#pragma once
// A world on the recording device for harnesses that make textures: every input starts with no
// textures and no recorded calls, so a long run does not grow.
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "platform/gpu/recording/qim_recording_device.h"

#include <memory>

class FuzzWorld : public CWorldBase {
public:
    FuzzWorld()
    {
        auto system = std::make_unique<qim::platform::CRecordingSystem>();
        log_ = &system->Log();
        StartDirect3D(std::move(system));
        device_ = std::make_unique<C3DDevice>(nullptr, nullptr);
    }
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return textures_.get(); }
    int GetWindowWidth() const override { return 800; }
    int GetWindowHeight() const override { return 600; }
    float GetFrameDelta() const override { return 0.3f; }
    void Fresh()
    {
        textures_ = std::make_unique<CTexturesManager>(true, true);
        log_->Clear();
    }

private:
    std::unique_ptr<C3DDevice> device_;
    std::unique_ptr<CTexturesManager> textures_ = std::make_unique<CTexturesManager>(true, true);
    qim::platform::CCallLog *log_;
};
