#pragma once
// The pieces of "qimtool check": the report of problems by file and line, the entries and keys the
// engine reads, and the media checks with the engine's own readers.

#include <cstdio>
#include <string>
#include <vector>

class CEntity;
class CResourceDirs;
struct CScriptDiagnostics;

namespace qimtool::check {

enum class Severity { Error, Warning, Note };

struct Finding {
    std::string file;
    int line = 0;   // 0: the whole file
    int column = 0; // 0: not known
    Severity severity = Severity::Error;
    std::string text;
};

// The problems found, printed sorted by file, then line, as "FILE:LINE[:COLUMN]: error: TEXT" (no
// line for a whole file), or as JSON: one object per finding.
class CReport {
public:
    void Add(const std::string &file, int line, Severity severity, const std::string &text, int column = 0);
    void Error(const std::string &file, int line, const std::string &text, int column = 0)
    {
        Add(file, line, Severity::Error, text, column);
    }
    void Warning(const std::string &file, int line, const std::string &text, int column = 0)
    {
        Add(file, line, Severity::Warning, text, column);
    }
    void Note(const std::string &file, int line, const std::string &text) { Add(file, line, Severity::Note, text); }
    int Errors() const { return errors_; }
    int Warnings() const { return warnings_; }
    // Sorted: by file, then line, then in the order found.
    std::vector<Finding> Sorted() const;
    void PrintText(std::FILE *out) const;
    // A JSON array, one object per finding: file, line, column (when known), severity, message.
    void PrintJson(std::FILE *out) const;

private:
    std::vector<Finding> findings_;
    int errors_ = 0;
    int warnings_ = 0;
};

// The known name nearest to `name` (case-insensitive edit distance, a swap of two letters counting
// as one), or "" when none is near enough to be a likely typo.
std::string NearestName(const std::string &name, const std::vector<std::string> &known);
// " (did you mean NAME?)" for the nearest known name, or "".
std::string DidYouMean(const std::string &name, const std::vector<std::string> &known);

// Statements the engine runs: the commands of the application object APP and of each kind of
// named object of a scene. `parameter`: the command does nothing without one.
struct KnownCommand {
    const char *name;
    bool parameter;
};
// The commands of APP.
const std::vector<KnownCommand> &ApplicationCommands();
// The commands of a scene's object of `category` ("scene3d", ...); null for a category whose
// objects take no statements.
const std::vector<KnownCommand> *ObjectCommands(const std::string &category);
// The categories of a scene's children that statements may name.
const std::vector<std::string> &CommandableCategories();
// How a message names an object of the category ("a 3D scene", "an animation").
std::string ObjectKindName(const std::string &category);
// The names of a command list.
std::vector<std::string> CommandNames(const std::vector<KnownCommand> &commands);

// Warns about every property and child entity of `entity` (whose parent has category `parent`, ""
// at the top of a file) that the engine does not read, and so on down its children. "code"
// entities hold statements and are left alone.
// `lines` gives the properties' lines.
void CheckKeys(const CEntity &entity, const std::string &parent, const std::string &file,
               const CScriptDiagnostics &lines, CReport &report);

// A "text" entry: a font that cannot be found or read (error) and characters its font has no
// glyph for (a warning each, with the code point). `dirs` finds the fonts directory.
void CheckText(const CEntity &text, const CResourceDirs &dirs, const std::string &file, const CScriptDiagnostics &lines,
               CReport &report);
// Whether a text object has the command (SETTEXT, SHOW, HIDE).
bool IsTextCommand(const std::string &command);
// The values of a scene's "transition" and "bkg_transition" keys and of its "animate" entries
// (kinds, seconds, colours, properties, easings, loops, start modes), as the engine reads them;
// `path` is the scene file (the transition keys take values of several words from their lines).
void CheckMotion(const CEntity &scene, const std::string &path, const std::string &file,
                 const CScriptDiagnostics &lines, CReport &report);

// What a media file's reader says about it: empty when the reader takes it, else why not.
std::string PictureProblem(const std::string &path);
std::string WaveProblem(const std::string &path);
std::string SpriteProblem(const std::string &path);
// A video clip the player cannot open (the reason it gives).
std::string VideoProblem(const std::string &path);
// A shader file that does not assemble (the assembler's first message) or holds the other stage's code.
std::string VertexShaderProblem(const std::string &path);
std::string PixelShaderProblem(const std::string &path);

// A LightWave scene file: what its reader says (first, when it refuses the file), then every mesh
// file it names that is found neither where it says, nor beside the scene, nor in `objects`
// (the objects directory, ending with its separator).
std::vector<std::string> LwsSceneProblems(const std::string &path, const std::string &objects);

// Sprites are read onto a recording device: StartMedia before the first SpriteProblem, StopMedia after the last.
void StartMedia();
void StopMedia();

} // namespace qimtool::check
