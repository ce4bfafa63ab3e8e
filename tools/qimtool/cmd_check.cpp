// qimtool check: reads every script of a presentation as the engine does and reports, by file and
// line, what would go wrong when it plays: script syntax, entries and keys the engine does not read,
// files its resource directories do not hold, media its readers refuse, and names that lead nowhere
// (methods, scenes, sprites, sounds, buttons, 3D scenes).
#include "check.h"
#include "qimtool.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_script.h"
#include "objects2d/qim_soundfactory.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_presentation.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace qimtool {
namespace check {

// Findings are kept in the order they arrive. Only errors and warnings are counted, so notes never
// change the exit status that RunCheck takes from these counts.
void CReport::Add(const std::string &file, int line, Severity severity, const std::string &text, int column)
{
    findings_.push_back(Finding{file, line, column, severity, text});
    if (severity == Severity::Error)
        ++errors_;
    else if (severity == Severity::Warning)
        ++warnings_;
}

std::vector<Finding> CReport::Sorted() const
{
    std::vector<Finding> sorted = findings_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Finding &a, const Finding &b) {
        if (a.file != b.file)
            return a.file < b.file;
        return a.line < b.line;
    });
    return sorted;
}

namespace {

// Any severity other than Error and Warning prints as "note".
const char *SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    default:
        return "note";
    }
}

} // namespace

void CReport::PrintText(std::FILE *out) const
{
    for (const Finding &f : Sorted()) {
        std::string where = f.file;
        // The column goes to the JSON form only: the text lines keep the FILE:LINE: form scripts grep for.
        if (f.line > 0)
            where += ":" + std::to_string(f.line);
        std::fprintf(out, "%s: %s: %s\n", where.c_str(), SeverityName(f.severity), f.text.c_str());
    }
}

// Writes a JSON array with one object per finding, omitting "line" and "column" when they are not
// positive. Two findings give "[\n  {...},\n  {...}\n]"; no findings give "[]".
void CReport::PrintJson(std::FILE *out) const
{
    const std::vector<Finding> sorted = Sorted();
    std::fputs("[", out);
    for (size_t i = 0; i < sorted.size(); ++i) {
        const Finding &f = sorted[i];
        // The comma goes before every object but the first, so the array never has a trailing
        // comma.
        std::fprintf(out, "%s\n  {\"file\": %s", i ? "," : "", JsonString(f.file).c_str());
        if (f.line > 0)
            std::fprintf(out, ", \"line\": %d", f.line);
        if (f.column > 0)
            std::fprintf(out, ", \"column\": %d", f.column);
        std::fprintf(out, ", \"severity\": \"%s\", \"message\": %s}", SeverityName(f.severity), JsonString(f.text).c_str());
    }
    std::fputs(sorted.empty() ? "]\n" : "\n]\n", out);
}

} // namespace check

namespace {

using check::CReport;

// Every name comparison in the check goes through this, so "Intro" and "INTRO" name the same
// scene, sound or method.
std::string Upper(const CString &text)
{
    CString upper = text;
    upper.MakeUpper();
    return upper.Str();
}

// A scene file with what other scenes may name in it.
struct SceneFile {
    std::string name;    // as the episode file names it
    std::string display; // the path printed in reports
    const CEntityList *list = nullptr;
    const CEntity *scene = nullptr;
};

// Loads the description, its episodes and their scene files, filling the shared name tables
// (sceneNames_, soundScenes_) before any scene is checked. Reports go to `report_` as they are
// found.
class CChecker {
public:
    CChecker(const CPresentationLocation &location, CReport &report)
        : location_(location), report_(report), dirs_(CString(AbsoluteDirectory(location.directory).c_str()))
    {
    }

    // The order is needed: CheckDescription loads every episode and scene file first, so the final
    // loop checks each scene against names gathered from all of them. A GOTOSCENE to a scene of a
    // later episode is therefore found.
    void Run()
    {
        const std::string display = ScriptDisplay(location_.description);
        const CEntityList *list = LoadScript(location_.description, display);
        if (!list)
            return;
        const CEntity *application = TopEntity(*list, "application", display);
        if (!application)
            return;
        check::CheckKeys(*application, "", display, lines_, report_);
        CheckConfiguration(*application, display);
        CheckDescription(*application, display);
        for (SceneFile &scene : scenes_)
            if (scene.scene)
                CheckScene(scene);
    }

private:
    // A relative directory is joined to the current directory. One starting with '/' is returned
    // unchanged.
    static std::string AbsoluteDirectory(const std::string &directory)
    {
        if (!directory.empty() && directory[0] == '/')
            return directory;
        return qim::platform::GetCurrentDir() + "/" + directory;
    }

    // Trailing slashes are dropped, though a lone "/" is kept, and "." is left out. Example:
    // directory "demo//" with name "intro.scn" gives "demo/scripts/intro.scn"; directory "." gives
    // "scripts/intro.scn".
    std::string ScriptDisplay(const std::string &name) const
    {
        std::string directory = location_.directory;
        while (directory.size() > 1 && directory.back() == '/')
            directory.pop_back();
        return (directory == "." ? std::string() : directory + "/") + "scripts/" + name;
    }

    // The script as the engine reads it; its syntax problems reported. Null when it cannot be read.
    // Every list stays until the check ends, so the properties' lines stay theirs.
    const CEntityList *LoadScript(const std::string &name, const std::string &display)
    {
        // The path is built from the script directory; the display form only labels findings.
        const std::string path = dirs_.GetDirectory(kResScript) + name;
        if (!qim::platform::FileExists(path)) {
            report_.Error(display, 0, "cannot be read");
            return nullptr;
        }
        // ColumnOf later reopens the file through this map to find columns.
        paths_[display] = path;
        CScriptDiagnostics diagnostics;
        lists_.emplace_back(LoadScriptFile(path.c_str(), &diagnostics));
        for (const CScriptProblem &problem : diagnostics.problems)
            report_.Error(display, problem.line, problem.text);
        // The property lines of every list are merged into one table. Line() looks properties up
        // by pointer, which is why the lists in lists_ must stay alive.
        lines_.propertyLines.merge(diagnostics.propertyLines);
        return lists_.back().get();
    }

    int Line(const CProperty *property) const { return lines_.LineOf(property); }

    // The first top-level entity of `category`; the others are read by nothing.
    const CEntity *TopEntity(const CEntityList &list, const char *category, const std::string &display)
    {
        // Index 0 of the category is the entity the engine reads.
        const CEntity *first = list.GetEntity(category, 0);
        if (!first) {
            report_.Error(display, 0, std::string("holds no '") + category + "' entry: the engine reads nothing from it");
            return nullptr;
        }
        // Every top-level entity other than `first` is warned about, including entities of other
        // categories.
        for (int i = 0; i < list.GetCount(); ++i)
            if (const CEntity *other = list.GetAt(i); other != first)
                report_.Warning(display, other->GetLine(),
                                "'" + other->Category().Str() + " " + other->Name().Str() + "' is not read: only the first '" +
                                    category + "' entry of the file is");
        return first;
    }

    // Resolves `name` as the engine does for `kind`; false (reported at `line`) when nothing is there.
    bool FindResource(const CString &name, int kind, const char *what, const std::string &display, int line,
                      std::string &path)
    {
        // An empty name is reported at once, without trying to resolve it.
        if (name.IsEmpty()) {
            report_.Error(display, line, std::string("no ") + what + " file named");
            return false;
        }
        // `path` is filled even when the file turns out to be missing.
        path = dirs_.Resolve(name.Str(), kind, true);
        if (qim::platform::FileExists(path))
            return true;
        report_.Error(display, line,
                      std::string(what) + " '" + name.Str() + "' not found in " + DirectoryName(kind) + "/");
        return false;
    }

    // These are directory names for messages only. Any kind without a case here prints as ".".
    static const char *DirectoryName(int kind)
    {
        switch (kind) {
        case kResImage:
            return "images";
        case kResMap:
            return "maps";
        case kResMusic:
            return "music";
        case kResScene:
            return "scenes";
        case kResObject:
            return "objects";
        case kResSprite:
            return "sprites";
        case kResSound:
            return "sounds";
        case kResShader:
            return "shaders";
        default:
            return ".";
        }
    }

    // A file named by the property `key` of `entity`, found and accepted by its reader.
    void CheckMedia(const CEntity &entity, const char *key, int kind, const char *what, const std::string &display,
                    std::string (*problem)(const std::string &))
    {
        // Only the first property named `key` is used. A missing one is an error at the entity's
        // own line.
        const CProperty *property = entity.GetProperty(key, 0);
        if (!property) {
            report_.Error(display, entity.GetLine(),
                          entity.Category().Str() + " '" + entity.Name().Str() + "' names no " + what + " file ('" + key + "')");
            return;
        }
        CheckMediaFile(property->Value(), kind, what, display, Line(property), problem);
    }

    void CheckMediaFile(const CString &name, int kind, const char *what, const std::string &display, int line,
                        std::string (*problem)(const std::string &))
    {
        // With a null `problem` only the file's presence is checked.
        std::string path;
        if (!FindResource(name, kind, what, display, line, path) || !problem)
            return;
        // media_ caches each reader's verdict by resolved path, so a file named by several entries
        // is probed once. An empty verdict means the reader accepted the file; every reference to
        // a refused file still gets its own error.
        auto known = media_.find(path);
        if (known == media_.end())
            known = media_.emplace(path, problem(path)).first;
        if (!known->second.empty())
            report_.Error(display, line, std::string(what) + " '" + name.Str() + "': " + known->second);
    }

    void CheckDescription(const CEntity &application, const std::string &display)
    {
        // A first pass collects the episode names, so episodestart is checked whether it comes
        // before or after the episodes.
        std::set<std::string> episodes;
        for (int i = 0; i < application.GetChildrenCount(); ++i) {
            const CEntity *child = application.GetChildEntity(i);
            if (!child || child->Category() != "episode")
                continue;
            episodes.insert(Upper(child->Name()));
        }
        const CProperty *start = application.GetProperty("episodestart", 0);
        std::string startName;
        if (!start)
            report_.Error(display, application.GetLine(), "no 'episodestart': no episode starts");
        else if (!episodes.count(startName = Upper(start->Value())))
            report_.Error(display, Line(start), "episodestart '" + start->Value().Str() + "' names no episode of the description");
        for (int i = 0; i < application.GetChildrenCount(); ++i) {
            const CEntity *child = application.GetChildEntity(i);
            if (!child || child->Category() != "episode")
                continue;
            // Each episode is checked through its import. An episode without one is a warning, not
            // an error.
            const CProperty *import = child->GetProperty("import", 0);
            if (!import) {
                report_.Warning(display, child->GetLine(), "episode '" + child->Name().Str() + "' has no 'import': no episode file is read");
                continue;
            }
            // Only the episode that starts is read by the engine; the others are checked all the same.
            CheckEpisode(import->Value().Str(), Line(import), display);
        }
        // Only the first music entry of the application is checked.
        if (const CEntity *music = application.GetEntity("music", 0))
            CheckMusic(*music, display);
    }

    void CheckMusic(const CEntity &music, const std::string &display)
    {
        const CProperty *type = music.GetProperty("type", 0);
        // A missing 'type' is not reported; the file name is checked either way.
        if (type && !IsMusicType(type->Value()))
            report_.Warning(display, Line(type), "music '" + music.Name().Str() + "' does not play: 'type = " +
                                                     type->Value().Str() + "' names no sound format");
        CheckMedia(music, "filename", kResMusic, "music", display, check::WaveProblem);
    }

    void CheckEpisode(const std::string &name, int line, const std::string &from)
    {
        const std::string display = ScriptDisplay(name);
        // The file's absence is reported at the importing line of `from`, not in the episode's own
        // file.
        if (!qim::platform::FileExists(dirs_.GetDirectory(kResScript) + name)) {
            report_.Error(from, line, "episode file '" + name + "' not found in scripts/");
            return;
        }
        const CEntityList *list = LoadScript(name, display);
        const CEntity *episode = list ? TopEntity(*list, "episode", display) : nullptr;
        if (!episode)
            return;
        check::CheckKeys(*episode, "", display, lines_, report_);
        // `names` holds this episode's scenes, for scenestart. sceneNames_ collects scenes across
        // all episodes, for GOTOSCENE.
        std::set<std::string> names;
        for (int i = 0; i < episode->GetChildrenCount(); ++i) {
            const CEntity *child = episode->GetChildEntity(i);
            if (!child || child->Category() != "scene")
                continue;
            names.insert(Upper(child->Name()));
            sceneNames_.insert(Upper(child->Name()));
            const CProperty *import = child->GetProperty("import", 0);
            if (!import) {
                report_.Warning(display, child->GetLine(),
                                "scene '" + child->Name().Str() + "' has no 'import': it is empty unless a program builds it");
                continue;
            }
            // Scene files are only loaded here. They are checked later, in Run, once all names are
            // known.
            LoadScene(import->Value().Str(), Line(import), display);
        }
        const CProperty *start = episode->GetProperty("scenestart", 0);
        if (!start)
            report_.Error(display, episode->GetLine(), "no 'scenestart': no scene starts");
        else if (!names.count(Upper(start->Value())))
            report_.Error(display, Line(start), "scenestart '" + start->Value().Str() + "' names no scene of the episode");
    }

    // Reads a scene file once; its scene name and sounds become known to every other scene.
    void LoadScene(const std::string &name, int line, const std::string &from)
    {
        // Scene files are deduplicated by import name, so a file imported by several episodes is
        // loaded and checked once.
        for (const SceneFile &scene : scenes_)
            if (scene.name == name)
                return;
        if (!qim::platform::FileExists(dirs_.GetDirectory(kResScript) + name)) {
            report_.Error(from, line, "scene file '" + name + "' not found in scripts/");
            return;
        }
        SceneFile scene;
        scene.name = name;
        scene.display = ScriptDisplay(name);
        // The SceneFile is stored even when the list is null or holds no scene. A later import of
        // the same name is then not reported again, and Run skips it because scene stays null.
        scene.list = LoadScript(name, scene.display);
        if (scene.list)
            scene.scene = TopEntity(*scene.list, "scene", scene.display);
        if (scene.scene) {
            // The scene takes its file's name when it starts; GOTOSCENE may use either.
            sceneNames_.insert(Upper(scene.scene->Name()));
            for (int i = 0; i < scene.scene->GetChildrenCount(); ++i)
                if (const CEntity *child = scene.scene->GetChildEntity(i); child && child->Category() == "sound")
                    soundScenes_.emplace(Upper(child->Name()), Upper(scene.scene->Name()));
        }
        scenes_.push_back(std::move(scene));
    }

    // Names one scene file gives its parts.
    struct SceneNames {
        // Every set holds upper-cased names.
        std::set<std::string> methods, sprites, sounds, buttons, scenes3d;
        // The objects statements may address, by category (see check::CommandableCategories).
        std::map<std::string, std::set<std::string>> objects;
        std::string scene;
    };

    void CheckMethodRef(const CEntity &entity, const char *key, const SceneNames &names, const std::string &display)
    {
        const CProperty *property = entity.GetProperty(key, 0);
        // A missing property is fine. Only a named method that the scene does not define is an
        // error.
        if (property && !names.methods.count(Upper(property->Value())))
            report_.Error(display, Line(property),
                          std::string(key) + " '" + property->Value().Str() + "' of " + entity.Category().Str() + " '" +
                              entity.Name().Str() + "' names no method of the scene");
    }

    void CheckSoundRef(const CEntity &button, const char *key, const SceneNames &names, const std::string &display)
    {
        const CProperty *property = button.GetProperty(key, 0);
        if (!property)
            return;
        // A sound of this scene is fine. A sound found only in another scene is a warning. A sound
        // found nowhere is an error.
        const std::string sound = Upper(property->Value());
        if (names.sounds.count(sound))
            return;
        const auto other = soundScenes_.find(sound);
        if (other != soundScenes_.end())
            report_.Warning(display, Line(property),
                            std::string(key) + " '" + property->Value().Str() + "' is a sound of scene '" + other->second +
                                "' only: the button finds it only after that scene has run");
        else
            report_.Error(display, Line(property),
                          std::string(key) + " '" + property->Value().Str() + "' of button '" + button.Name().Str() +
                              "' names no sound");
    }

    void CheckScene(const SceneFile &file)
    {
        // Run calls this only for files whose scene entry was found, so the dereference has an
        // object.
        const CEntity &scene = *file.scene;
        const std::string &display = file.display;
        check::CheckKeys(scene, "", display, lines_, report_);
        check::CheckMotion(scene, dirs_.GetDirectory(kResScript) + file.name, display, lines_, report_);
        // The first pass gathers every name before the second checks references, so an entry may
        // name one declared later in the same file.
        SceneNames names;
        names.scene = Upper(scene.Name());
        for (int i = 0; i < scene.GetChildrenCount(); ++i) {
            const CEntity *child = scene.GetChildEntity(i);
            if (!child)
                continue;
            const CString &category = child->Category();
            std::set<std::string> *set = category == "method"    ? &names.methods
                                         : category == "sprite"  ? &names.sprites
                                         : category == "sound"   ? &names.sounds
                                         : category == "button"  ? &names.buttons
                                         : category == "scene3d" ? &names.scenes3d
                                                                 : nullptr;
            if (set)
                set->insert(Upper(child->Name()));
            // A child can land both in one of the sets above and in `objects`, when its category
            // is also commandable.
            for (const std::string &commandable : check::CommandableCategories())
                if (category == commandable.c_str())
                    names.objects[commandable].insert(Upper(child->Name()));
        }
        // Later music and slideshow entries are warned about and not checked, because only the
        // first of each is used.
        bool musicSeen = false, slideshowSeen = false;
        for (int i = 0; i < scene.GetChildrenCount(); ++i) {
            const CEntity *child = scene.GetChildEntity(i);
            if (!child)
                continue;
            const CString &category = child->Category();
            if (category == "method") {
                CheckMethod(*child, names, display);
            } else if (category == "music") {
                if (musicSeen) {
                    report_.Warning(display, child->GetLine(), "only the first music entry of a scene plays");
                    continue;
                }
                musicSeen = true;
                CheckMusic(*child, display);
                CheckMethodRef(*child, "mth_start", names, display);
                CheckMethodRef(*child, "mth_finish", names, display);
            } else if (category == "sound") {
                CheckMedia(*child, "filename", kResSound, "sound", display, check::WaveProblem);
            } else if (category == "sprite") {
                CheckMedia(*child, "filename", kResSprite, "sprite", display, check::SpriteProblem);
            } else if (category == "image") {
                const CProperty *sprite = child->GetProperty("sprite", 0);
                if (sprite && !names.sprites.count(Upper(sprite->Value())))
                    report_.Warning(display, Line(sprite), "image '" + child->Name().Str() + "' names no sprite of the scene");
            } else if (category == "button") {
                CheckButton(*child, names, display);
            } else if (category == "scene3d") {
                CheckScene3D(*child, names, display);
            } else if (category == "text") {
                check::CheckText(*child, dirs_, display, lines_, report_);
            } else if (category == "animate") {
                CheckMethodRef(*child, "mth_end", names, display);
                const CProperty *target = child->GetProperty("target", 0);
                // An animate target may be a sprite, a button or a text of the same scene.
                if (target && !names.sprites.count(Upper(target->Value())) && !names.buttons.count(Upper(target->Value())) &&
                    !names.objects["text"].count(Upper(target->Value())))
                    report_.Error(display, Line(target),
                                  "target '" + target->Value().Str() + "' of animate '" + child->Name().Str() +
                                      "' names no sprite, button or text of the scene");
            } else if (category == "video") {
                CheckMedia(*child, "filename", kResVideo, "video", display, check::VideoProblem);
                CheckMethodRef(*child, "mth_end", names, display);
            } else if (category == "slideshow") {
                if (slideshowSeen) {
                    report_.Warning(display, child->GetLine(), "only the first slideshow of a scene is built");
                    continue;
                }
                slideshowSeen = true;
                CheckSlideshow(*child, names, display);
            }
        }
    }

    void CheckButton(const CEntity &button, const SceneNames &names, const std::string &display)
    {
        const CProperty *sprite = button.GetProperty("sprite", 0);
        // A missing sprite is a warning. A named sprite that does not exist is an error.
        if (!sprite)
            report_.Warning(display, button.GetLine(), "button '" + button.Name().Str() + "' has no sprite: it can be neither seen nor clicked");
        else if (!names.sprites.count(Upper(sprite->Value())))
            report_.Error(display, Line(sprite),
                          "sprite '" + sprite->Value().Str() + "' of button '" + button.Name().Str() + "' names no sprite of the scene");
        // Each sound and method key is checked only when present.
        for (const char *key : {"snd_std", "snd_glow", "snd_click"})
            CheckSoundRef(button, key, names, display);
        for (const char *key : {"mth_std", "mth_glow", "mth_click"})
            CheckMethodRef(button, key, names, display);
    }

    void CheckScene3D(const CEntity &scene3d, const SceneNames &names, const std::string &display)
    {
        CheckMethodRef(scene3d, "mth_start", names, display);
        CheckMethodRef(scene3d, "mth_finish", names, display);
        // With 'import', the 3D scene comes from a file and its child entries are not checked.
        // import_type is compared in upper case. Each LightWave problem is reported at the import
        // line; a map is only looked for.
        if (const CProperty *import = scene3d.GetProperty("import", 0)) {
            const CProperty *type = scene3d.GetProperty("import_type", 0);
            CString kind = type ? type->Value() : CString();
            kind.MakeUpper();
            std::string path;
            if (kind == "LWS") {
                if (FindResource(import->Value(), kResScene, "LightWave scene", display, Line(import), path))
                    for (const std::string &problem : check::LwsSceneProblems(path, dirs_.GetDirectory(kResObject)))
                        report_.Error(display, Line(import), "LightWave scene '" + import->Value().Str() + "': " + problem);
            } else if (kind == "MAP") {
                CheckMediaFile(import->Value(), kResMap, "map", display, Line(import), nullptr);
            } else {
                report_.Error(display, type ? Line(type) : scene3d.GetLine(),
                              "3D scene '" + scene3d.Name().Str() + "' imports with 'import_type' " +
                                  (type ? "'" + type->Value().Str() + "'" : std::string("missing")) +
                                  ": only LWS and MAP make a 3D scene");
            }
            return;
        }
        // Without 'import', the children name files directly: shape and mesh models with optional
        // shaders, and particle systems.
        for (int i = 0; i < scene3d.GetChildrenCount(); ++i) {
            const CEntity *object = scene3d.GetChildEntity(i);
            if (!object)
                continue;
            const CString &category = object->Category();
            const CProperty *file = object->GetProperty("filename", 0);
            if (file && (category == "shape" || category == "mesh"))
                CheckMediaFile(file->Value(), kResObject, "object", display, Line(file), nullptr);
            if (category == "shape" || category == "mesh") {
                if (const CProperty *shader = object->GetProperty("vertex_shader", 0))
                    CheckMediaFile(shader->Value(), kResShaderAlt, "vertex shader", display, Line(shader),
                                   check::VertexShaderProblem);
                if (const CProperty *shader = object->GetProperty("pixel_shader", 0))
                    CheckMediaFile(shader->Value(), kResShader, "pixel shader", display, Line(shader),
                                   check::PixelShaderProblem);
            }
            else if (file && category == "particlessystem")
                CheckMediaFile(file->Value(), kResObject, "particle system", display, Line(file), nullptr);
        }
    }

    void CheckSlideshow(const CEntity &slideshow, const SceneNames &names, const std::string &display)
    {
        // Every property of the 'images' entry is taken as a picture file name, whatever its key.
        if (const CEntity *images = slideshow.GetEntity("images", 0)) {
            for (int i = 0; i < images->GetPropertiesCount(); ++i) {
                const CProperty *image = images->GetProperty(i);
                CheckMediaFile(image->Value(), kResImage, "picture", display, Line(image), check::PictureProblem);
            }
        } else {
            report_.Warning(display, slideshow.GetLine(), "slideshow '" + slideshow.Name().Str() + "' has no 'images' entry: it shows nothing");
        }
        for (const char *key : {"but_next", "but_prev"})
            if (const CProperty *button = slideshow.GetProperty(key, 0); button && !names.buttons.count(Upper(button->Value())))
                report_.Error(display, Line(button),
                              std::string(key) + " '" + button->Value().Str() + "' names no button of the scene");
    }

    void CheckMethod(const CEntity &method, const SceneNames &names, const std::string &display)
    {
        // When there are several code blocks, all but the last are warned about, and only the
        // calls of the last block are checked.
        const int blocks = method.GetEntitiesCount("code");
        if (blocks == 0) {
            report_.Warning(display, method.GetLine(), "method '" + method.Name().Str() + "' has no 'code' block: it does nothing");
            return;
        }
        for (int b = 0; b + 1 < blocks; ++b)
            report_.Warning(display, method.GetEntity("code", b)->GetLine(),
                            "only the last code block of method '" + method.Name().Str() + "' runs");
        const CEntity *code = method.GetEntity("code", blocks - 1);
        // Only children of category method_call are checked; other children of the block are
        // ignored.
        for (int i = 0; i < code->GetChildrenCount(); ++i)
            if (const CEntity *call = code->GetChildEntity(i); call && call->Category() == "method_call")
                CheckCall(*call, names, display);
    }

    // The column (from 1) where `needle` starts on `line` of a script, 0 when not found.
    int ColumnOf(const std::string &display, int line, const std::string &needle)
    {
        const auto path = paths_.find(display);
        if (path == paths_.end() || line <= 0 || needle.empty())
            return 0;
        auto &lines = sourceLines_[display];
        if (lines.empty()) {
            qim::platform::FilePtr file = qim::platform::OpenFile(path->second, "rb");
            if (!file)
                return 0;
            std::string text;
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
                text.append(buffer, got);
            // The text after the last newline is pushed too. The cache is therefore never empty
            // after a read, and a file ending in '\n' gets an empty last line.
            size_t start = 0;
            for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(text.substr(start, end - start));
            lines.push_back(text.substr(start));
        }
        // A line past the end of the file gives column 0.
        if (size_t(line) > lines.size())
            return 0;
        const size_t at = lines[size_t(line) - 1].find(needle);
        return at == std::string::npos ? 0 : int(at) + 1;
    }

    void CheckCall(const CEntity &call, const SceneNames &names, const std::string &display)
    {
        const CString object = call.GetPropertyValueAsString("object");
        const CString command = call.GetPropertyValueAsString("method");
        const CProperty *param = call.GetProperty("param", 0);
        const int line = call.GetLine();
        const std::string statement = object.Str() + "." + command.Str();
        const int column = ColumnOf(display, line, command.Str());
        const std::vector<check::KnownCommand> *commands = nullptr;
        std::string owner;
        // "APP" must match exactly, while other objects are matched in upper case. If an object is
        // in several categories, the last one in the map's alphabetical order wins.
        if (object == "APP") {
            commands = &check::ApplicationCommands();
            owner = "APP";
        } else {
            const std::string upper = Upper(object);
            for (const auto &[category, objects] : names.objects)
                if (objects.count(upper)) {
                    commands = check::ObjectCommands(category);
                    owner = check::ObjectKindName(category);
                }
        }
        // An unknown object is a warning, not an error, since the call does nothing. The hint
        // either explains how APP is spelt or suggests a close name.
        if (!commands) {
            CString trimmed = object;
            trimmed.Trim(' ');
            std::vector<std::string> known = {"APP"};
            for (const auto &entry : names.objects)
                for (const std::string &name : entry.second)
                    known.push_back(name);
            // When the object becomes APP once trimmed and upper-cased, it is APP written in lower
            // case or with blanks.
            std::string hint = Upper(trimmed) == "APP" ? " (the application is written APP, upper case, without blanks)"
                                                       : check::DidYouMean(object.Str(), known);
            report_.Warning(display, line,
                            statement + ": '" + object.Str() + "' names no object of the scene" + hint +
                                "; the call does nothing",
                            ColumnOf(display, line, object.Str()));
            return;
        }
        const check::KnownCommand *known = nullptr;
        // Of the candidates whose name matches the command, the last one is kept.
        for (const check::KnownCommand &candidate : *commands)
            if (command == candidate.name)
                known = &candidate;
        if (!known) {
            report_.Error(display, line,
                          statement + ": " + owner + " has no command '" + command.Str() + "'" +
                              check::DidYouMean(command.Str(), check::CommandNames(*commands)),
                          column);
            return;
        }
        // A command that needs a parameter but has none is a warning, and no further checks are
        // made on the call.
        if (known->parameter && !param) {
            report_.Warning(display, line, statement + " without a parameter does nothing", column);
            return;
        }
        // Only APP commands get parameter checks. GOTOSCENE targets are checked against the scenes
        // of every episode; SETBKG names a picture.
        if (object != "APP")
            return;
        if (command == "GOTOSCENE" && !sceneNames_.count(Upper(param->Value()))) {
            std::vector<std::string> scenes(sceneNames_.begin(), sceneNames_.end());
            report_.Error(display, line,
                          "GOTOSCENE target '" + param->Value().Str() + "' names no scene of the episode" +
                              check::DidYouMean(param->Value().Str(), scenes),
                          column);
        } else if (command == "SETBKG") {
            CheckMediaFile(param->Value(), kResImage, "picture", display, line, check::PictureProblem);
        }
    }

    // The configuration file the engine reads beside the scripts: NAME.ini after the description's name.
    void CheckConfiguration(const CEntity &application, const std::string &display)
    {
        const CProperty *name = application.GetProperty("name", 0);
        // Without a 'name' property the file is "Application.ini". Example: name = Demo gives
        // "Demo.ini" in the presentation directory.
        const std::string file = (name ? name->Value().Str() : std::string("Application")) + ".ini";
        std::string directory = location_.directory;
        while (directory.size() > 1 && directory.back() == '/')
            directory.pop_back();
        const std::string shown = (directory == "." ? std::string() : directory + "/") + file;
        // This is a note, so it counts toward neither errors nor warnings and never fails the
        // check.
        if (!qim::platform::FileExists(AbsoluteDirectory(location_.directory) + "/" + file))
            report_.Note(shown, 0,
                         "the configuration file is missing: the engine says \"Can't load .ini file\" at every start "
                         "(an empty file will do; qimtool new writes one)");
        (void)display;
    }

    // location_ and report_ are references, so the caller must keep both alive longer than the
    // checker; RunCheck does.
    const CPresentationLocation &location_;
    CReport &report_;
    CResourceDirs dirs_;
    std::vector<SceneFile> scenes_;
    // lists_ owns every loaded list, keeping the property pointers in lines_ and SceneFile valid.
    std::vector<std::unique_ptr<CEntityList>> lists_;
    // The lines of the properties of every list read.
    CScriptDiagnostics lines_;
    // These are upper-cased names of every scene, from episode entries and scene files alike.
    std::set<std::string> sceneNames_;
    // Every sound of every scene file, with the scene that makes it.
    std::map<std::string, std::string> soundScenes_;
    // Each script's path by the name shown, and its lines once a column was asked for.
    std::map<std::string, std::string> paths_;
    std::map<std::string, std::vector<std::string>> sourceLines_;
    // What the readers said of each media file, by resolved path.
    std::map<std::string, std::string> media_;
};

// --json may appear anywhere. Any other argument starting with '-', or an empty one, is refused,
// and only one presentation is taken.
int RunCheck(const std::vector<std::string> &args)
{
    std::string source;
    bool json = false;
    for (const std::string &arg : args) {
        if (arg == "--json")
            json = true;
        else if (arg.empty() || arg[0] == '-')
            return BadArgument(arg, "unknown option");
        else if (!source.empty())
            return BadArgument(arg, "only one presentation can be checked");
        else
            source = arg;
    }
    if (source.empty())
        return BadArgument("DIR|FILE.app", "missing");
    CPresentationLocation location;
    std::string error;
    if (!LocatePresentation(source, location, error)) {
        std::fprintf(stderr, "qimtool: %s\n", error.c_str());
        return kFileError;
    }
    CReport report;
    // The checker is scoped in its own block, so it is destroyed before StopMedia runs; all media
    // probing happens between StartMedia and StopMedia.
    check::StartMedia();
    {
        CChecker checker(location, report);
        checker.Run();
    }
    check::StopMedia();
    if (json)
        report.PrintJson(stdout);
    else
        report.PrintText(stdout);
    // stdout is flushed before the summary goes to stderr, so the findings come first when both
    // streams reach the same terminal.
    std::fflush(stdout);
    if (report.Errors() || report.Warnings())
        std::fprintf(stderr, "qimtool check: %d error(s), %d warning(s)\n", report.Errors(), report.Warnings());
    // Only errors fail the check. Warnings print the summary but still return kOk.
    return report.Errors() ? kFileError : kOk;
}

// This is the usage text printed for the "check" command.
const RegisterCommand kCheck({"check", "DIR|FILE.app [--json]   report problems of a presentation's scripts and media as FILE:LINE: lines, sorted (or JSON)",
                              RunCheck});

} // namespace
} // namespace qimtool
