#include "foundation/qim_script_stream.h"

#include <cstring>

namespace {

// Characters that end a run of ordinary ones: line ends, and those the line cleaner looks for.
struct CStopSet {
    constexpr CStopSet()
    {
        for (unsigned char ch : {'\n', '\r', '\0', '\\'})
            stop[ch] = true;
    }
    bool stop[256] = {};
};
constexpr CStopSet kStops;

} // namespace

CScriptStream::CScriptStream(std::FILE *file) : file_(file), block_(nullptr, qim::platform::LargeDelete{kBlockSize})
{
    if (file_)
        block_.reset(static_cast<char *>(qim::platform::AllocateLarge(kBlockSize)));
}

bool CScriptStream::Fill()
{
    position_ = 0;
    length_ = file_ ? std::fread(block_.get(), 1, kBlockSize, file_) : 0;
    return length_ > 0;
}

void CScriptStream::ReadRawLine(std::string &line)
{
    line.clear();
    lineHasZero_ = lineHasBackslash_ = false;
    if (failed_)
        return;
    ++lineNumber_;
    if (!file_) {
        failed_ = true;
        return;
    }
    bool extracted = false;
    for (;;) {
        if (position_ == length_ && !Fill()) {
            // Like a standard getline: hitting the end with nothing taken is a failure.
            if (!extracted)
                failed_ = true;
            return;
        }
        extracted = true;
        // Ordinary characters up to a line feed or carriage return are taken as one run.
        const char *start = block_.get() + position_;
        const char *end = block_.get() + length_;
        const char *p = start;
        while (p < end) {
            if (kStops.stop[static_cast<unsigned char>(*p)]) {
                if (*p == '\n' || *p == '\r')
                    break;
                (*p == '\\' ? lineHasBackslash_ : lineHasZero_) = true;
            }
            ++p;
        }
        if (p > start) {
            const size_t run = static_cast<size_t>(p - start);
            const size_t room = static_cast<size_t>(kMaxLineLength) - line.size();
            if (run > room) {
                line.append(start, room);
                position_ += room + 1;
                failed_ = true;
                return;
            }
            line.append(start, run);
            position_ += run;
            continue;
        }
        char ch = block_[position_++];
        if (ch == '\r') {
            // A carriage return before a line feed is dropped; elsewhere it is text.
            if (position_ < length_ || Fill()) {
                if (block_[position_] == '\n') {
                    ++position_;
                    ch = '\n';
                }
            }
        }
        if (ch == '\n')
            return;
        if (static_cast<int>(line.size()) == kMaxLineLength) {
            failed_ = true;
            return;
        }
        line += ch;
    }
}

void CScriptStream::ReportProblem(const char *what)
{
    if (problemCount_++ == 0)
        firstProblem_ = "line " + std::to_string(lineNumber_) + ": " + what;
    if (diagnostics_)
        diagnostics_->problems.push_back({lineNumber_, what});
}

void CScriptStream::Stop(const char *what)
{
    ReportProblem(what);
    failed_ = true;
}

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }

} // namespace

int ReadScriptLine(CScriptStream &stream, CString &line)
{
    std::string &raw = stream.Scratch();
    stream.ReadRawLine(raw);
    const bool tooLong = stream.Failed() && static_cast<int>(raw.size()) == CScriptStream::kMaxLineLength;
    if (tooLong)
        stream.ReportProblem("line longer than 255 characters; the rest of the file is not read");

    // The line is a C string from here on: a zero byte ends it.
    if (stream.LineHasZero())
        if (const void *zero = std::memchr(raw.data(), 0, raw.size()))
            raw.resize(static_cast<size_t>(static_cast<const char *>(zero) - raw.data()));
    // Emptied by a move from an empty string, which keeps the caller's storage from line to line
    // and needs no length count.
    line = CString();
    if (raw.empty())
        return -1;
    const auto isComment = [&](size_t at) { return at + 1 < raw.size() && raw[at] == '/' && raw[at + 1] == '/'; };
    if (isComment(0))
        return -2;
    size_t first = 0;
    while (first < raw.size() && IsBlank(raw[first]))
        ++first;
    if (first == raw.size())
        return -3;
    if (isComment(first))
        return -2;

    // Trailing comment: cut before the rightmost doubled backslash (most lines have no backslash).
    if (stream.LineHasBackslash()) {
        for (size_t i = raw.size() - 1; i > 0; --i) {
            if (raw[i] == '\\' && raw[i - 1] == '\\') {
                raw.resize(i - 1);
                break;
            }
        }
    }
    // Spaces and tabs trimmed on both sides (a line feed cannot be left inside).
    size_t end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\t'))
        --end;
    // The line holds no line feed, so the blanks skipped above were spaces and tabs.
    const size_t begin = first < end ? first : end;
    raw.resize(end);
    line.Assign(raw.c_str() + begin);
    return 0;
}
