/*
 * Wraps an FFmpeg demuxer around one Source, which is either a file opened through the engine's
 * file functions or a block of bytes, read through custom I/O callbacks. OpenFile, OpenMemory and
 * OpenBytes each close what was open, set a new Source and call Open. Open builds the I/O context
 * over the Source, then opens and probes the format. Reopen closes, rewinds the same Source and
 * calls Open again. The I/O context points at the Source, so a Source is replaced only after Close
 * has freed that context.
 */
#include "platform/media/qim_media_input.h"

#include "platform/files/qim_fs.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qim::platform {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;

// FFmpeg talks on stderr about every odd byte; the reasons that matter reach the user through
// GetError. QIM_DEBUG lets its warnings through.
void QuietenLibraries()
{
    // call_once sets the library's log level once per process, however many inputs are opened and
    // from however many threads.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(std::getenv("QIM_DEBUG") ? AV_LOG_WARNING : AV_LOG_QUIET); });
}

} // namespace

std::string MediaErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // An error code that av_strerror has no text for becomes "error N".
    if (av_strerror(error, text, sizeof text) < 0)
        std::snprintf(text, sizeof text, "error %d", error);
    return text;
}

struct CMediaInput::Source {
    // A file of the disk or of a mounted archive...
    std::string path;
    FilePtr file;
    // ...or bytes in memory, the caller's or kept here.
    std::vector<uint8_t> kept;
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t position = 0;

    bool Rewind()
    {
        position = 0;
        // A memory source rewinds by resetting its position. A Source with neither bytes nor a
        // file succeeds only when its size is zero.
        if (data || !file)
            return data != nullptr || size == 0;
        return std::fseek(file.get(), 0, SEEK_SET) == 0;
    }

    int Read(uint8_t *to, int bytes)
    {
        if (bytes <= 0)
            return 0;
        size_t got = 0;
        if (file) {
            got = std::fread(to, 1, size_t(bytes), file.get());
        } else if (position < size) {
            got = std::min(size - position, size_t(bytes));
            std::memcpy(to, data + position, got);
            position += got;
        }
        // Zero bytes read is returned as AVERROR_EOF, as a read callback must report the end. This
        // covers a file's end, a read error and used-up memory.
        return got > 0 ? int(got) : AVERROR_EOF;
    }

    // A file's length is its current offset plus the count BytesLeft gives after it, or -1 when
    // either cannot be found.
    int64_t Length()
    {
        if (!file)
            return int64_t(size);
        const long long here = std::ftell(file.get());
        if (here < 0)
            return -1;
        const long long left = BytesLeft(file.get());
        return left < 0 ? -1 : here + left;
    }

    int64_t Seek(int64_t offset, int whence)
    {
        // AVSEEK_FORCE is stripped from `whence`. AVSEEK_SIZE asks only for the length and does
        // not move.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return Length();
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = file ? int64_t(std::ftell(file.get())) : int64_t(position);
        else if (whence == SEEK_END)
            base = Length();
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        // Refuses a target before the start or one that would pass INT64_MAX. For example, base 10
        // with offset -20 returns EINVAL.
        if (base < 0 || (offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
            return AVERROR(EINVAL);
        const int64_t target = base + offset;
        if (file) {
            if (target > LONG_MAX || std::fseek(file.get(), long(target), SEEK_SET) != 0)
                return AVERROR(EIO);
            return target;
        }
        // A memory seek past the end leaves the position at the end, so the next Read gives EOF,
        // while the requested target is still returned.
        position = size_t(std::min<int64_t>(target, int64_t(size)));
        return target;
    }
};

namespace {

int ReadPacket(void *opaque, uint8_t *buffer, int bytes)
{
    return static_cast<CMediaInput::Source *>(opaque)->Read(buffer, bytes);
}

int64_t SeekSource(void *opaque, int64_t offset, int whence)
{
    return static_cast<CMediaInput::Source *>(opaque)->Seek(offset, whence);
}

// Playlists and concatenations name further files or URLs: a media file reads only itself.
int RefuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **) { return AVERROR(EPERM); }

} // namespace

CMediaInput::CMediaInput() = default;

CMediaInput::~CMediaInput() { Close(); }

void CMediaInput::Close()
{
    if (context_)
        avformat_close_input(&context_);
    if (io_) {
        // The buffer is freed through io_ because the library may have replaced the one Open
        // passed in. The format context is closed first, since it refers to io_.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

bool CMediaInput::OpenFile(const std::string &path)
{
    Close();
    source_ = std::make_unique<Source>();
    source_->path = path;
    source_->file = qim::platform::OpenFile(path, "rb");
    if (!source_->file) {
        error_ = std::string("cannot open the file: ") + std::strerror(ENOENT);
        return false;
    }
    return Open();
}

bool CMediaInput::OpenMemory(const void *data, size_t size)
{
    Close();
    source_ = std::make_unique<Source>();
    // The caller's bytes are read in place, so they must outlive this input and every Reopen of
    // it.
    source_->data = static_cast<const uint8_t *>(data);
    source_->size = data ? size : 0;
    return Open();
}

bool CMediaInput::OpenBytes(std::vector<uint8_t> bytes)
{
    Close();
    source_ = std::make_unique<Source>();
    source_->kept = std::move(bytes);
    source_->data = source_->kept.data();
    source_->size = source_->kept.size();
    return Open();
}

bool CMediaInput::Reopen()
{
    // Close leaves source_ in place, so the same file or bytes are read again from the start.
    Close();
    if (!source_) {
        error_ = "nothing was opened";
        return false;
    }
    if (!source_->Rewind()) {
        error_ = "cannot read the file again";
        return false;
    }
    return Open();
}

bool CMediaInput::Open()
{
    QuietenLibraries();
    error_.clear();
    auto *buffer = static_cast<uint8_t *>(av_malloc(kIoBufferBytes));
    if (!buffer) {
        error_ = MediaErrorText(AVERROR(ENOMEM));
        return false;
    }
    // Read-only (write flag 0), with the Source as the opaque pointer passed to ReadPacket and
    // SeekSource.
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, source_.get(), ReadPacket, nullptr, SeekSource);
    if (!io_) {
        av_free(buffer);
        error_ = MediaErrorText(AVERROR(ENOMEM));
        return false;
    }
    AVFormatContext *context = avformat_alloc_context();
    if (!context) {
        Close();
        error_ = MediaErrorText(AVERROR(ENOMEM));
        return false;
    }
    context->pb = io_;
    // With the custom I/O flag set, avformat_close_input leaves io_ for Close to free.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = RefuseNestedOpen;
    // On failure avformat_open_input frees the context (not our I/O).
    int result = avformat_open_input(&context, nullptr, nullptr, nullptr);
    if (result < 0) {
        // context_ is not set yet, so Close frees only the I/O context and its buffer.
        Close();
        error_ = MediaErrorText(result);
        return false;
    }
    context_ = context;
    // Streams whose parameters the probe could not complete may still decode (as the ffmpeg command
    // goes on after this step fails); without any stream there is nothing to go on with.
    result = avformat_find_stream_info(context_, nullptr);
    if (result < 0 && context_->nb_streams == 0) {
        Close();
        error_ = MediaErrorText(result);
        return false;
    }
    return true;
}

} // namespace qim::platform
