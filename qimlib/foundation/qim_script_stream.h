#pragma once
// CScriptStream: the text stream the script parser reads, with the line reader's failed state.

#include "foundation/qim_string.h"
#include "platform/system/qim_large_memory.h"

#include <cstdint>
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

// Deepest nesting of entities a script may have; deeper text stops the reading of the file.
constexpr int kMaxScriptDepth = 100;

class CScriptStream {
public:
    // Longest line the reader keeps; a longer one is cut and fails the stream.
    static constexpr int kMaxLineLength = 255;

    // Reads from `file` (not owned; may be null, which reads as an empty stream). The file is read
    // ahead in blocks: nothing else should read it while the stream does.
    explicit CScriptStream(std::FILE *file);
    CScriptStream(const CScriptStream &) = delete;
    CScriptStream &operator=(const CScriptStream &) = delete;

    // The next raw line as Windows text mode reads it (CR before LF dropped), at most
    // kMaxLineLength characters and ended at a zero byte, as a view into the stream's block that
    // stays valid (and writable) until the next read. False when nothing was left to read; a longer
    // line is cut, reported, and fails the stream.
    bool NextRawLine(char *&text, size_t &length);
    // Whether the line read last holds a backslash (most lines hold none).
    bool LineHasBackslash() const { return lineHasBackslash_; }

    bool Failed() const { return failed_; }
    // Number of the line read last, from 1.
    int LineNumber() const { return lineNumber_; }

    // Problems the parser found; only the first is kept in full, unless a list collects them all.
    void ReportProblem(const char *what);
    void CollectDiagnostics(CScriptDiagnostics *diagnostics) { diagnostics_ = diagnostics; }
    bool CollectsDiagnostics() const { return diagnostics_ != nullptr; }
    // Notes the line a property was read on, when diagnostics are collected.
    void NoteProperty(const CProperty *property, int line)
    {
        if (diagnostics_)
            diagnostics_->propertyLines[property] = line;
    }
    // Stops the reading after a problem that makes the rest of the file unusable.
    void Stop(const char *what);
    int ProblemCount() const { return problemCount_; }
    // "line N: what" of the first problem, empty when there was none.
    const std::string &FirstProblem() const { return firstProblem_; }

    // Properties of the entities being read, one list per nesting depth, reused from entity to
    // entity: each entity builds its properties at its end, in one exact allocation. Values are
    // kept as characters, since the lines they came from do not outlive the next read.
    struct PendingProperty {
        const CString *name;
        uint32_t value;
        int line;
    };
    struct PendingProperties {
        std::vector<PendingProperty> properties;
        // Each value followed by a zero byte.
        std::string values;
    };
    PendingProperties &Pending(int depth) { return pending_[static_cast<size_t>(depth)]; }

private:
    static constexpr size_t kBlockSize = size_t(256) << 10;
    static constexpr size_t kBlockBytes = kBlockSize + 16;

    // Moves the unread bytes to the front of the block and reads more after them (none: at the end).
    void Refill();
    // The first `ch` at or after `from` in the read bytes (their end when there is none),
    // remembered until the reading passes it.
    const char *NextOf(char ch, const char *&cached, const char *from);

    std::FILE *file_;
    // From the large-block allocator, uncleared: the block of the previous script is reused. It has
    // room after what is read into it: the last line can always be ended in place, and sixteen
    // bytes can be read from any character of a line (short lines are cut in one piece).
    std::unique_ptr<char[], qim::platform::LargeDelete> block_;
    size_t position_ = 0;
    size_t length_ = 0;
    bool atEnd_ = false;
    // Where the next zero byte and backslash are; null when not yet looked for.
    const char *nextZero_ = nullptr;
    const char *nextBackslash_ = nullptr;
    bool failed_ = false;
    bool lineHasBackslash_ = false;
    int lineNumber_ = 0;
    int problemCount_ = 0;
    std::string firstProblem_;
    CScriptDiagnostics *diagnostics_ = nullptr;
    std::vector<PendingProperties> pending_;
};

// Reads and cleans one script line into `text`/`length` (a view into the stream's block, valid until
// the next read; `text[length]` may be set to a zero byte to end it in place): 0 for a line to use,
// -1 for an empty line, -2 for a comment, -3 for a line of blanks. A doubled backslash starts a
// trailing comment.
int NextScriptLine(CScriptStream &stream, char *&text, size_t &length);
// The same into an engine string.
int ReadScriptLine(CScriptStream &stream, CString &line);
