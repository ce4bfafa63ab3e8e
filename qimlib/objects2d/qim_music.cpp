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
    file_ = std::move(file);
    dataOffset_ = dataOffset;
    // Never more than the file holds.
    dataSize_ = file_ ? std::min(dataSize, file_->GetAvailableDataSize()) : 0;
}

void CMusic::Play() { Start(false); }
void CMusic::PlayLoop() { Start(true); }

void CMusic::Start(bool loop)
{
    StopTimer();
    if (!IsUsable() || !file_ || chunkSize_ == 0)
        return;
    buffer_->Stop();
    loop_ = loop ? 1 : 0;
    writePos_ = 0;
    written_ = 0;
    streamed_ = 0;
    atEnd_ = false;
    ended_ = false;
    buffer_->GetEndEvent()->Reset();
    file_->SeekData(0);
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
    // A stale signal (the music was restarted or stopped since) is dropped.
    if (!ended_)
        return;
    ended_ = false;
    atEnd_ = false;
    Stop();
    // Music without samples would restart on every tick.
    if (loop_ && dataSize_ > 0)
        PlayLoop();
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
    if (atEnd_ && !ended_ && played >= streamed_) {
        ended_ = true;
        buffer_->GetEndEvent()->Signal();
    }
}

bool CMusic::FillChunk()
{
    buffer_->Restore();
    bool silence = atEnd_;
    uint32_t n = chunkSize_;
    if (!silence && dataSize_ - streamed_ <= chunkSize_) {
        n = dataSize_ - streamed_;
        atEnd_ = true;
        if (n == 0) {
            silence = true; // nothing was left: this chunk is already the silence after the end
            n = chunkSize_;
        }
    }
    if (!buffer_->Lock(writePos_, n))
        return false;
    const uint8_t quiet = buffer_->GetFormat().bitsPerSample == 8 ? 0x80 : 0x00;
    uint8_t *parts[2] = {static_cast<uint8_t *>(buffer_->GetFirst()), static_cast<uint8_t *>(buffer_->GetSecond())};
    const uint32_t sizes[2] = {buffer_->GetFirstSize(), buffer_->GetSecondSize()};
    for (int i = 0; i < 2; ++i) {
        if (!parts[i] || sizes[i] == 0)
            continue;
        size_t got = silence ? 0 : file_->ReadData(parts[i], sizes[i]);
        if (got < sizes[i]) {
            std::memset(parts[i] + got, quiet, sizes[i] - got);
            if (!silence)
                atEnd_ = true; // the file gave out before its data size
        }
    }
    if (!silence)
        streamed_ += n;
    buffer_->Unlock();
    written_ += n;
    writePos_ = uint32_t((uint64_t(writePos_) + n) % ringSize_);
    return true;
}
