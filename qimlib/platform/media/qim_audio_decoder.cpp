/*
 * Opens a media input, picks its best audio stream and decodes it into interleaved signed 16-bit
 * frames at the rate and channel count chosen with SetOutput. Read hands out frames from pending_.
 * When pending_ is used up, Refill drives FFmpeg's send/receive loop: it reads packets from the
 * input and passes each decoded frame to Convert, which builds or rebuilds the resampler and
 * appends its output to pending_. Start must run after the input opens and again after every
 * reopen, and Rewind does Reset, Reopen and Start in that order. Changing the output after frames
 * were read rewinds the stream, so one pass never mixes two formats.
 */
#include "platform/media/qim_audio_decoder.h"

#include "platform/media/qim_media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace qim::platform {

namespace {

// Start refuses a stream whose rate falls outside kMinRate..kMaxRate, or whose channel count is 0
// or above kMaxChannels. Convert applies the same limits to each decoded frame.
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;
constexpr uint16_t kMaxChannels = 64;
// Packets in a row that fail to decode before the stream counts as broken.
constexpr int kMaxFailures = 256;

} // namespace

// FFmpeg objects for one pass over the input. Reset frees all of them but leaves the input open,
// so Rewind can reopen that input in place.
struct CAudioDecoder::Codec {
    CMediaInput input;
    AVCodecContext *context = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    // What the converter was set up for.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};

    // The destructor body runs before the members are destroyed, so the codec, resampler, packet
    // and frame are freed before the input they read from.
    ~Codec() { Reset(); }
    void Reset()
    {
        avcodec_free_context(&context);
        swr_free(&swr);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_channel_layout_uninit(&inLayout);
        inFormat = -1;
        inRate = 0;
        stream = -1;
    }
};

CAudioDecoder::CAudioDecoder() : codec_(std::make_unique<Codec>()) {}

CAudioDecoder::~CAudioDecoder() = default;

// On failure the message comes from Start when the input did open, and from the input otherwise.
// The half-built decoder is dropped either way.
std::unique_ptr<CAudioDecoder> CAudioDecoder::OpenFile(const std::string &path, std::string *error)
{
    std::unique_ptr<CAudioDecoder> decoder(new CAudioDecoder());
    if (!decoder->codec_->input.OpenFile(path) || !decoder->Start()) {
        if (error)
            *error = decoder->codec_->input.IsOpen() ? decoder->error_ : decoder->codec_->input.GetError();
        return nullptr;
    }
    return decoder;
}

std::unique_ptr<CAudioDecoder> CAudioDecoder::OpenMemory(const void *data, size_t size, std::string *error)
{
    std::unique_ptr<CAudioDecoder> decoder(new CAudioDecoder());
    const auto *bytes = static_cast<const uint8_t *>(data);
    // A null `data` copies nothing whatever `size` says. The input owns the copy, so the caller's
    // buffer need not outlive this call.
    std::vector<uint8_t> copy(bytes, bytes + (data ? size : 0));
    if (!decoder->codec_->input.OpenBytes(std::move(copy)) || !decoder->Start()) {
        if (error)
            *error = decoder->codec_->input.IsOpen() ? decoder->error_ : decoder->codec_->input.GetError();
        return nullptr;
    }
    return decoder;
}

bool CAudioDecoder::Start()
{
    Codec &c = *codec_;
    AVFormatContext *format = c.input.GetContext();
    const AVCodec *decoder = nullptr;
    // Takes FFmpeg's best-ranked audio stream and its decoder. A negative result tells a stream
    // without a decoder apart from a file with no audio at all.
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0) {
        error_ = stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its sound" : "it holds no sound";
        return false;
    }
    const AVCodecParameters *parameters = format->streams[stream]->codecpar;
    if (parameters->sample_rate < int(kMinRate) || parameters->sample_rate > int(kMaxRate)) {
        error_ = "unsupported sample rate " + std::to_string(parameters->sample_rate);
        return false;
    }
    if (parameters->ch_layout.nb_channels < 1 || parameters->ch_layout.nb_channels > kMaxChannels) {
        error_ = "unsupported channel count " + std::to_string(parameters->ch_layout.nb_channels);
        return false;
    }
    // Other streams are marked for discarding so the demuxer skips them; Refill still drops any
    // packet from another stream that gets through.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    c.stream = stream;
    c.context = avcodec_alloc_context3(decoder);
    c.packet = av_packet_alloc();
    c.frame = av_frame_alloc();
    if (!c.context || !c.packet || !c.frame) {
        error_ = MediaErrorText(AVERROR(ENOMEM));
        return false;
    }
    int result = avcodec_parameters_to_context(c.context, parameters);
    if (result >= 0)
        result = avcodec_open2(c.context, decoder, nullptr);
    if (result < 0) {
        error_ = MediaErrorText(result);
        return false;
    }
    // info_ is filled only on the first Start, because Rewind calls Start again. Setting outRate_
    // to the stream's rate on a later Start would overwrite what SetOutput chose.
    if (info_.rate == 0) {
        info_.format = format->iformat->name ? format->iformat->name : "";
        info_.formatTitle = format->iformat->long_name ? format->iformat->long_name : info_.format;
        info_.codec = avcodec_get_name(parameters->codec_id);
        info_.rate = uint32_t(parameters->sample_rate);
        info_.channels = uint16_t(parameters->ch_layout.nb_channels);
        const AVStream *s = format->streams[stream];
        // The container's duration (in AV_TIME_BASE units) is preferred, then the stream's (in its
        // own time base). With neither, seconds stays -1.
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            info_.seconds = double(format->duration) / AV_TIME_BASE;
        else if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            info_.seconds = double(s->duration) * av_q2d(s->time_base);
        outRate_ = info_.rate;
    }
    // Every (re)start empties the converted backlog, clears the end and failure state, and drops
    // the error of an earlier pass.
    pending_.clear();
    pendingFrames_ = pendingRead_ = 0;
    read_ = false;
    inputDone_ = finished_ = false;
    failures_ = 0;
    error_.clear();
    return true;
}

bool CAudioDecoder::SetOutput(uint32_t rate, uint16_t channels)
{
    if (rate < 8000 || rate > 192000 || (channels != 1 && channels != 2))
        return false;
    // Before any Read no resampler exists yet, so a new format simply applies from the first
    // frame. After reads the stream must restart. Example: SetOutput(48000, 2) on a decoder
    // already giving 48000 Hz stereo returns true without rewinding.
    const bool same = rate == outRate_ && channels == outChannels_;
    outRate_ = rate;
    outChannels_ = channels;
    return (same || !read_) ? true : Rewind();
}

bool CAudioDecoder::Rewind()
{
    if (!read_ && codec_->context)
        return true; // still at the first sample
    // Any failure below marks the stream finished, so Read gives nothing until a later Rewind
    // succeeds, since Start clears finished_.
    codec_->Reset();
    if (!codec_->input.Reopen()) {
        error_ = codec_->input.GetError();
        finished_ = true;
        return false;
    }
    if (!Start()) {
        finished_ = true;
        return false;
    }
    return true;
}

size_t CAudioDecoder::Read(int16_t *out, size_t frames)
{
    read_ = true;
    size_t done = 0;
    while (done < frames) {
        // Once every pending frame has been handed out, both counters return to zero, so Refill
        // writes from the start of pending_ again instead of growing it.
        if (pendingRead_ == pendingFrames_) {
            pendingRead_ = pendingFrames_ = 0;
            if (finished_ || !Refill())
                break;
        }
        // Copies whole frames of outChannels_ samples each. For example, with stereo output, 100
        // frames pending and 300 asked, 100 frames (200 samples) are copied before Refill is asked
        // for more.
        const size_t n = std::min(frames - done, pendingFrames_ - pendingRead_);
        std::memcpy(out + done * outChannels_, pending_.data() + pendingRead_ * outChannels_, n * outChannels_ * sizeof(int16_t));
        pendingRead_ += n;
        done += n;
    }
    return done;
}

bool CAudioDecoder::Convert(const uint8_t *const *data, int frames)
{
    Codec &c = *codec_;
    // A null `data` flushes what the resampler still holds at the end of the stream. With no
    // resampler built yet, there is nothing to flush.
    if (data) {
        const AVFrame *f = c.frame;
        if (f->sample_rate < int(kMinRate) || f->sample_rate > int(kMaxRate) || f->ch_layout.nb_channels < 1 ||
            f->ch_layout.nb_channels > kMaxChannels)
            return false;
        // The resampler is rebuilt whenever a frame's sample format, rate or channel layout
        // differs from those it was built for, so a stream that changes these midway still
        // converts.
        if (!c.swr || c.inFormat != f->format || c.inRate != f->sample_rate ||
            av_channel_layout_compare(&c.inLayout, &f->ch_layout) != 0) {
            swr_free(&c.swr);
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, outChannels_);
            int result = swr_alloc_set_opts2(&c.swr, &outLayout, AV_SAMPLE_FMT_S16, int(outRate_), const_cast<AVChannelLayout *>(&f->ch_layout),
                                             AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&outLayout);
            // One channel goes to both sides at full level, as the mixer plays a mono WAV.
            if (result >= 0 && f->ch_layout.nb_channels == 1 && outChannels_ == 2) {
                const double matrix[2] = {1.0, 1.0};
                result = swr_set_matrix(c.swr, matrix, 1);
            }
            if (result >= 0)
                result = swr_init(c.swr);
            if (result < 0) {
                swr_free(&c.swr);
                error_ = MediaErrorText(result);
                return false;
            }
            c.inFormat = f->format;
            c.inRate = f->sample_rate;
            av_channel_layout_uninit(&c.inLayout);
            av_channel_layout_copy(&c.inLayout, &f->ch_layout);
        }
    } else if (!c.swr) {
        return true;
    }
    // Upper bound on the output for `frames` more input, counting what the resampler still
    // buffers. For example, 1024 frames at 44100 Hz resampled to 48000 Hz need a little over 1114
    // frames of room, plus that backlog.
    const int room = swr_get_out_samples(c.swr, frames);
    if (room < 0)
        return false;
    // pending_ grows to hold the frames already pending plus that bound, and swr_convert writes
    // right after them. Only the frames actually made are added to pendingFrames_.
    pending_.resize((pendingFrames_ + size_t(room)) * outChannels_);
    uint8_t *to = reinterpret_cast<uint8_t *>(pending_.data() + pendingFrames_ * outChannels_);
    const int made = swr_convert(c.swr, &to, room, const_cast<const uint8_t **>(data), frames);
    if (made < 0) {
        error_ = MediaErrorText(made);
        return false;
    }
    pendingFrames_ += size_t(made);
    return true;
}

bool CAudioDecoder::Refill()
{
    Codec &c = *codec_;
    if (!c.context)
        return false;
    for (;;) {
        // Loops until converted frames are pending or the stream ends. It first takes any frame
        // the decoder has ready, and reads and sends another packet only when the decoder answers
        // EAGAIN.
        int result = avcodec_receive_frame(c.context, c.frame);
        if (result == 0) {
            const bool converted = Convert(c.frame->extended_data, c.frame->nb_samples);
            av_frame_unref(c.frame);
            // A frame that cannot be converted is skipped. More than kMaxFailures failures in a
            // row end the stream, keeping whatever was already converted.
            if (!converted) {
                if (++failures_ > kMaxFailures) {
                    finished_ = true;
                    return pendingFrames_ > 0;
                }
                continue;
            }
            failures_ = 0;
            // A converted frame can give no output while the resampler fills its delay, so
            // decoding continues.
            if (pendingFrames_ > 0)
                return true;
            continue;
        }
        if (result == AVERROR_EOF) {
            Convert(nullptr, 0); // what the resampler still holds
            finished_ = true;
            return pendingFrames_ > 0;
        }
        // A decode error other than EAGAIN is recorded and counted. Once draining has begun, the
        // decoder is asked again, since it keeps giving frames until it reports EOF.
        if (result != AVERROR(EAGAIN)) {
            error_ = MediaErrorText(result);
            if (++failures_ > kMaxFailures) {
                finished_ = true;
                return pendingFrames_ > 0;
            }
            if (inputDone_)
                continue;
        }
        if (inputDone_) {
            // Drained, yet no end: nothing more will come.
            Convert(nullptr, 0);
            finished_ = true;
            return pendingFrames_ > 0;
        }
        result = av_read_frame(c.input.GetContext(), c.packet);
        // End of input or a read failure sends the null packet that puts the decoder into
        // draining; after that, only receive is called.
        if (result < 0) {
            if (result != AVERROR_EOF)
                error_ = MediaErrorText(result);
            inputDone_ = true;
            avcodec_send_packet(c.context, nullptr);
            continue;
        }
        if (c.packet->stream_index != c.stream) {
            av_packet_unref(c.packet);
            continue;
        }
        result = avcodec_send_packet(c.context, c.packet);
        av_packet_unref(c.packet);
        // A send failure other than EAGAIN counts toward kMaxFailures like a decode failure. Past
        // that limit the stream ends; no frame is pending at this point, hence false.
        if (result < 0 && result != AVERROR(EAGAIN)) {
            error_ = MediaErrorText(result);
            if (++failures_ > kMaxFailures) {
                finished_ = true;
                return false;
            }
        }
    }
}

bool DecodeAudioFile(const std::string &path, uint32_t rate, uint16_t channels, std::vector<int16_t> &samples,
                     std::string &error, size_t maxFrames)
{
    samples.clear();
    std::unique_ptr<CAudioDecoder> decoder = CAudioDecoder::OpenFile(path, &error);
    if (!decoder)
        return false;
    // Nothing has been read yet, so SetOutput cannot rewind here; it fails only for a rate or
    // channel count out of range.
    if (!decoder->SetOutput(rate, channels)) {
        error = decoder->GetError().empty() ? "unsupported output format" : decoder->GetError();
        return false;
    }
    // Each pass grows the vector by one block, lets Read fill it, and then shrinks it to what Read
    // gave. A short block means the stream has ended.
    constexpr size_t kBlock = 8192;
    for (;;) {
        const size_t at = samples.size();
        samples.resize(at + kBlock * channels);
        const size_t got = decoder->Read(samples.data() + at, kBlock);
        samples.resize(at + got * channels);
        if (got < kBlock)
            break;
        if (samples.size() / channels > maxFrames) {
            // Past the limit, the frames already decoded are discarded rather than returned.
            samples.clear();
            error = "longer than " + std::to_string(maxFrames) + " samples";
            return false;
        }
    }
    if (samples.empty()) {
        error = decoder->GetError().empty() ? "it holds no sound" : decoder->GetError();
        return false;
    }
    return true;
}

bool IsKnownAudioFormatName(const std::string &name)
{
    // FFmpeg's names are lower case, and its look-up ignores case: a name is taken only as written.
    if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return false;
    // A demuxer name is tried first. A decoder name counts only if that decoder is for audio, so
    // the name of a video codec is refused.
    if (av_find_input_format(name.c_str()))
        return true;
    const AVCodec *codec = avcodec_find_decoder_by_name(name.c_str());
    return codec && codec->type == AVMEDIA_TYPE_AUDIO;
}

} // namespace qim::platform
