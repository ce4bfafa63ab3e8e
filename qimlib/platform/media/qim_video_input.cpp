/*
 * Adapts a FilePtr from the file layer to FFmpeg custom I/O. The input owns a 64 KiB av_malloc
 * buffer and a read-only AVIOContext whose read and seek callbacks get this object as opaque and
 * use stdio calls on file_. The size is taken once, at construction, from BytesLeft; a negative
 * result keeps -1, and AVSEEK_SIZE then answers ENOSYS. The object must outlive any demuxer that
 * reads through GetContext.
 */
#include "platform/media/qim_video_input.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <sys/types.h>

namespace qim::platform {

namespace {
constexpr int kBufferSize = 64 * 1024;
}

std::unique_ptr<CVideoInput> CVideoInput::Open(const std::string &path)
{
    FilePtr file = OpenFile(path, "rb");
    if (!file)
        return nullptr;
    return FromFile(std::move(file));
}

// Failing to allocate the buffer or the context also yields null, so a returned input always has a
// context.
std::unique_ptr<CVideoInput> CVideoInput::FromFile(FilePtr file)
{
    if (!file)
        return nullptr;
    std::unique_ptr<CVideoInput> input(new CVideoInput(std::move(file)));
    if (!input->io_)
        return nullptr;
    return input;
}

CVideoInput::CVideoInput(FilePtr file) : file_(std::move(file))
{
    const long long left = BytesLeft(file_.get());
    size_ = left < 0 ? -1 : int64_t(left);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
    if (!buffer)
        return;
    io_ = avio_alloc_context(buffer, kBufferSize, 0, this, &CVideoInput::Read, nullptr, &CVideoInput::Seek);
    if (!io_)
        av_free(buffer);
}

CVideoInput::~CVideoInput()
{
    if (io_) {
        // The context may have swapped its buffer for another one: free the one it holds now.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

// Short reads pass through as counts. Only a read of zero bytes, end and error alike, is reported
// as AVERROR_EOF.
int CVideoInput::Read(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<CVideoInput *>(opaque);
    if (size <= 0)
        return 0;
    const size_t got = std::fread(buffer, 1, size_t(size), self->file_.get());
    if (got == 0)
        return AVERROR_EOF;
    return int(got);
}

int64_t CVideoInput::Seek(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<CVideoInput *>(opaque);
    // AVSEEK_FORCE is only a hint and is stripped. The new position is returned through ftello, as
    // FFmpeg expects of a seek callback.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return self->size_ >= 0 ? self->size_ : AVERROR(ENOSYS);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return AVERROR(EINVAL);
    if (fseeko(self->file_.get(), off_t(offset), whence) != 0)
        return AVERROR(EIO);
    const off_t at = ftello(self->file_.get());
    return at < 0 ? AVERROR(EIO) : int64_t(at);
}

} // namespace qim::platform
