#include "objects2d/qim_soundfactory.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_message.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_stdfile.h"
#include "frame/qim_mmdevices.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_wavefile.h"
#include "platform/media/qim_audio_decoder.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kBiggestSoundBytes = 64u << 20; // the largest buffer the mixer makes

// The file opens (the user is told when it does not) and, when it starts as a PCM WAV file does,
// the WAV reader takes it in a format the mixer plays: then it plays as it always has, from its
// own bytes. Every other file goes to the decoder.
enum class Route { Missing, Wave, Decoder };

Route RouteOf(const CString &path, CWaveFile &wave)
{
    CStdFile probe;
    if (!probe.Open(path, "rb"))
        return Route::Missing;
    uint8_t head[22] = {};
    const size_t got = probe.Read(head, sizeof head);
    probe.Close();
    const bool pcmWave = got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVEfmt ", 8) == 0 &&
                         head[20] == 1 && head[21] == 0;
    if (pcmWave && wave.Open(path) && qim::platform::IsPlayablePcm(wave.GetFormat().ToPcm()))
        return Route::Wave;
    wave.Close();
    return Route::Decoder;
}

// Decoded sound and music take the mixer's own format: nothing is converted while it plays.
qim::platform::PcmFormat MixerFormat()
{
    const qim::platform::CAudioDevice *device = GetSoundDevice();
    const uint32_t rate = device ? device->GetPrimaryFormat().samplesPerSec : 22050;
    return qim::platform::MakePcmFormat(2, rate, 16);
}

void TellUndecodable(const CString &path, const std::string &reason)
{
    ShowMessage("Can't decode file: %s (%s)", path.GetBuffer(), reason.c_str());
}

CSound *CreateDecodedSound(CWorldBase *world, const CString &path)
{
    const qim::platform::PcmFormat format = MixerFormat();
    std::vector<int16_t> samples;
    std::string error;
    if (!qim::platform::DecodeAudioFile(path.Str(), format.samplesPerSec, format.channels, samples, error,
                                        kBiggestSoundBytes / format.blockAlign)) {
        TellUndecodable(path, error);
        return nullptr;
    }
    const uint32_t size = uint32_t(samples.size() * sizeof(int16_t));
    auto sound = std::make_unique<CSound>(world, format, size);
    if (!sound->IsUsable())
        return nullptr;
    CSoundBuffer *buffer = sound->GetBuffer();
    if (buffer->Lock(0, 0)) {
        std::memcpy(buffer->GetFirst(), samples.data(), buffer->GetFirstSize());
        buffer->Unlock();
    }
    return sound.release();
}

CMusic *CreateDecodedMusic(CWorldBase *world, const CString &path)
{
    std::string error;
    std::unique_ptr<qim::platform::CAudioDecoder> decoder = qim::platform::CAudioDecoder::OpenFile(path.Str(), &error);
    const qim::platform::PcmFormat format = MixerFormat();
    if (decoder && !decoder->SetOutput(format.samplesPerSec, format.channels)) {
        error = decoder->GetError();
        decoder.reset();
    }
    // A file that opens yet gives no sample is as damaged as one that does not open.
    int16_t probe[2 * 256];
    if (decoder && decoder->Read(probe, 256) == 0) {
        error = decoder->GetError().empty() ? "it holds no sound" : decoder->GetError();
        decoder.reset();
    }
    if (!decoder || !decoder->Rewind()) {
        TellUndecodable(path, decoder ? decoder->GetError() : error);
        return nullptr;
    }
    auto music = std::make_unique<CMusic>(world, format);
    if (!music->IsUsable() || music->GetChunkSize() == 0)
        return nullptr;
    music->SetSource(std::make_unique<CDecodedMusicSource>(std::move(decoder)));
    return music.release();
}

} // namespace

CSound *CreateSound(CWorldBase *world, const CString &fileName)
{
    if (!world)
        return nullptr;
    const CString path(world->ResolvePath(fileName.Str(), kResSound, true));
    CWaveFile file;
    const Route route = RouteOf(path, file);
    if (route == Route::Missing)
        return nullptr;
    if (route == Route::Decoder)
        return CreateDecodedSound(world, path);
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
    const CString path(world->ResolvePath(fileName.Str(), kResMusic, true));
    auto file = std::make_unique<CWaveFile>();
    const Route route = RouteOf(path, *file);
    if (route == Route::Missing)
        return nullptr;
    if (route == Route::Decoder)
        return CreateDecodedMusic(world, path);
    auto music = std::make_unique<CMusic>(world, file->GetFormat().ToPcm());
    if (!music->IsUsable() || music->GetChunkSize() == 0)
        return nullptr;
    const uint32_t offset = file->GetHeaderBytes();
    const uint32_t size = file->GetDataSize();
    music->SetFile(std::move(file), offset, size);
    return music.release();
}

bool IsMusicType(const CString &type)
{
    return type == "wav" || qim::platform::IsKnownAudioFormatName(type.Str());
}
