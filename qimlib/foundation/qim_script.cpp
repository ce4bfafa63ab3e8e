#include "foundation/qim_script.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "foundation/qim_script_arena.h"
#include "foundation/qim_text_pool.h"
#include "foundation/qim_tokenizer.h"
#include "platform/files/qim_fs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kBlanks[] = " \t\n";
constexpr char kPropertySeparators[] = " \t\n=";
constexpr char kCallSeparators[] = "()\"";

// Characters that separate words, as a table: one look-up per character.
class CSeparators {
public:
    explicit constexpr CSeparators(const char *separators)
    {
        for (const char *p = separators; *p; ++p)
            is_[static_cast<unsigned char>(*p)] = true;
    }
    constexpr bool operator()(char ch) const { return is_[static_cast<unsigned char>(ch)]; }

private:
    bool is_[256] = {};
};

constexpr CSeparators kBlankSet(kBlanks);
constexpr CSeparators kPropertySet(kPropertySeparators);

// A cleaned script line, in the stream's block or a copy of the caller's; `text[length]` is writable.
struct CLine {
    char *text = nullptr;
    size_t length = 0;
    // Ends the line in place, for readers that take C strings.
    const char *Terminated() const
    {
        text[length] = '\0';
        return text;
    }
};

// The next word of the line from `position` on, words being runs of characters that are not
// separators (as the tokenizer cuts them); empty when none is left. It points into the line.
std::string_view NextWord(const CLine &line, size_t &position, const CSeparators &separators)
{
    size_t start = position;
    while (start < line.length && separators(line.text[start]))
        ++start;
    size_t end = start;
    while (end < line.length && !separators(line.text[end]))
        ++end;
    position = end;
    return std::string_view(line.text + start, end - start);
}

bool HasEquals(const CLine &line)
{
#if defined(__SSE2__)
    if (line.length < 16) {
        // Sixteen bytes are readable from a body line (it is in the stream's block).
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line.text));
        const unsigned equals = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('='))));
        return (equals & ((1u << line.length) - 1)) != 0;
    }
#endif
    // Lines are short: a plain loop beats a library call.
    for (size_t i = 0; i < line.length; ++i)
        if (line.text[i] == '=')
            return true;
    return false;
}

// A statement of a "code" line becomes a "method_call" child; false when it names no object.
bool AddMethodCall(CEntity &code, const CString &statement, int line)
{
    const int dot = statement.Find('.');
    if (dot < 0)
        return false;
    const CString object = statement.Left(dot);
    CTokenizer pieces(statement.Mid(dot + 1).GetBuffer(), kCallSeparators);
    const CString method = pieces.NextToken();
    auto *call = new CEntity(method, "method_call");
    call->SetLine(line);
    call->AddProperty("object", object);
    call->AddProperty("method", method);
    call->AddProperty("object", object);
    call->AddProperty("method", method);
    while (pieces.HasMoreTokens())
        call->AddProperty("param", pieces.NextToken());
    code.AddEntity(call);
    return true;
}

void ParseStatements(CScriptStream &stream, CEntity &code, const CLine &line)
{
    CTokenizer statements(line.Terminated(), ";");
    while (statements.HasMoreTokens()) {
        const CString statement = statements.NextToken();
        // A statement of blanks is as empty as ";;".
        if (statement.Str().find_first_not_of(" \t") == std::string::npos)
            continue;
        if (!AddMethodCall(code, statement, stream.LineNumber()))
            stream.ReportProblem("statement without an object (no \".\"); skipped");
    }
}

// A property line joins the properties pending at its entity's depth: the line is cut at blanks,
// tabs and "="; the first piece is the name, the second the value.
void ParseProperty(CScriptStream &stream, int depth, const CLine &line)
{
    // The line is trimmed, so a leading "=" means the name is missing.
    if (line.text[0] == '=') {
        stream.ReportProblem("property without a name; skipped");
        return;
    }
    const char *text = line.text;
    size_t nameEnd = 0, value = 0, valueEnd = 0;
#if defined(__SSE2__)
    if (line.length < 16) {
        // A short line is cut in one piece: sixteen bytes are readable from any line of the
        // stream's block (property lines always come from it), and bytes past the line's end count
        // as separators.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
        const auto is = [&](char ch) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(ch)); };
        const __m128i separators = _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is('\n'), is('=')));
        const unsigned cuts = static_cast<unsigned>(_mm_movemask_epi8(separators)) | (~0u << line.length);
        nameEnd = static_cast<size_t>(__builtin_ctz(cuts));
        const unsigned words = ~cuts & (~0u << nameEnd);
        value = words ? static_cast<size_t>(__builtin_ctz(words)) : line.length;
        valueEnd = static_cast<size_t>(__builtin_ctz(cuts & (~0u << value)));
    } else
#endif
    {
        const size_t end = line.length;
        while (nameEnd < end && !kPropertySet(text[nameEnd]))
            ++nameEnd;
        value = nameEnd;
        while (value < end && kPropertySet(text[value]))
            ++value;
        valueEnd = value;
        while (valueEnd < end && !kPropertySet(text[valueEnd]))
            ++valueEnd;
    }
    // A value in double quotes runs to the line's last quote: blanks, "=" and quotes inside are text.
    if (value < line.length && text[value] == '"') {
        size_t close = line.length;
        while (close > value + 1 && text[close - 1] != '"')
            --close;
        if (close > value + 1) {
            ++value;
            valueEnd = close - 1;
        }
    }
    CScriptStream::PendingProperties &pending = stream.Pending(depth);
    const auto offset = static_cast<uint32_t>(pending.values.size());
    pending.values.append(text + value, valueEnd - value).push_back('\0');
    // The line lies in the stream's block, which has room after its end.
    pending.properties.push_back({InternPaddedText(text, nameEnd), offset, stream.LineNumber()});
}

// Gives the entity the properties read for it at `depth`, in one allocation, and notes their lines.
void TakePending(CScriptStream &stream, int depth, CEntity *entity)
{
    CScriptStream::PendingProperties &pending = stream.Pending(depth);
    if (entity && !pending.properties.empty()) {
        entity->ReserveProperties(static_cast<int>(pending.properties.size()));
        for (const CScriptStream::PendingProperty &property : pending.properties) {
            const CProperty *made = entity->EmplaceProperty(property.name, pending.values.data() + property.value);
            if (stream.CollectsDiagnostics())
                stream.NoteProperty(made, property.line);
        }
    }
    pending.properties.clear();
    pending.values.clear();
}

// One entity with its body. `rejected` tells the caller to discard the result: its header lacked a
// name, or its body had no header at all. The text is still read to its "}" so nesting stays in step.
std::unique_ptr<CEntity> ParseOne(CScriptStream &stream, const CLine *firstLine, int depth, bool &rejected)
{
    std::unique_ptr<CEntity> entity;
    // A "code" entity's lines are statements, not properties and children.
    bool code = false;
    bool open = false;
    rejected = false;
    bool useFirst = firstLine != nullptr;
    CLine line;
    while (!stream.Failed()) {
        if (useFirst) {
            line = *firstLine;
            useFirst = false;
        } else if (NextScriptLine(stream, line.text, line.length) != 0) {
            continue;
        }
        // Nothing left once a trailing comment was cut.
        if (line.length == 0)
            continue;
        const char first = line.text[0];
        if (first == '{') {
            if (!entity) {
                stream.ReportProblem("\"{\" without a header; the block is skipped");
                entity = std::make_unique<CEntity>();
                rejected = true;
            }
            open = true;
            continue;
        }
        if (first == '}') {
            if (!entity)
                stream.ReportProblem("\"}\" outside any entity; the rest of the file is not read");
            break;
        }
        if (!open) {
            size_t position = 0;
            const std::string_view category = NextWord(line, position, kBlankSet);
            const std::string_view name = NextWord(line, position, kBlankSet);
            entity = std::make_unique<CEntity>(name.data(), name.size(), category.data(), category.size());
            entity->SetLine(stream.LineNumber());
            code = category == "code";
            rejected = name.empty();
            if (rejected)
                stream.ReportProblem("header without a name; the entity is skipped");
            continue;
        }
        if (code) {
            ParseStatements(stream, *entity, line);
        } else if (HasEquals(line)) {
            ParseProperty(stream, depth, line);
        } else {
            if (depth + 1 >= kMaxScriptDepth) {
                stream.Stop("entities nested too deeply; the rest of the file is not read");
                break;
            }
            bool childRejected = false;
            std::unique_ptr<CEntity> child = ParseOne(stream, &line, depth + 1, childRejected);
            if (child && !childRejected)
                entity->AddEntity(child.release());
        }
    }
    TakePending(stream, depth, rejected ? nullptr : entity.get());
    return entity;
}

} // namespace

CEntity *ParseEntity(CScriptStream &stream, const char *firstLine)
{
    // A line of the caller's is copied, with room after it as the stream's lines have: the parser
    // reads names eight bytes at a time and may end the line in place.
    const size_t firstLength = firstLine ? std::strlen(firstLine) : 0;
    std::string first(firstLine ? firstLine : "");
    first.append(16, '\0');
    const CLine given{first.data(), firstLength};
    for (;;) {
        bool rejected = false;
        std::unique_ptr<CEntity> entity = ParseOne(stream, firstLine ? &given : nullptr, 0, rejected);
        if (!entity)
            return nullptr;
        if (!rejected)
            return entity.release();
        if (firstLine)
            return nullptr;
    }
}

CEntityList *LoadScriptFile(const char *path) { return LoadScriptFile(path, static_cast<CScriptDiagnostics *>(nullptr)); }

CEntityList *LoadScriptFile(const char *path, CScriptDiagnostics *diagnostics)
{
    auto *list = new CEntityList;
    qim::platform::FilePtr file = qim::platform::OpenFile(path ? path : "", "rt");
    if (!file) {
        if (diagnostics)
            diagnostics->problems.push_back({0, "cannot be read"});
        else
            ShowMessage("Can't load file: %s", path ? path : "");
        return list;
    }
    // The stream reads in blocks of its own: a stdio buffer would only add a copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    CScriptStream stream(file.get());
    stream.CollectDiagnostics(diagnostics);
    {
        // The entities of the file and their properties are carved from one arena.
        const CScriptArena::CScope arena;
        while (CEntity *entity = ParseEntity(stream))
            list->Add(entity);
    }
    if (diagnostics)
        return list;
    if (stream.ProblemCount() > 1)
        ShowMessage("Script %s, %s (and %d more problems)", path, stream.FirstProblem().c_str(), stream.ProblemCount() - 1);
    else if (stream.ProblemCount() == 1)
        ShowMessage("Script %s, %s", path, stream.FirstProblem().c_str());
    return list;
}

namespace {

void WriteEntity(CLog &log, const CEntity &entity)
{
    // Every entity, nested ones too, comes after an empty line.
    log.NewLines(1);
    log.BeginNamedBlock(entity.Category().GetBuffer(), entity.Name().GetBuffer());
    for (int i = 0; i < entity.GetPropertiesCount(); ++i) {
        const CProperty *property = entity.GetProperty(i);
        log.WriteKeyValue(property->Name().GetBuffer(), property->Value().GetBuffer());
    }
    for (int i = 0; i < entity.GetChildrenCount(); ++i)
        if (const CEntity *child = entity.GetChildEntity(i))
            WriteEntity(log, *child);
    log.EndNamedBlock();
}

} // namespace

bool SaveScriptFile(const CEntityList &list, const char *path)
{
    if (!path)
        return false;
    // Create (or empty) the file up front: an empty list still leaves an empty script behind,
    // and a path that cannot be written is known before anything is lost.
    if (!qim::platform::OpenFile(path, "wt"))
        return false;
    CLog log(path);
    for (int i = 0; i < list.GetCount(); ++i)
        WriteEntity(log, *list.GetAt(i));
    return !log.WriteFailed();
}
