#pragma once
// CScriptStream: the text stream the script parser reads, with the line reader's failed state.

#include "foundation/qim_string.h"
#include "platform/qim_large_memory.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CProperty;

// One problem the parser found in a script, at its line (0 for the file as a whole).
struct CScriptProblem {
    int line = 0;
    std::string text;
};

// What a checker learns from a load besides the entities: every problem, and the line of every
// property (kept here rather than in each property, which would grow every script in memory).
struct CScriptDiagnostics {
    std::vector<CScriptProblem> problems;
    std::unordered_map<const CProperty *, int> propertyLines;
    // The property's line, 0 when it was not read from the file.
    int LineOf(const CProperty *property) const
    {
        const auto found = propertyLines.find(property);
        return found == propertyLines.end() ? 0 : found->second;
    }
};

class CScriptStream {
public:
    // Longest line the reader keeps; a longer one is cut and fails the stream.
    static constexpr int kMaxLineLength = 255;

    // Reads from `file` (not owned; may be null, which reads as an empty stream). The file is read
    // ahead in blocks: nothing else should read it while the stream does.
    explicit CScriptStream(std::FILE *file);
    CScriptStream(const CScriptStream &) = delete;
    CScriptStream &operator=(const CScriptStream &) = delete;

    // Reads one raw line as Windows text mode does (CR before LF dropped), at most kMaxLineLength
    // characters. The stream fails when nothing could be read at the end, or when the line was longer.
    void ReadRawLine(std::string &line);

    bool Failed() const { return failed_; }
    // Whether the line read last held a zero byte or a backslash (most hold neither).
    bool LineHasZero() const { return lineHasZero_; }
    bool LineHasBackslash() const { return lineHasBackslash_; }
    // Number of the line read last, from 1.
    int LineNumber() const { return lineNumber_; }

    // A string the line cleaner may reuse from line to line.
    std::string &Scratch() { return scratch_; }

    // Problems the parser found; only the first is kept in full, unless a list collects them all.
    void ReportProblem(const char *what);
    void CollectDiagnostics(CScriptDiagnostics *diagnostics) { diagnostics_ = diagnostics; }
    // Notes that the property was read on the current line, when diagnostics are collected.
    void NoteProperty(const CProperty *property)
    {
        if (diagnostics_)
            diagnostics_->propertyLines[property] = lineNumber_;
    }
    // Stops the reading after a problem that makes the rest of the file unusable.
    void Stop(const char *what);
    int ProblemCount() const { return problemCount_; }
    // "line N: what" of the first problem, empty when there was none.
    const std::string &FirstProblem() const { return firstProblem_; }

private:
    static constexpr size_t kBlockSize = 65536;

    // Refills the block; false at the end of the file.
    bool Fill();

    std::FILE *file_;
    // From the large-block allocator, uncleared: the block of the previous script is reused.
    std::unique_ptr<char[], qim::platform::LargeDelete> block_;
    size_t position_ = 0;
    size_t length_ = 0;
    std::string scratch_;
    bool failed_ = false;
    bool lineHasZero_ = false;
    bool lineHasBackslash_ = false;
    int lineNumber_ = 0;
    int problemCount_ = 0;
    std::string firstProblem_;
    CScriptDiagnostics *diagnostics_ = nullptr;
};

// Reads and cleans one script line into `line`: 0 for a line to use, -1 for an empty line,
// -2 for a comment, -3 for a line of blanks. A doubled backslash starts a trailing comment.
int ReadScriptLine(CScriptStream &stream, CString &line);
