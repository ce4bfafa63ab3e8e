#include "objects2d/qim_soundfactory.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_wavefile.h"

#include <memory>

CSound *CreateSound(CWorldBase *world, const CString &fileName)
{
    if (!world)
        return nullptr;
    CWaveFile file;
    if (!file.Open(CString(world->ResolvePath(fileName.Str(), kResSound, true))))
        return nullptr;
    const CWaveFormat &format = file.GetFormat();
    // Whole blocks of what the file really holds.
    uint32_t size = file.GetAvailableDataSize();
    if (format.blockAlign)
        size -= size % format.blockAlign;
    auto sound = std::make_unique<CSound>(world, format.ToPcm(), size);
    if (!sound->IsUsable())
        return nullptr;
    CSoundBuffer *buffer = sound->GetBuffer();
    if (buffer->Lock(0, 0)) {
        file.ReadData(buffer->GetFirst(), buffer->GetFirstSize());
        if (buffer->GetSecond())
            file.ReadData(buffer->GetSecond(), buffer->GetSecondSize());
        buffer->Unlock();
    }
    file.Close();
    return sound.release();
}

CSound *CreateSoundFromEntity(CWorldBase *world, const CEntity &entity)
{
    // Sounds of scene files live in the global list for good: a name already there (the same
    // scene started again, or another that declares it too) is not loaded twice.
    if (auto *known = dynamic_cast<CSound *>(FindSound(entity.Name())); known && known->IsOwnedByList())
        return known;
    CSound *sound = CreateSound(world, entity.GetPropertyValueAsString("filename"));
    if (!sound)
        return nullptr;
    sound->SetName(entity.Name());
    sound->SetOwnedByList(true);
    return sound;
}

CMusic *CreateMusic(CWorldBase *world, const CString &fileName)
{
    if (!world)
        return nullptr;
    auto file = std::make_unique<CWaveFile>();
    if (!file->Open(CString(world->ResolvePath(fileName.Str(), kResMusic, true))))
        return nullptr;
    auto music = std::make_unique<CMusic>(world, file->GetFormat().ToPcm());
    if (!music->IsUsable() || music->GetChunkSize() == 0)
        return nullptr;
    const uint32_t offset = file->GetHeaderBytes();
    const uint32_t size = file->GetDataSize();
    music->SetFile(std::move(file), offset, size);
    return music.release();
}
