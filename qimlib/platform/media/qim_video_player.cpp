/*
 * Plays a clip by running CVideoDecoder on a worker thread, which fills a small queue of timed
 * BGRA pictures and a PCM backlog, while the caller's thread calls Update to take the picture due
 * by the clock. With a ring the clock is the ring's played bytes; without one it is frameClock_,
 * advanced by Update's elapsed time. mutex_ guards the queue, the spare buffers, looping and the
 * end flags; wake_ wakes the worker, and decoded_ wakes those waiting for new pictures, idleness
 * or the end. Looping rewinds the decoder and shifts later times by loopOffset_, while Stop joins
 * the worker, resets every field and rewinds.
 */
#include "platform/media/qim_video_player.h"

#include "platform/audio/qim_audio.h"
#include "platform/media/qim_video_input.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qim::platform {

namespace {

// Pictures decoded ahead: enough to ride out a slow picture, small enough to stay in memory.
constexpr size_t kQueuePictures = 4;
// Ahead when the sound needs more of the stream than the pictures do (streams interleave loosely).
constexpr size_t kQueuePicturesMost = 16;
// A picture is due when its time is reached within this: float frame clocks add up unevenly.
constexpr double kDueSlack = 1e-3;

} // namespace

// Runs on the worker inside DecodeNext. A picture is built in building_ without the lock, reusing
// a spare buffer when one exists, and is moved to the queue under the lock once filled. An
// unfilled picture leaves building_ and its buffer for the next call.
class CVideoPlayer::Sink : public CVideoSink {
public:
    explicit Sink(CVideoPlayer &player) : player_(player) {}
    uint8_t *BeginPicture(double time) override
    {
        CVideoPlayer &p = player_;
        p.building_.time = p.loopOffset_ + time;
        // passEnd_ is the pass-relative end of the latest picture: a picture at 2.0 s at 25
        // pictures per second raises it to 2.04.
        p.passEnd_ = std::max(p.passEnd_, time + 1.0 / p.info_.frameRate);
        const size_t bytes = size_t(p.width_) * size_t(p.height_) * 4;
        {
            std::lock_guard<std::mutex> lock(p.mutex_);
            if (p.building_.pixels.empty() && !p.spare_.empty()) {
                p.building_.pixels = std::move(p.spare_.back());
                p.spare_.pop_back();
            }
        }
        p.building_.pixels.resize(bytes);
        return p.building_.pixels.data();
    }
    void EndPicture(bool filled) override
    {
        if (!filled)
            return;
        CVideoPlayer &p = player_;
        ++pictures_;
        {
            std::lock_guard<std::mutex> lock(p.mutex_);
            p.queue_.push_back(std::move(p.building_));
        }
        p.building_ = Picture();
        p.decoded_.notify_all();
    }
    void Samples(const int16_t *stereo, int frames) override
    {
        CVideoPlayer &p = player_;
        // Without a ring the sound is dropped and passSamples_ is not counted, so the pass length
        // comes from the pictures alone.
        if (!p.ring_ || frames <= 0)
            return;
        p.pcm_.insert(p.pcm_.end(), stereo, stereo + size_t(frames) * 2);
        p.passSamples_ += uint64_t(frames);
    }
    uint64_t pictures_ = 0; // of the current pass

private:
    CVideoPlayer &player_;
};

std::unique_ptr<CVideoPlayer> CVideoPlayer::Open(const std::string &path, const Options &options, std::string &error)
{
    std::unique_ptr<CVideoInput> input = CVideoInput::Open(path);
    if (!input) {
        error = "cannot open the file";
        return nullptr;
    }
    return Open(std::move(input), options, error);
}

// The options' size applies only when width or height is positive; otherwise the clip's own size
// is kept. A ring is asked for only with an audio object, outside on-demand mode, and for a clip
// with sound; otherwise the clock counts frames.
std::unique_ptr<CVideoPlayer> CVideoPlayer::Open(std::unique_ptr<CVideoInput> input, const Options &options,
                                                 std::string &error)
{
    std::unique_ptr<CVideoDecoder> decoder = CVideoDecoder::Open(std::move(input), options.decoderThreads, error);
    if (!decoder)
        return nullptr;
    if ((options.width > 0 || options.height > 0) && !decoder->SetOutputSize(options.width, options.height)) {
        error = "the size asked for is not usable";
        return nullptr;
    }
    std::unique_ptr<CVideoPlayer> player(new CVideoPlayer());
    player->options_ = options;
    player->info_ = decoder->GetInfo();
    player->width_ = decoder->GetOutputWidth();
    player->height_ = decoder->GetOutputHeight();
    if (options.audio && !options.onDemand && decoder->HasAudio()) {
        const PcmFormat format = MakePcmFormat(2, uint32_t(player->info_.audioRate), 16);
        // A second of sound: the worker keeps up to most of it written ahead of the play cursor.
        player->ring_ = options.audio->CreateBuffer(format, format.avgBytesPerSec);
        player->bytesPerSecond_ = format.avgBytesPerSec;
    }
    player->decoder_ = std::move(decoder);
    player->StartWorker();
    return player;
}

// The worker is joined before the ring is stopped, so FeedSound cannot touch the ring afterwards.
CVideoPlayer::~CVideoPlayer()
{
    StopWorker();
    if (ring_)
        ring_->Stop();
}

void CVideoPlayer::StartWorker()
{
    quit_ = false;
    worker_ = std::thread([this] { Work(); });
}

void CVideoPlayer::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    decoded_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void CVideoPlayer::SetLooping(bool looping)
{
    std::lock_guard<std::mutex> lock(mutex_);
    looping_ = looping;
}

void CVideoPlayer::SetVolume(int32_t volume)
{
    if (ring_)
        ring_->SetVolume(volume);
}

// After the end, Play restarts from the start through Stop; a paused player resumes where it was.
void CVideoPlayer::Play()
{
    if (playing_)
        return;
    if (finished_)
        Stop();
    playing_ = true;
    if (ring_)
        ring_->Play(true);
}

void CVideoPlayer::Pause()
{
    playing_ = false;
    if (ring_)
        ring_->Stop();
}

// Stopping the worker first lets every field below be reset without the lock. The decoder is
// rewound before the new worker starts, so decoding begins at the start of the clip.
void CVideoPlayer::Stop()
{
    playing_ = false;
    StopWorker();
    queue_.clear();
    spare_.clear();
    building_ = Picture();
    streamEnded_ = false;
    endTime_ = 0.0;
    loopOffset_ = 0.0;
    passEnd_ = 0.0;
    passSamples_ = 0;
    ended_ = false;
    finished_ = false;
    frameClock_ = 0.0;
    shownTime_ = -1.0;
    ResetSound();
    decoder_->Rewind();
    StartWorker();
}

// Puts the ring's cursor back to 0 and zeroes whatever Lock(0, 0) hands back, so stale sound
// cannot replay.
void CVideoPlayer::ResetSound()
{
    pcm_.clear();
    pcmRead_ = 0;
    written_ = 0;
    soundEnd_ = 0;
    if (!ring_)
        return;
    ring_->Stop();
    ring_->SetCurrentPosition(0);
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (ring_->Lock(0, 0, &first, &firstBytes, &second, &secondBytes)) {
        std::memset(first, 0, firstBytes);
        if (second)
            std::memset(second, 0, secondBytes);
        ring_->Unlock();
    }
}

// When bytesPerSecond_ is 176400 (44100 Hz, stereo, 16-bit), 88200 played bytes read as 0.5 s.
double CVideoPlayer::GetClock() const
{
    if (ring_ && bytesPerSecond_ > 0)
        return double(ring_->GetPlayedBytes()) / double(bytesPerSecond_);
    return frameClock_;
}

bool CVideoPlayer::TakeEnded()
{
    const bool ended = ended_;
    ended_ = false;
    return ended;
}

// Takes the latest queued picture due by the clock. Earlier due pictures go to spare_ and, outside
// on-demand mode, are counted in dropped_. Before the first picture it runs even when not playing,
// with the clock at 0, so the opening frame can show. In on-demand mode it waits on decoded_ until
// a later picture, the end or quit arrives. It returns true when shown_ changed.
bool CVideoPlayer::Update(double elapsed)
{
    const bool first = shownTime_ < 0.0;
    if (!playing_ && !first)
        return false;
    if (playing_ && !ring_ && elapsed > 0.0)
        frameClock_ += elapsed;
    const double now = playing_ ? GetClock() : 0.0;
    bool took = false;
    Picture taken;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!queue_.empty() && queue_.front().time <= now + kDueSlack) {
            if (took) {
                if (!options_.onDemand)
                    ++dropped_;
                spare_.push_back(std::move(taken.pixels));
            }
            taken = std::move(queue_.front());
            queue_.pop_front();
            took = true;
        }
        // On demand the picture due is known once a later one (or the end) has come.
        if (!options_.onDemand || !queue_.empty() || streamEnded_ || quit_)
            break;
        decoded_.wait(lock);
    }
    if (took) {
        if (!shown_.empty())
            spare_.push_back(std::move(shown_));
        shown_ = std::move(taken.pixels);
        shownTime_ = taken.time;
        wake_.notify_all();
    }
    // The end needs no looping, the worker's end mark, an empty queue and the clock at endTime_.
    // TakeEnded reports ended_ once, while finished_ makes the next Play restart the clip.
    if (playing_ && !looping_ && streamEnded_ && queue_.empty() && now >= endTime_ - kDueSlack) {
        playing_ = false;
        ended_ = true;
        finished_ = true;
        if (ring_)
            ring_->Stop();
    }
    return took;
}

// Called with mutex_ held. With fewer than 4 queued pictures it always decodes. With a ring it
// decodes up to 16 while the bytes written ahead plus the pending PCM are under half the ring:
// with a 176400-byte ring, 50000 ahead and 30000 pending make 80000, under 88200, so it decodes.
bool CVideoPlayer::NeedsDecoding() const
{
    if (streamEnded_)
        return false;
    if (queue_.size() < kQueuePictures)
        return true;
    if (!ring_ || queue_.size() >= kQueuePicturesMost)
        return false;
    const uint64_t played = ring_->GetPlayedBytes();
    const uint64_t ahead = written_ > played ? written_ - played : 0;
    const uint64_t pending = uint64_t(pcm_.size() - pcmRead_) * sizeof(int16_t);
    return ahead + pending < ring_->GetSize() / 2;
}

// Forces the worker through one loop and blocks until it reports nothing to decode and nothing to
// feed, or quits.
void CVideoPlayer::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_ = false;
    poked_ = true;
    wake_.notify_all();
    decoded_.wait(lock, [this] { return idle_ || quit_; });
}

// Copies pending PCM into the ring after the last written byte, stopping 4096 bytes short of the
// play cursor. The byte counters are absolute and map into the ring by modulo. With a ring of
// 176400 bytes and 10000 written ahead, the room is 176400 - 4096 - 10000 = 162304.
bool CVideoPlayer::FeedSound()
{
    if (!ring_)
        return false;
    const uint32_t size = ring_->GetSize();
    const uint64_t played = ring_->GetPlayedBytes();
    // The mixer ran past what was written (a slow decode): carry on from where it is.
    if (written_ < played)
        written_ = played;
    // A few blocks stay unwritten before the cursor: the mixer may be reading them now.
    const uint64_t room = written_ - played + 4096 < size ? size - 4096 - (written_ - played) : 0;
    bool ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended = streamEnded_;
    }
    const uint64_t pending = uint64_t(pcm_.size() - pcmRead_) * sizeof(int16_t);
    // After the end the ring gets silence, so nothing old plays again while the picture finishes.
    const uint32_t bytes = uint32_t(std::min(room, ended ? room : pending)) & ~3u;
    if (bytes == 0)
        return false;
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (!ring_->Lock(uint32_t(written_ % size), bytes, &first, &firstBytes, &second, &secondBytes))
        return false;
    const uint8_t *source = reinterpret_cast<const uint8_t *>(pcm_.data() + pcmRead_);
    const uint32_t real = uint32_t(std::min<uint64_t>(pending, bytes));
    // Copies up to `real` bytes of backlog into a locked part and zeroes the rest. `at` is the
    // part's offset within the span, so the second part carries on where the first stopped.
    auto fill = [&](void *to, uint32_t count, uint32_t at) {
        const uint32_t copied = at < real ? std::min(count, real - at) : 0;
        if (copied)
            std::memcpy(to, source + at, copied);
        std::memset(static_cast<uint8_t *>(to) + copied, 0, count - copied);
    };
    fill(first, firstBytes, 0);
    if (second)
        fill(second, secondBytes, firstBytes);
    ring_->Unlock();
    written_ += bytes;
    pcmRead_ += real / sizeof(int16_t);
    // The backlog is compacted once more than half of it has been consumed, so erasing the front
    // stays proportional to what was read.
    if (pcmRead_ == pcm_.size()) {
        pcm_.clear();
        pcmRead_ = 0;
    } else if (pcmRead_ > pcm_.size() / 2) {
        pcm_.erase(pcm_.begin(), pcm_.begin() + std::ptrdiff_t(pcmRead_));
        pcmRead_ = 0;
    }
    return true;
}

// Each loop waits up to 5 ms with a ring (50 ms without), unless it is poked or decoding is
// needed, then feeds sound and decodes one packet. When DecodeNext ends the pass, the worker
// either starts the next loop or marks the end.
void CVideoPlayer::Work()
{
    Sink sink(*this);
    for (;;) {
        bool decode = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(ring_ ? 5 : 50),
                           [this] { return quit_ || poked_ || NeedsDecoding(); });
            if (quit_)
                return;
            poked_ = false;
            decode = NeedsDecoding();
        }
        const bool fed = FeedSound();
        if (!decode) {
            if (!fed) {
                std::lock_guard<std::mutex> lock(mutex_);
                idle_ = true;
            }
            decoded_.notify_all();
            continue;
        }
        if (decoder_->DecodeNext(sink))
            continue;
        // The pass is over: the longer of its picture and its sound decides where the next begins.
        const double soundLength = info_.audioRate > 0 ? double(passSamples_) / info_.audioRate : 0.0;
        const double length = std::max(passEnd_, soundLength);
        bool loop;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            loop = looping_;
        }
        // A pass that showed nothing would loop for ever without moving the clock.
        if (loop && sink.pictures_ > 0 && length > 0.0 && decoder_->Rewind()) {
            // Silence pads a short sound pass up to the picture's length, so the next pass's sound
            // starts with its pictures: a gap of 0.5 s at 48000 Hz adds 24000 frames, 48000
            // values.
            if (ring_ && soundLength < length) {
                const size_t silence = size_t((length - soundLength) * info_.audioRate) * 2;
                pcm_.insert(pcm_.end(), silence, int16_t(0));
            }
            loopOffset_ += length;
            passEnd_ = 0.0;
            passSamples_ = 0;
            sink.pictures_ = 0;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            streamEnded_ = true;
            endTime_ = loopOffset_ + length;
        }
        // soundEnd_ is the absolute ring byte at which real sound ends: the bytes written plus the
        // backlog still pending.
        soundEnd_ = written_ + uint64_t(pcm_.size() - pcmRead_) * sizeof(int16_t);
        decoded_.notify_all();
    }
}

} // namespace qim::platform
