#include "objects2d/qim_music.h"

#include <algorithm>
#include <cstring>

namespace {

// `ms` milliseconds of the format, whole blocks only.
uint32_t SpanBytes(const qim::platform::PcmFormat &format, uint32_t ms)
{
    const uint64_t bytes = uint64_t(format.avgBytesPerSec) * ms / 1000;
    const uint32_t block = format.blockAlign ? format.blockAlign : 1;
    return uint32_t(std::min<uint64_t>(bytes - bytes % block, UINT32_MAX - UINT32_MAX % block));
}

} // namespace

CMusic::CMusic(CWorldBase *world, const qim::platform::PcmFormat &format)
    : CSoundBase(world, format, SpanBytes(format, kRingMs), false), ringSize_(SpanBytes(format, kRingMs)),
      chunkSize_(SpanBytes(format, kChunkMs))
{
}

CMusic::~CMusic() { StopTimer(); }

void CMusic::SetFile(std::unique_ptr<CWaveFile> file, uint32_t dataOffset, uint32_t dataSize)
{
    StopQuiet();
    dataOffset_ = dataOffset;
    // Never more than the file holds.
    dataSize_ = file ? std::min(dataSize, file->GetAvailableDataSize()) : 0;
    source_.reset();
    if (file)
        source_ = std::make_unique<CWaveMusicSource>(std::move(file), dataSize_);
}

void CMusic::SetSource(std::unique_ptr<CMusicSource> source)
{
    StopQuiet();
    dataOffset_ = dataSize_ = 0;
    source_ = std::move(source);
}

void CMusic::Play() { Start(false); }
void CMusic::PlayLoop() { Start(true); }

void CMusic::Start(bool loop)
{
    StopTimer();
    if (!IsUsable() || !source_ || chunkSize_ == 0)
        return;
    buffer_->Stop();
    loop_ = loop ? 1 : 0;
    writePos_ = 0;
    written_ = 0;
    streamed_ = 0;
    passBytes_ = 0;
    wraps_.clear();
    atEnd_ = false;
    ended_ = false;
    wrapped_ = false;
    buffer_->GetEndEvent()->Reset();
    source_->Rewind();
    buffer_->SetCurrentPosition(0);
    Refill();
    buffer_->Play(true);
    if (timerEnabled_)
        timerOn_ = timer_.Start(kRefillPeriodMs, [this] { Refill(); }) ? 1 : 0;
    NotifyStarted();
}

void CMusic::StopTimer()
{
    timer_.Stop();
    timerOn_ = 0;
}

void CMusic::Stop()
{
    StopTimer();
    if (!buffer_->IsPlaying())
        return;
    buffer_->Stop();
    NotifyStopped();
}

void CMusic::StopQuiet()
{
    StopTimer();
    buffer_->Stop();
}

void CMusic::OnEndEvent()
{
    // The ring already plays the next pass: only the scene and the methods hear of the loop.
    if (wrapped_.exchange(false) && loop_ && buffer_->IsPlaying()) {
        NotifyStopped();
        if (buffer_->IsPlaying())
            NotifyStarted();
    }
    // A stale signal (the music was restarted or stopped since) is dropped.
    if (!ended_)
        return;
    ended_ = false;
    atEnd_ = false;
    // Looping music ends only when its source gives nothing again: it is not started anew.
    Stop();
}

void CMusic::Refill()
{
    if (!IsUsable() || chunkSize_ == 0)
        return;
    const uint64_t played = buffer_->GetPlayedBytes();
    if (played > written_) {
        // The cursor overtook the writes (a late tick): go on writing where it is now.
        writePos_ = buffer_->GetCurrentPosition();
        written_ = played;
    }
    for (;;) {
        const uint64_t lead = written_ - played;
        if (lead >= 2ull * chunkSize_ || lead + chunkSize_ > ringSize_ || !FillChunk())
            break;
    }
    bool wrapped = false;
    while (!wraps_.empty() && played >= wraps_.front()) {
        wraps_.pop_front();
        wrapped = true;
    }
    if (wrapped) {
        wrapped_ = true;
        buffer_->GetEndEvent()->Signal();
    }
    if (atEnd_ && !ended_ && played >= streamed_) {
        ended_ = true;
        buffer_->GetEndEvent()->Signal();
    }
}

bool CMusic::FillChunk()
{
    buffer_->Restore();
    const uint32_t n = chunkSize_;
    if (!buffer_->Lock(writePos_, n))
        return false;
    const uint8_t quiet = buffer_->GetFormat().bitsPerSample == 8 ? 0x80 : 0x00;
    uint8_t *parts[2] = {static_cast<uint8_t *>(buffer_->GetFirst()), static_cast<uint8_t *>(buffer_->GetSecond())};
    const uint32_t sizes[2] = {buffer_->GetFirstSize(), buffer_->GetSecondSize()};
    uint32_t offset = 0; // of the part in the chunk
    for (int i = 0; i < 2; ++i) {
        if (!parts[i] || sizes[i] == 0)
            continue;
        uint32_t at = 0;
        while (at < sizes[i]) {
            if (atEnd_) {
                std::memset(parts[i] + at, quiet, sizes[i] - at);
                break;
            }
            const uint32_t got = uint32_t(source_->Read(parts[i] + at, sizes[i] - at));
            at += got;
            streamed_ += got;
            passBytes_ += got;
            if (at == sizes[i])
                break;
            // The source gave out: looping music goes on from its first sample in the same chunk.
            if (loop_ && passBytes_ > 0 && source_->Rewind()) {
                wraps_.push_back(written_ + offset + at);
                passBytes_ = 0;
            } else {
                atEnd_ = true;
            }
        }
        offset += sizes[i];
    }
    buffer_->Unlock();
    written_ += n;
    writePos_ = uint32_t((uint64_t(writePos_) + n) % ringSize_);
    return true;
}
