#include "foundation/qim_script_stream.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first `ch` in [from, end), or null: sixteen (or eight) bytes at a time, as lines are short
// and a library call costs more than the search.
char *FindByte(char *from, const char *end, char ch)
{
    char *p = from;
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi8(ch);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern)))
            return p + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    const uint64_t pattern8 = kOnes * static_cast<unsigned char>(ch);
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t x = word ^ pattern8;
        // The lowest flagged byte is the first match (little-endian byte order).
        if (const uint64_t found = (x - kOnes) & ~x & kHighs)
            return p + (__builtin_ctzll(found) >> 3);
    }
    for (; p < end; ++p)
        if (*p == ch)
            return p;
    return nullptr;
}

} // namespace

CScriptStream::CScriptStream(std::FILE *file) : file_(file), block_(nullptr, qim::platform::LargeDelete{kBlockBytes})
{
    if (file_)
        block_.reset(static_cast<char *>(qim::platform::AllocateLarge(kBlockBytes)));
    pending_.resize(kMaxScriptDepth);
}

void CScriptStream::Refill()
{
    const size_t kept = length_ - position_;
    if (kept > 0 && position_ > 0)
        std::memmove(block_.get(), block_.get() + position_, kept);
    position_ = 0;
    length_ = kept;
    nextZero_ = nextBackslash_ = nullptr;
    const size_t read = std::fread(block_.get() + kept, 1, kBlockSize - kept, file_);
    length_ += read;
    atEnd_ = read == 0;
}

const char *CScriptStream::NextOf(char ch, const char *&cached, const char *from)
{
    const char *end = block_.get() + length_;
    if (!cached || cached < from) {
        const void *found = std::memchr(from, ch, static_cast<size_t>(end - from));
        cached = found ? static_cast<const char *>(found) : end;
    }
    return cached;
}

bool CScriptStream::NextRawLine(char *&text, size_t &length)
{
    text = nullptr;
    length = 0;
    lineHasBackslash_ = false;
    if (failed_)
        return false;
    ++lineNumber_;
    if (!file_) {
        failed_ = true;
        return false;
    }
    char *start = nullptr;
    char *newline = nullptr;
    for (;;) {
        start = block_.get() + position_;
        const size_t available = length_ - position_;
        newline = FindByte(start, start + available, '\n');
        // A line is known to be too long without its end, so the block never has to hold one whole.
        if (newline || available > size_t(kMaxLineLength) + 1 || atEnd_)
            break;
        // Moves the bytes: the next pass looks again (and stops at the end of the file).
        Refill();
    }
    char *end = newline ? newline : block_.get() + length_;
    position_ = newline ? static_cast<size_t>(newline + 1 - block_.get()) : length_;
    if (!newline && end == start) {
        // Like a standard getline: hitting the end with nothing taken is a failure.
        failed_ = true;
        return false;
    }
    // A carriage return before a line feed is dropped; elsewhere it is text.
    if (newline && end > start && end[-1] == '\r')
        --end;
    if (end - start > kMaxLineLength) {
        end = start + kMaxLineLength;
        Stop("line longer than 255 characters; the rest of the file is not read");
    }
    // The line is a C string: a zero byte ends it.
    if (const char *zero = NextOf('\0', nextZero_, start); zero < end)
        end = start + (zero - start);
    lineHasBackslash_ = NextOf('\\', nextBackslash_, start) < end;
    text = start;
    length = static_cast<size_t>(end - start);
    return true;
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

// Flattened: the raw line's reading is part of every line's cost.
[[gnu::flatten]] int NextScriptLine(CScriptStream &stream, char *&text, size_t &length)
{
    char *raw = nullptr;
    size_t size = 0;
    const bool read = stream.NextRawLine(raw, size);
    text = raw;
    length = 0;
    if (!read || size == 0)
        return -1;
    // "//" at the start, or after blanks: a comment (checked once the blanks are passed).
    const auto isComment = [&](size_t at) { return at + 1 < size && raw[at] == '/' && raw[at + 1] == '/'; };
    // Blanks are spaces and tabs: a line holds no line feed.
    size_t first = 0;
#if defined(__SSE2__)
    // Indentation of up to fifteen blanks is passed in one step: sixteen bytes are readable from
    // any line of the block.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw));
    const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(blanks)) & 0xFFFFu;
    first = others ? static_cast<size_t>(__builtin_ctz(others)) : 16;
    if (first > size)
        first = size;
#endif
    while (first < size && (raw[first] == ' ' || raw[first] == '\t'))
        ++first;
    if (first == size)
        return -3;
    if (isComment(first))
        return -2;

    // Trailing comment: cut before the rightmost doubled backslash (most lines have no backslash).
    size_t end = size;
    if (stream.LineHasBackslash()) {
        for (size_t i = size - 1; i > 0; --i) {
            if (raw[i] == '\\' && raw[i - 1] == '\\') {
                end = i - 1;
                break;
            }
        }
    }
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\t'))
        --end;
    const size_t begin = first < end ? first : end;
    // Not ended here: a zero byte written now would stall the next wide read of the line.
    text = raw + begin;
    length = end - begin;
    return 0;
}

int ReadScriptLine(CScriptStream &stream, CString &line)
{
    char *text = nullptr;
    size_t length = 0;
    const int result = NextScriptLine(stream, text, length);
    if (result == 0)
        text[length] = '\0';
    line = result == 0 ? CString(text) : CString();
    return result;
}
