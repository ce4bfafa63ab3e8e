#include "foundation/qim_script.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "foundation/qim_tokenizer.h"
#include "platform/qim_fs.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

// The next word of `text` from `position` on, words being runs of characters that are not
// separators (as the tokenizer cuts them); empty when none is left. It points into `text`.
std::string_view NextWord(const std::string &text, size_t &position, const CSeparators &separators)
{
    const size_t size = text.size();
    size_t start = position;
    while (start < size && separators(text[start]))
        ++start;
    size_t end = start;
    while (end < size && !separators(text[end]))
        ++end;
    position = end;
    return std::string_view(text.data() + start, end - start);
}

CString ToCString(std::string_view text) { return CString(std::string(text)); }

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

void ParseStatements(CScriptStream &stream, CEntity &code, const CString &line)
{
    CTokenizer statements(line.GetBuffer(), ";");
    while (statements.HasMoreTokens()) {
        const CString statement = statements.NextToken();
        // A statement of blanks is as empty as ";;".
        if (statement.Str().find_first_not_of(" \t") == std::string::npos)
            continue;
        if (!AddMethodCall(code, statement, stream.LineNumber()))
            stream.ReportProblem("statement without an object (no \".\"); skipped");
    }
}

void ParseProperty(CScriptStream &stream, CEntity &entity, const CString &line)
{
    // The line is trimmed, so a leading "=" means the name is missing.
    if (line.GetBuffer()[0] == '=') {
        stream.ReportProblem("property without a name; skipped");
        return;
    }
    size_t position = 0;
    const std::string_view name = NextWord(line.Str(), position, kPropertySet);
    CString value = ToCString(NextWord(line.Str(), position, kPropertySet));
    auto *property = new CProperty(name.data(), name.size(), std::move(value));
    stream.NoteProperty(property);
    entity.AddProperty(property);
}

// One entity with its body. `rejected` tells the caller to discard the result: its header lacked a
// name, or its body had no header at all. The text is still read to its "}" so nesting stays in step.
std::unique_ptr<CEntity> ParseOne(CScriptStream &stream, const char *firstLine, int depth, bool &rejected)
{
    std::unique_ptr<CEntity> entity;
    // A "code" entity's lines are statements, not properties and children.
    bool code = false;
    bool open = false;
    rejected = false;
    bool useFirst = firstLine != nullptr;
    CString line;
    while (!stream.Failed()) {
        if (useFirst) {
            line = firstLine;
            useFirst = false;
        } else if (ReadScriptLine(stream, line) != 0) {
            continue;
        }
        // Nothing left once a trailing comment was cut.
        if (line.IsEmpty())
            continue;
        const char first = line.GetBuffer()[0];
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
            const CString category = ToCString(NextWord(line.Str(), position, kBlankSet));
            const CString name = ToCString(NextWord(line.Str(), position, kBlankSet));
            entity = std::make_unique<CEntity>(name, category);
            entity->SetLine(stream.LineNumber());
            code = entity->Category() == "code";
            rejected = name.IsEmpty();
            if (rejected)
                stream.ReportProblem("header without a name; the entity is skipped");
            continue;
        }
        if (code) {
            ParseStatements(stream, *entity, line);
        } else if (line.Find('=') >= 0) {
            ParseProperty(stream, *entity, line);
        } else {
            if (depth + 1 >= kMaxScriptDepth) {
                stream.Stop("entities nested too deeply; the rest of the file is not read");
                break;
            }
            bool childRejected = false;
            std::unique_ptr<CEntity> child = ParseOne(stream, line.GetBuffer(), depth + 1, childRejected);
            if (child && !childRejected)
                entity->AddEntity(child.release());
        }
    }
    return entity;
}

} // namespace

CEntity *ParseEntity(CScriptStream &stream, const char *firstLine)
{
    for (;;) {
        bool rejected = false;
        std::unique_ptr<CEntity> entity = ParseOne(stream, firstLine, 0, rejected);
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
    while (CEntity *entity = ParseEntity(stream))
        list->Add(entity);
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
    for (int i = 0; i < list.GetCount(); ++i) {
        log.NewLines(1);
        WriteEntity(log, *list.GetAt(i));
    }
    return !log.WriteFailed();
}
