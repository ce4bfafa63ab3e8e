#pragma once
// CLog: plain-text log writer with tab indentation; also writes entity script files.

#include "foundation/qim_string.h"

#include <cstdarg>
#include <cstdio>

class CLog {
public:
    static constexpr int kMaxIndent = 32;

    explicit CLog(const char *fileName);
    explicit CLog(const CString &fileName) : CLog(fileName.GetBuffer()) {}
    // Writes to an open stream (standard output, say) instead of a file; the stream is not closed.
    explicit CLog(std::FILE *stream) : stream_(stream) {}
    virtual ~CLog() = default;
    CLog(const CLog &) = delete;
    CLog &operator=(const CLog &) = delete;

    void Write(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void WriteLine(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void WriteSection(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void NewLines(int count);

    void Indent(int n);
    void Unindent(int n);
    void SetIndent(int n);
    int GetIndent() const { return indent_; }

    void WriteKeyValue(const char *key, const char *value);
    void BeginBlock();
    void EndBlock();
    void BeginNamedBlock(const char *first, const char *second);
    void EndNamedBlock();

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool flag) { enabled_ = flag; }
    const CString &GetFileName() const { return fileName_; }
    // True once a write could not reach the file.
    bool WriteFailed() const { return writeFailed_; }

private:
    // Appends raw bytes to the file (opening it, truncating on the first open of this writer).
    // False when the file cannot be opened: the write is skipped.
    bool Emit(const char *data, size_t size, bool indentDue);
    void WriteFormatted(bool lineEnd, const char *format, va_list args);

    CString fileName_;
    std::FILE *stream_ = nullptr;
    int indent_ = 0;
    bool enabled_ = true;
    bool atLineStart_ = true;
    bool firstOpen_ = true;
    bool writeFailed_ = false;
};
