// The entries and keys of presentation scripts that the engine reads, by the entry that holds them.
#include "check.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_script_stream.h"

#include <cstring>
#include <string>
#include <vector>

namespace qimtool::check {
namespace {

// One kind of entry: its category under a parent category ("*" any parent, "" the top of a file),
// the keys read from it and the categories of the children read from it, blank-separated. A key
// list of "*" takes any key (the names of a slideshow's images are not looked at).
struct EntryKind {
    const char *parent;
    const char *category;
    const char *keys;
    const char *children;
};

constexpr EntryKind kKinds[] = {
    {"", "application", "name width height format episodestart audio_rate", "episode music"},
    {"application", "episode", "import", ""},
    {"application", "music", "filename type", ""},
    {"", "episode", "scenestart", "scene"},
    {"episode", "scene", "import", ""},
    {"", "scene", "transition bkg_transition", "method music sound sprite image button scene3d slideshow text animate video"},
    {"scene", "animate", "target property from to duration delay ease loop start mth_end", ""},
    {"scene", "method", "", "code"},
    {"scene", "music", "filename type mth_start mth_finish", ""},
    {"scene", "sound", "filename", ""},
    {"scene", "sprite", "filename pos sca", ""},
    {"scene", "image", "sprite", ""},
    {"scene", "text", "string font size colour pos align width line_spacing shadow shadow_colour outline outline_colour visible", ""},
    {"scene", "video", "filename pos size background loop volume autoplay mth_end", ""},
    {"scene", "button", "sprite snd_std snd_glow snd_click mth_std mth_glow mth_click", ""},
    {"scene", "slideshow", "preload but_next but_prev", "images"},
    {"slideshow", "images", "*", ""},
    {"scene", "scene3d", "import import_type mth_start mth_finish", "camera light null shape mesh particlessystem"},
    {"scene3d", "camera", "", "motion"},
    {"scene3d", "light", "type colour direction pos range", "motion"},
    // The engine's own scene writer gives null objects a file name, which the reader passes over.
    {"scene3d", "null", "filename", "motion"},
    {"scene3d", "shape", "filename primitive size colour pos spin rot sca cull vertex_shader pixel_shader", "motion"},
    {"scene3d", "mesh", "filename primitive size colour pos spin rot sca cull vertex_shader pixel_shader", "motion"},
    {"scene3d", "particlessystem", "filename", "motion"},
    {"*", "motion", "EnvelopesNo", "envelope"},
    {"motion", "envelope", "behaviour_pre behaviour_post", "key"},
    {"envelope", "key", "value time spantype p0 p1 p2 p3 p4 p5", ""},
};

const EntryKind *FindKind(const std::string &parent, const std::string &category)
{
    for (const EntryKind &kind : kKinds)
        if (category == kind.category && (std::strcmp(kind.parent, "*") == 0 || parent == kind.parent))
            return &kind;
    return nullptr;
}

// Whether `word` is one of the blank-separated words of `list` (names compare exactly, as the engine's do).
bool InList(const char *list, const std::string &word)
{
    const size_t length = word.size();
    for (const char *p = list; *p;) {
        while (*p == ' ')
            ++p;
        const char *end = std::strchr(p, ' ');
        const size_t size = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (size == length && size > 0 && std::strncmp(p, word.c_str(), size) == 0)
            return true;
        p += size;
    }
    return false;
}

std::vector<std::string> Words(const char *list)
{
    std::vector<std::string> words;
    std::string word;
    for (const char *p = list;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    return words;
}

} // namespace

void CheckKeys(const CEntity &entity, const std::string &parent, const std::string &file,
               const CScriptDiagnostics &lines, CReport &report)
{
    const std::string category = entity.Category().Str();
    if (category == "code")
        return;
    const EntryKind *kind = FindKind(parent, category);
    if (!kind)
        return; // the caller reported the entry itself
    if (std::strcmp(kind->keys, "*") != 0) {
        for (int i = 0; i < entity.GetPropertiesCount(); ++i) {
            const CProperty *property = entity.GetProperty(i);
            if (!InList(kind->keys, property->Name().Str()))
                report.Warning(file, lines.LineOf(property),
                               "unknown key '" + property->Name().Str() + "' in " + category + " '" +
                                   entity.Name().Str() + "' (the engine does not read it)" +
                                   DidYouMean(property->Name().Str(), Words(kind->keys)));
        }
    }
    for (int i = 0; i < entity.GetChildrenCount(); ++i) {
        const CEntity *child = entity.GetChildEntity(i);
        if (!child)
            continue;
        if (!InList(kind->children, child->Category().Str()))
            report.Warning(file, child->GetLine(),
                           "unknown entry '" + child->Category().Str() + "' in " + category + " '" +
                               entity.Name().Str() + "' (the engine does not read it)" +
                               DidYouMean(child->Category().Str(), Words(kind->children)));
        else
            CheckKeys(*child, category, file, lines, report);
    }
}

} // namespace qimtool::check
