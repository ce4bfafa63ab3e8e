// Sprite files of any bytes: read what is there, then step, measure and draw the sprite on a
// recording device. An entry must never point at a frame the sprite does not have.
#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"
#include "platform/qim_recording_device.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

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
    // Every input starts with no textures and no recorded calls, so a long run does not grow.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzWorld world;
    world.Fresh();
    std::FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file)
        return 0;
    {
        CSprite sprite(&world);
        ReadSpriteFile(sprite, file);
        std::fclose(file);
        for (int e = 0; e < sprite.GetEventsCount(); ++e)
            for (int k = 0; k < sprite.GetEvent(e)->GetEntriesCount(); ++k) {
                const CSpriteEvent::Entry &entry = sprite.GetEvent(e)->GetEntry(k);
                const bool known = entry.frameIndex >= 0 && entry.frameIndex < sprite.GetFramesCount();
                if (entry.frame != (known ? sprite.GetFrame(entry.frameIndex) : nullptr))
                    std::abort();
            }
        if (sprite.HasEvents())
            sprite.GetCurrentEvent()->Start();
        for (int i = 0; i < 4; ++i) {
            sprite.Update();
            sprite.GetRect();
            sprite.Render();
        }
    }
    return 0;
}
