#pragma once
// CMediaInput: an FFmpeg demuxer reading through our file layer (case-insensitive names, mounted
// archives) or from bytes in memory, through custom I/O callbacks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;

namespace qim::platform {

// FFmpeg's text for one of its error codes ("Invalid data found when processing input").
std::string MediaErrorText(int error);

class CMediaInput {
public:
    CMediaInput();
    ~CMediaInput();
    CMediaInput(const CMediaInput &) = delete;
    CMediaInput &operator=(const CMediaInput &) = delete;

    // Opens the file at `path` (resolved as OpenFile does), finds its format from the content and
    // reads its stream information. False, with GetError() saying why, when that fails.
    bool OpenFile(const std::string &path);
    // The same over bytes the caller keeps alive and unchanged while the input is open.
    bool OpenMemory(const void *data, size_t size);
    // The same over bytes the input keeps.
    bool OpenBytes(std::vector<uint8_t> bytes);
    // Opens the same source again from its start (a fresh demuxer, as at the first open).
    bool Reopen();
    void Close();

    bool IsOpen() const { return context_ != nullptr; }
    AVFormatContext *GetContext() const { return context_; }
    // Why the last open failed; empty after a successful one.
    const std::string &GetError() const { return error_; }

    struct Source; // where the bytes come from (file or memory), read by the I/O callbacks

private:
    bool Open();

    std::unique_ptr<Source> source_;
    AVIOContext *io_ = nullptr;
    AVFormatContext *context_ = nullptr;
    std::string error_;
};

} // namespace qim::platform
