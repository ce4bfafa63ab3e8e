#pragma once
// CMusic: music streamed from its file (a WAV file's samples, or any audio file decoded on the way)
// through a 1.2-second ring refilled every 200 ms on the timer thread; its end reaches the scene and
// the script methods through the main loop.

#include "objects2d/qim_music_source.h"
#include "objects2d/qim_sound.h"
#include "objects2d/qim_wavefile.h"
#include "platform/system/qim_timer_thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

class CMusic : public CSoundBase {
public:
    static constexpr uint32_t kRingMs = 1200;
    static constexpr uint32_t kChunkMs = 200;
    static constexpr uint32_t kRefillPeriodMs = 200;

    CMusic(CWorldBase *world, const qim::platform::PcmFormat &format);
    ~CMusic() override;

    // The music streams from `file`, whose samples start `dataOffset` bytes into it.
    void SetFile(std::unique_ptr<CWaveFile> file, uint32_t dataOffset, uint32_t dataSize);
    // The music streams from `source`, whose samples are in the music's format.
    void SetSource(std::unique_ptr<CMusicSource> source);

    // Plays from the beginning: two chunks ahead, the ring looping, the refill timer running.
    void Play() override;
    void PlayLoop() override;
    // Stops the timer and the ring; Stop tells the scene and runs the finish method when it was playing.
    void Stop() override;
    void StopQuiet() override;
    // The end event: the last sample has been played, and the music stops. Looping music goes on
    // from its first sample without a gap; the scene hears it stop and start again, as if it had.
    void OnEndEvent() override;

    // One refill as the timer does it: keeps two chunks written ahead of the play cursor (looping
    // music starts over right after its last sample, other music is followed by silence) and
    // signals the end event once the last sample of a pass has been played.
    void Refill();

    uint32_t GetChunkSize() const { return chunkSize_; }
    uint32_t GetRingSize() const { return ringSize_; }
    uint32_t GetWritePos() const { return writePos_; }
    uint32_t GetStreamed() const { return streamed_; }
    uint32_t GetDataSize() const { return dataSize_; }
    uint32_t GetDataOffset() const { return dataOffset_; }
    bool IsAtEnd() const { return atEnd_; }
    bool IsTimerOn() const { return timerOn_ != 0; }
    // Keeps the refill off the timer (tests drive Refill themselves).
    void SetTimerEnabled(bool enabled) { timerEnabled_ = enabled; }

private:
    void Start(bool loop);
    void StopTimer();
    // Writes the next chunk of samples (or silence once the data is all written) at the write position.
    bool FillChunk();

    uint32_t ringSize_;
    uint32_t chunkSize_;
    uint32_t writePos_ = 0;
    uint8_t timerOn_ = 0;
    bool timerEnabled_ = true;
    qim::platform::CPeriodicTimer timer_;
    std::unique_ptr<CMusicSource> source_;
    std::atomic<uint32_t> streamed_{0};
    std::atomic<bool> atEnd_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> wrapped_{false}; // a pass of looping music was played out
    uint64_t written_ = 0; // bytes written into the ring since Play, samples and silence
    uint64_t passBytes_ = 0; // sample bytes of the pass being written
    std::deque<uint64_t> wraps_; // where, in bytes written, the passes written ahead start again
    uint32_t dataOffset_ = 0;
    uint32_t dataSize_ = 0;
};
