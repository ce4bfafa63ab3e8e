/*
 * Turns a CVideoInput's bytes into pictures and sound handed to a CVideoSink. Open wraps the
 * input's I/O context in a demuxer and picks the best picture stream, which must decode, then the
 * best sound stream related to it; a sound stream that fails only drops the sound. DecodeNext
 * reads one packet, feeds it to the matching codec and pulls every finished frame: pictures are
 * scaled to BGRA at the output size straight into the sink's buffer, and sound is resampled to
 * 16-bit stereo at the info's rate. After a failed read Drain empties both codecs once, and later
 * calls return false until Rewind seeks back and resets the timing and resampler state.
 */
#include "platform/media/qim_video_decoder.h"

#include "platform/media/qim_video_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace qim::platform {

namespace {

// Largest width or height accepted for the stream as opened, for a requested output size and for
// each decoded frame.
constexpr int kMaxSide = 8192;
// Rates the mixer plays; a clip outside them is resampled to the nearest.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

AVCodecContext *OpenCodec(const AVStream *stream, int threads)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    context->thread_count = threads;
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Short codec name from FFmpeg's descriptor table; "unknown" for an id that has no descriptor.
const char *CodecName(const AVCodecContext *context)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(context->codec_id);
    return descriptor ? descriptor->name : "unknown";
}

} // namespace

// The log level is set once per process, on the first open, and kept at fatal-only unless the
// QIM_DEBUG environment variable is set. When OpenStreams fails, the partly built decoder dies
// with its unique_ptr, and its destructor frees whatever had been allocated by then.
std::unique_ptr<CVideoDecoder> CVideoDecoder::Open(std::unique_ptr<CVideoInput> input, int threads, std::string &error)
{
    // The libraries' complaints about damaged files would go to stderr; the caller reports failures.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        if (!std::getenv("QIM_DEBUG"))
            av_log_set_level(AV_LOG_FATAL);
    });
    if (!input) {
        error = "cannot open the file";
        return nullptr;
    }
    std::unique_ptr<CVideoDecoder> decoder(new CVideoDecoder());
    decoder->input_ = std::move(input);
    if (!decoder->OpenStreams(threads, error))
        return nullptr;
    return decoder;
}

// Fills format_, the codecs and info_ in order. Each failure returns with `error` set and leaves
// the members set so far to the destructor. The demuxer reads through the input's AVIOContext with
// no file name, so the format is found from the content.
bool CVideoDecoder::OpenStreams(int threads, std::string &error)
{
    format_ = avformat_alloc_context();
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!format_ || !frame_ || !packet_) {
        error = "out of memory";
        return false;
    }
    format_->pb = input_->GetContext();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        format_ = nullptr;
        error = "not a video file this program can read";
        return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        error = "the file's streams cannot be read";
        return false;
    }
    // FFmpeg's own ranking picks the stream. A negative result is an error code, stored as the
    // index and rejected just below.
    videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) {
        error = "the file holds no picture";
        return false;
    }
    const AVStream *stream = format_->streams[videoIndex_];
    video_ = OpenCodec(stream, threads);
    if (!video_) {
        error = "no decoder for the file's picture";
        return false;
    }
    // The codec's size from the stream parameters must fit 1..kMaxSide, the range SetOutputSize
    // accepts, because it becomes the default output size.
    if (video_->width <= 0 || video_->height <= 0 || video_->width > kMaxSide || video_->height > kMaxSide) {
        error = "the picture's size is not usable";
        return false;
    }
    info_.container = format_->iformat && format_->iformat->name ? format_->iformat->name : "unknown";
    info_.videoCodec = CodecName(video_);
    info_.width = video_->width;
    info_.height = video_->height;
    // The average rate is preferred and the real base rate used otherwise; a missing or absurd
    // value becomes 30. For example, 30000/1001 gives about 29.97, while 0/0 from both rates, or a
    // rate of 2000, gives 30.
    AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                         : stream->r_frame_rate;
    info_.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    if (!(info_.frameRate > 0.5 && info_.frameRate < 1000.0))
        info_.frameRate = 30.0;
    // The container's duration, in AV_TIME_BASE units, is tried first, then the stream's own in
    // its time base; with neither positive the info keeps 0.
    if (format_->duration > 0)
        info_.duration = double(format_->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        info_.duration = double(stream->duration) * av_q2d(stream->time_base);
    // videoBase_ of 0 marks a stream without a usable time base, and ReceivePictures then spaces
    // pictures by the frame rate. videoStart_ is subtracted from every stamp so the first picture
    // comes out near 0 seconds.
    videoBase_ = stream->time_base.num > 0 && stream->time_base.den > 0 ? av_q2d(stream->time_base) : 0.0;
    videoStart_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    outWidth_ = info_.width;
    outHeight_ = info_.height;

    // A related sound stream that fails to open, has no rate or channels, or gets no resampler is
    // dropped. The clip then plays silent instead of failing.
    audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (audioIndex_ >= 0) {
        audio_ = OpenCodec(format_->streams[audioIndex_], 1);
        if (audio_ && audio_->sample_rate > 0 && audio_->ch_layout.nb_channels > 0) {
            info_.audioCodec = CodecName(audio_);
            info_.audioChannels = audio_->ch_layout.nb_channels;
            // The resampler's output rate is this clamped one: a 4000 Hz track is converted to
            // 8000 Hz, a 384000 Hz track to 192000, and 44100 passes unchanged. It must be set
            // before SetUpResampler, which reads info_.audioRate.
            info_.audioRate = std::clamp(audio_->sample_rate, kMinRate, kMaxRate);
            if (!SetUpResampler(audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate))
                avcodec_free_context(&audio_);
        } else {
            avcodec_free_context(&audio_);
        }
        if (!audio_) {
            audioIndex_ = -1;
            info_.audioCodec.clear();
            info_.audioRate = 0;
            info_.audioChannels = 0;
        }
    }
    return true;
}

// Each free call here accepts a null pointer, and the two that would not are guarded, so a decoder
// whose OpenStreams stopped early is torn down the same way. inLayout_ is uninitialised before it
// is freed because the layout copy may own an allocated channel map.
CVideoDecoder::~CVideoDecoder()
{
    av_freep(&samples_);
    swr_free(&resampler_);
    if (inLayout_)
        av_channel_layout_uninit(inLayout_);
    av_freep(&inLayout_);
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&audio_);
    avcodec_free_context(&video_);
    // The I/O context is the input's: closing the format leaves it alone (custom I/O).
    if (format_)
        avformat_close_input(&format_);
}

// Takes effect from the next picture: sws_getCachedContext builds a new scaler when the output
// size differs from the cached one. From then on the sink must supply width * height * 4 bytes.
bool CVideoDecoder::SetOutputSize(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    outWidth_ = width;
    outHeight_ = height;
    return true;
}

// Each call reads at most one packet. Any negative read, end of file or error alike, ends the
// stream; after Drain, drained_ makes later calls return false without touching the demuxer until
// Rewind. The first packet offset of each stream is recorded once, for Rewind's choice of the
// stream to seek on.
bool CVideoDecoder::DecodeNext(CVideoSink &sink)
{
    if (drained_)
        return false;
    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
        // The end, or a file cut short or damaged: what the decoders still hold comes out.
        Drain(sink);
        return false;
    }
    if (packet_->stream_index == videoIndex_ && videoFirstPos_ < 0)
        videoFirstPos_ = packet_->pos;
    if (packet_->stream_index == audioIndex_ && audioFirstPos_ < 0)
        audioFirstPos_ = packet_->pos;
    // Packets of other streams, or of a sound stream that was dropped, are only unreferenced.
    if (packet_->stream_index == videoIndex_) {
        // A packet the decoder refuses is skipped; the pictures it still holds come out all the same.
        avcodec_send_packet(video_, packet_);
        ReceivePictures(sink);
    } else if (audio_ && packet_->stream_index == audioIndex_) {
        avcodec_send_packet(audio_, packet_);
        ReceiveSamples(sink);
    }
    av_packet_unref(packet_);
    return true;
}

// A null packet puts a codec into draining mode, so the receive loops pull out every frame it
// still buffers. After that the codec accepts no more packets until Rewind flushes it.
void CVideoDecoder::Drain(CVideoSink &sink)
{
    drained_ = true;
    avcodec_send_packet(video_, nullptr);
    ReceivePictures(sink);
    if (audio_) {
        avcodec_send_packet(audio_, nullptr);
        ReceiveSamples(sink);
    }
}

bool CVideoDecoder::Rewind()
{
    // Seeking on the picture's key frames may land after the first sound packets (the sound would
    // come back shorter): seek on the stream whose first packet comes first in the file.
    const bool bySound = audio_ && audioFirstPos_ >= 0 && (videoFirstPos_ < 0 || audioFirstPos_ < videoFirstPos_);
    const int index = bySound ? audioIndex_ : videoIndex_;
    const int64_t start = format_->streams[index]->start_time;
    // The seek targets the chosen stream's start_time (0 when unknown), landing at or before a key
    // frame. If that fails, a seek to 0 over any stream is tried, and false is returned only when
    // both fail.
    if (av_seek_frame(format_, index, start != AV_NOPTS_VALUE ? start : 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format_, -1, INT64_MIN, 0, 0, 0) < 0)
        return false;
    // Flushing drops the frames the codecs still hold and lifts the draining state that Drain
    // left.
    avcodec_flush_buffers(video_);
    if (audio_)
        avcodec_flush_buffers(audio_);
    if (resampler_) {
        // Whatever the resampler still holds belongs to the end of the previous pass.
        swr_close(resampler_);
        if (swr_init(resampler_) < 0)
            swr_free(&resampler_);
    }
    // With lastTime_ back at -1, an unstamped first picture gets -1 + 1/30, which is negative, and
    // ReceivePictures clamps it to 0.
    drained_ = false;
    lastTime_ = -1.0;
    return true;
}

// Pulls every picture the codec has ready. The time is the stamp minus videoStart_, in seconds: a
// base of 1/90000, a start of 3600 and a stamp of 6600 give 3000/90000, about 0.033 s. Without a
// stamp or a base, the time is the previous one plus one frame period, and a negative or
// non-finite result is replaced by that and clamped at 0.
void CVideoDecoder::ReceivePictures(CVideoSink &sink)
{
    while (avcodec_receive_frame(video_, frame_) >= 0) {
        const int64_t stamp = frame_->best_effort_timestamp;
        double time = stamp != AV_NOPTS_VALUE && videoBase_ > 0.0 ? double(stamp - videoStart_) * videoBase_
                                                                   : lastTime_ + 1.0 / info_.frameRate;
        if (!std::isfinite(time) || time < 0.0)
            time = std::max(0.0, lastTime_ + 1.0 / info_.frameRate);
        lastTime_ = time;
        // A null buffer skips this picture, but lastTime_ has already advanced, so later unstamped
        // pictures keep their spacing.
        uint8_t *out = sink.BeginPicture(time);
        if (!out) {
            av_frame_unref(frame_);
            continue;
        }
        bool filled = false;
        // Frames whose own size is outside 1..kMaxSide are not converted, and the sink still gets
        // EndPicture(false) for the buffer it lent. The scaler writes packed BGRA rows of
        // outWidth_ * 4 bytes, as the sink's buffer expects.
        if (frame_->width > 0 && frame_->height > 0 && frame_->width <= kMaxSide && frame_->height <= kMaxSide) {
            scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, AVPixelFormat(frame_->format),
                                           outWidth_, outHeight_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                           nullptr);
            if (scaler_) {
                uint8_t *planes[4] = {out, nullptr, nullptr, nullptr};
                int pitches[4] = {outWidth_ * 4, 0, 0, 0};
                filled = sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, pitches) > 0;
            }
        }
        sink.EndPicture(filled);
        av_frame_unref(frame_);
    }
}

// Rebuilds the resampler for a given input layout, format and rate, always to S16 stereo at
// info_.audioRate. On any failure resampler_ is null, and inLayout_, inFormat_ and inRate_ keep
// their old values, so the next frame that differs from them tries again. inLayout_ lives on the
// heap because the header only declares AVChannelLayout.
bool CVideoDecoder::SetUpResampler(const AVChannelLayout &layout, int format, int rate)
{
    swr_free(&resampler_);
    if (rate <= 0 || layout.nb_channels <= 0 || format < 0)
        return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, info_.audioRate, const_cast<AVChannelLayout *>(&layout),
                            AVSampleFormat(format), rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return false;
    }
    if (!inLayout_)
        inLayout_ = static_cast<AVChannelLayout *>(av_mallocz(sizeof(AVChannelLayout)));
    if (!inLayout_) {
        swr_free(&resampler_);
        return false;
    }
    // On the first, zeroed allocation this does nothing; later it releases the previous layout's
    // channel map before the copy.
    av_channel_layout_uninit(inLayout_);
    if (av_channel_layout_copy(inLayout_, &layout) < 0) {
        swr_free(&resampler_);
        return false;
    }
    inFormat_ = format;
    inRate_ = rate;
    return true;
}

// Each sound frame is checked against the resampler's input setup, which is rebuilt when the
// decoder changes format, rate or layout mid-stream. Frames that cannot be converted are dropped.
void CVideoDecoder::ReceiveSamples(CVideoSink &sink)
{
    while (avcodec_receive_frame(audio_, frame_) >= 0) {
        // A frame whose layout differs from the one the resampler reads would be read past its end.
        if (frame_->format != inFormat_ || frame_->sample_rate != inRate_ ||
            !inLayout_ || av_channel_layout_compare(&frame_->ch_layout, inLayout_) != 0) {
            if (!SetUpResampler(frame_->ch_layout, frame_->format, frame_->sample_rate)) {
                av_frame_unref(frame_);
                continue;
            }
        }
        const int in = frame_->nb_samples;
        if (!resampler_) {
            av_frame_unref(frame_);
            continue;
        }
        // An upper bound on the output for `in` input samples, including what the resampler has
        // buffered. For example, 1024 samples at 48000 Hz going to 44100 give roughly 941 plus the
        // buffered delay. The buffer holds that many stereo frames (two int16 values each), grows
        // when needed and never shrinks.
        const int out = swr_get_out_samples(resampler_, in);
        if (in > 0 && out > 0) {
            if (out > samplesCapacity_) {
                av_freep(&samples_);
                samplesCapacity_ = 0;
                samples_ = static_cast<int16_t *>(av_malloc(size_t(out) * 2 * sizeof(int16_t)));
                if (samples_)
                    samplesCapacity_ = out;
            }
            if (samples_) {
                auto *target = reinterpret_cast<uint8_t *>(samples_);
                // Capacity and the result count frames per channel, as swr_convert does; the
                // `made` frames reach the sink interleaved.
                const int made = swr_convert(resampler_, &target, samplesCapacity_,
                                             const_cast<const uint8_t **>(frame_->extended_data), in);
                if (made > 0)
                    sink.Samples(samples_, made);
            }
        }
        av_frame_unref(frame_);
    }
}

} // namespace qim::platform
