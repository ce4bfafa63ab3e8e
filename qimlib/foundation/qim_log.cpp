/*
 * Formats printf-style text of any length and appends it either to a caller's stream or to a named
 * file that is reopened for every write. Tabs for the current indent go before text that starts a
 * line. atLineStart_ tracks whether the next write begins a line, and writeFailed_ records a lost
 * write.
 */
#include "foundation/qim_log.h"

#include "platform/files/qim_fs.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const char kFrameLine[] = "+------------------------------------------------------+\n";

// vsnprintf into a string of whatever size the text needs: log lines are never cut.
std::string FormatV(const char *format, va_list args)
{
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    // Tries a 1024-byte stack buffer on a copy of the arguments; only longer text takes a second
    // pass with the original list. Example: a 1500-character line measures 1500, so a 1501-byte
    // string receives it and is then trimmed of the terminator.
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, static_cast<size_t>(needed));
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

} // namespace

CLog::CLog(const char *fileName) : fileName_(fileName) {}

bool CLog::Emit(const char *data, size_t size, bool indentDue)
{
    qim::platform::FilePtr file;
    std::FILE *out = stream_;
    if (!out) {
        // The first successful open truncates with "wt" and later opens append. One writer's
        // output therefore accumulates, while a new writer on the same name starts over.
        file = qim::platform::OpenFile(fileName_.Str(), firstOpen_ ? "wt" : "a");
        if (!file) {
            writeFailed_ = true;
            return false;
        }
        firstOpen_ = false;
        out = file.get();
    }
    if (indentDue)
        for (int i = 0; i < indent_; ++i)
            std::fputc('\t', out);
    // A short write or a failed flush only sets writeFailed_. The call still returns true because
    // the file was reached.
    if (std::fwrite(data, 1, size, out) != size || std::fflush(out) != 0)
        writeFailed_ = true;
    return true;
}

void CLog::WriteFormatted(bool lineEnd, const char *format, va_list args)
{
    if (!enabled_)
        return;
    std::string text = FormatV(format, args);
    if (lineEnd)
        text += '\n';
    // A skipped write (file cannot be opened) leaves the line state as it was.
    if (Emit(text.data(), text.size(), atLineStart_))
        atLineStart_ = lineEnd;
}

void CLog::Write(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    WriteFormatted(false, format, args);
    va_end(args);
}

void CLog::WriteLine(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    WriteFormatted(true, format, args);
    va_end(args);
}

void CLog::WriteSection(const char *format, ...)
{
    if (!enabled_)
        return;
    va_list args;
    va_start(args, format);
    const std::string title = FormatV(format, args);
    va_end(args);
    std::string text = "\n";
    text += kFrameLine;
    text += '\t';
    text += title;
    text += '\n';
    text += kFrameLine;
    text += '\n';
    // Frames start with a blank line, ignore the indent and leave the writer at a line start.
    if (Emit(text.data(), text.size(), false))
        atLineStart_ = true;
}

void CLog::NewLines(int count)
{
    // Each newline goes through Write, so it is indented when the log is at a line start. The flag
    // is forced true afterwards, even when count is 0.
    for (int i = 0; i < count; ++i)
        Write("\n");
    atLineStart_ = true;
}

// Clamped to 0..kMaxIndent: at indent 30, Indent(5) gives 32, and Unindent(40) gives 0.
void CLog::Indent(int n) { indent_ = std::min(indent_ + n, kMaxIndent); }
void CLog::Unindent(int n) { indent_ = std::max(indent_ - n, 0); }
void CLog::SetIndent(int n) { indent_ = std::clamp(n, 0, kMaxIndent); }

void CLog::WriteKeyValue(const char *key, const char *value) { WriteLine("%s = %s", key, value); }

void CLog::BeginBlock()
{
    WriteLine("{");
    Indent(1);
}

void CLog::EndBlock()
{
    // Unindenting first puts the closing brace at the same depth as its opening one.
    Unindent(1);
    WriteLine("}");
}

void CLog::BeginNamedBlock(const char *first, const char *second)
{
    WriteLine("%s %s", first, second);
    BeginBlock();
}

void CLog::EndNamedBlock() { EndBlock(); }
