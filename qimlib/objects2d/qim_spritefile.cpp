#include "objects2d/qim_spritefile.h"

#include "foundation/qim_file.h"
#include "frame/qim_texture.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_sprite.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_byte_reader.h"

#include <memory>
#include <vector>

namespace {

using qim::platform::ReadLE;
using qim::platform::WriteLE;

// Whether `count` records of at least `least` bytes each can still be in the file.
bool Fits(std::FILE *file, int32_t count, long long least)
{
    const long long left = qim::platform::BytesLeft(file);
    return left < 0 || count <= 0 || count <= left / least;
}

// The smallest records: a name (its length) and a count; a layer's place and a texture of one pixel.
constexpr long long kMinNamedRecord = 8;
constexpr long long kMinLayer = 20;
constexpr long long kMinEntry = 4;

// A texture record whose pixels read back as they are now.
bool WriteTextureRecord(std::FILE *file, CTexture *texture)
{
    const uint32_t width = texture ? texture->GetWidth() : 0;
    const uint32_t height = texture ? texture->GetHeight() : 0;
    if (!WriteLE(file, int32_t(width)) || !WriteLE(file, int32_t(height)))
        return false;
    const bool locked = texture && texture->Lock();
    std::vector<uint8_t> row(size_t(width) * 4);
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Without the pixels the record still has its full size: transparent ones.
            const uint32_t pixel = locked ? reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(
                                                texture->GetBits()) + size_t(y) * size_t(texture->GetPitch()))[x]
                                          : 0u;
            const uint32_t stored = pixel + 0x01000000u;
            row[size_t(x) * 4] = uint8_t(stored);
            row[size_t(x) * 4 + 1] = uint8_t(stored >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(stored >> 16);
            row[size_t(x) * 4 + 3] = uint8_t(stored >> 24);
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    if (locked)
        texture->Unlock();
    return ok;
}

} // namespace

bool ReadSpriteFile(CSprite &sprite, std::FILE *file)
{
    CWorldBase *world = sprite.GetWorld();
    int32_t frames = 0;
    if (!file || !ReadLE(file, frames))
        return false;
    // Counts are refused when the records they announce cannot be in the rest of the file, and
    // otherwise trusted only as far as the records are really there.
    if (!Fits(file, frames, kMinNamedRecord))
        return false;
    for (int32_t i = 0; i < frames; ++i) {
        CString name;
        int32_t layers = 0;
        if (!ReadFileString(file, name) || !ReadLE(file, layers) || !Fits(file, layers, kMinLayer))
            return false;
        auto *frame = new CSpriteFrame(name);
        bool complete = true;
        for (int32_t l = 0; l < layers && complete; ++l) {
            int32_t x = 0, y = 0;
            std::unique_ptr<CTexture> texture;
            complete = ReadLE(file, x) && ReadLE(file, y) && (texture.reset(ReadTexture(world, file)), texture);
            // Each read makes a new texture: the frame owns it, so it goes when the sprite does.
            if (complete)
                frame->AddLayer(std::move(texture), x, y);
        }
        sprite.AddFrame(frame);
        if (!complete)
            return false;
    }

    int32_t events = 0;
    if (!ReadLE(file, events) || !Fits(file, events, kMinNamedRecord))
        return false;
    for (int32_t e = 0; e < events; ++e) {
        CString name;
        int32_t entries = 0;
        if (!ReadFileString(file, name) || !ReadLE(file, entries) || !Fits(file, entries, kMinEntry))
            return false;
        auto *event = new CSpriteEvent(name, world);
        bool complete = true;
        for (int32_t k = 0; k < entries && complete; ++k) {
            int32_t index = 0;
            complete = ReadLE(file, index);
            if (complete)
                event->AddFrameIndex(index);
        }
        // An index past the frames read links nothing: the entry keeps no frame.
        for (int k = 0; k < event->GetEntriesCount(); ++k) {
            const int32_t index = event->GetFrameIndex(k);
            if (index >= 0 && index < sprite.GetFramesCount())
                event->SetFrame(sprite.GetFrame(index), k);
        }
        sprite.AddEvent(event);
        if (!complete)
            return false;
    }
    return true;
}

CSprite *LoadSpriteFile(CWorldBase *world, const CString &path)
{
    auto *sprite = new CSprite(world);
    qim::platform::FilePtr file = qim::platform::OpenFile(path.Str(), "rb");
    if (file)
        ReadSpriteFile(*sprite, file.get());
    return sprite;
}

bool SaveSpriteFile(CSprite &sprite, const CString &path)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path.Str(), "wb");
    if (!file)
        return false;
    std::FILE *f = file.get();
    bool ok = WriteLE(f, sprite.GetFramesCount());
    for (int i = 0; ok && i < sprite.GetFramesCount(); ++i) {
        CSpriteFrame *frame = sprite.GetFrame(i);
        ok = WriteFileString(f, frame->Name()) && WriteLE(f, frame->GetLayersCount());
        for (int l = 0; ok && l < frame->GetLayersCount(); ++l) {
            const CSpriteLayer &layer = frame->GetLayer(l);
            ok = WriteLE(f, layer.x) && WriteLE(f, layer.y) && WriteTextureRecord(f, layer.texture);
        }
    }
    ok = ok && WriteLE(f, sprite.GetEventsCount());
    for (int e = 0; ok && e < sprite.GetEventsCount(); ++e) {
        CSpriteEvent *event = sprite.GetEvent(e);
        ok = WriteFileString(f, event->Name()) && WriteLE(f, event->GetEntriesCount());
        for (int k = 0; ok && k < event->GetEntriesCount(); ++k)
            ok = WriteLE(f, event->GetFrameIndex(k));
    }
    return ok && std::fflush(f) == 0;
}
