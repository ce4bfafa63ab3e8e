#include "foundation/qim_script_stream.h"

#include <cstring>

void CScriptStream::ReadRawLine(std::string &line)
{
    line.clear();
    if (failed_)
        return;
    ++lineNumber_;
    if (!file_) {
        failed_ = true;
        return;
    }
    bool extracted = false;
    for (;;) {
        int ch = std::fgetc(file_);
        if (ch == EOF) {
            // Like a standard getline: hitting the end with nothing taken is a failure.
            if (!extracted)
                failed_ = true;
            return;
        }
        extracted = true;
        if (ch == '\r') {
            const int next = std::fgetc(file_);
            if (next == '\n')
                ch = '\n';
            else if (next != EOF)
                std::ungetc(next, file_);
        }
        if (ch == '\n')
            return;
        if (static_cast<int>(line.size()) == kMaxLineLength) {
            failed_ = true;
            return;
        }
        line += static_cast<char>(ch);
    }
}

void CScriptStream::ReportProblem(const char *what)
{
    if (problemCount_++ == 0)
        firstProblem_ = "line " + std::to_string(lineNumber_) + ": " + what;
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
    std::string raw;
    stream.ReadRawLine(raw);
    const bool tooLong = stream.Failed() && static_cast<int>(raw.size()) == CScriptStream::kMaxLineLength;
    if (tooLong)
        stream.ReportProblem("line longer than 255 characters; the rest of the file is not read");

    // The line is a C string from here on: a zero byte ends it.
    raw.resize(std::strlen(raw.c_str()));
    line = CString();
    if (raw.empty())
        return -1;
    if (raw.compare(0, 2, "//") == 0)
        return -2;
    size_t first = 0;
    while (first < raw.size() && IsBlank(raw[first]))
        ++first;
    if (first == raw.size())
        return -3;
    if (raw.compare(first, 2, "//") == 0)
        return -2;

    // Trailing comment: cut before the rightmost doubled backslash.
    for (size_t i = raw.size() - 1; i > 0; --i) {
        if (raw[i] == '\\' && raw[i - 1] == '\\') {
            raw.resize(i - 1);
            break;
        }
    }
    const size_t end = raw.find_last_not_of(" \t");
    if (end == std::string::npos)
        raw.clear();
    else
        raw.resize(end + 1);
    const size_t begin = raw.find_first_not_of(" \t");
    line = CString(begin == std::string::npos ? std::string() : raw.substr(begin));
    return 0;
}
