/*
 * Reads the samples of streamed music, either from a WAV data chunk limited to its size or from a
 * decoder in whole frames.
 */
#include "objects2d/qim_music_source.h"

#include <algorithm>

size_t CWaveMusicSource::Read(void *to, size_t bytes)
{
    const size_t want = std::min<size_t>(bytes, dataSize_ - read_);
    const size_t got = want ? file_->ReadData(to, want) : 0;
    read_ += uint32_t(got);
    return got;
}

bool CWaveMusicSource::Rewind()
{
    read_ = 0;
    return file_->SeekData(0);
}

size_t CDecodedMusicSource::Read(void *to, size_t bytes)
{
    const size_t frameBytes = size_t(decoder_->GetOutputChannels()) * sizeof(int16_t);
    // The request is cut to whole frames: with 2 channels, 10 bytes ask for 2 frames, so at most 8
    // bytes come back.
    return decoder_->Read(static_cast<int16_t *>(to), bytes / frameBytes) * frameBytes;
}
