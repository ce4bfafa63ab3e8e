// Sprite files of any bytes: read what is there, then step, measure and draw the sprite on a
// recording device. An entry must never point at a frame the sprite does not have.
#include "fuzz_world.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritefile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
