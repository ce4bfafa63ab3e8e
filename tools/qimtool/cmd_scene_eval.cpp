// qimtool scene eval: the pose of every object of a 3D scene at given times, one JSON line per
// time. The scene is a LightWave scene file (any version the reader takes) or a "scene3d" entry of
// a scene script, built without a world the way the engine builds it.
#include "qimtool.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_script.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qimtool {
namespace {

bool ParseTime(const std::string &text, float &time)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    time = std::strtof(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(time);
}

std::string Number(float value)
{
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Triple(float a, float b, float c) { return "[" + Number(a) + ", " + Number(b) + ", " + Number(c) + "]"; }

// A LightWave scene file as the importer reads and builds it; null (the reader having told the
// user why) when the file is not a scene of a version it reads.
std::unique_ptr<CScene> LoadLightWaveScene(const std::string &path)
{
    const CString file(path.c_str());
    const int version = IsLWS(file, nullptr);
    std::unique_ptr<CLwsScene> model = ReadLwsScene(file, file, nullptr);
    if (!IsReadableLwsVersion(version))
        return nullptr;
    return BuildLwsScene(nullptr, *model);
}

const CEntity *FindScene3D(const CEntity &entity, const CString &name)
{
    CString category = entity.GetCategory();
    category.MakeUpper();
    CString own = entity.GetName();
    own.MakeUpper();
    if (category == "SCENE3D" && own == name)
        return &entity;
    for (int i = 0; i < entity.GetChildrenCount(); ++i)
        if (const CEntity *found = FindScene3D(*entity.GetChildEntity(i), name))
            return found;
    return nullptr;
}

// An imported scene file is looked for where the engine keeps scene files (the "scenes" directory
// beside the script's directory), then beside the script itself.
std::string FindImport(const std::string &script, const std::string &import)
{
    const std::string scriptDir = CPath(script.c_str()).GetDirectory(); // ends with a backslash
    const std::string base = CPath(scriptDir.substr(0, scriptDir.empty() ? 0 : scriptDir.size() - 1)).GetDirectory();
    const std::string inScenes = CResourceDirs(CString(base.c_str())).Resolve(import, kResScene, true);
    if (qim::platform::FileExists(inScenes))
        return inScenes;
    return qim::JoinPath(scriptDir, CPath(import.c_str()).GetFileName());
}

std::unique_ptr<CScene> LoadScriptScene(const std::string &path, const std::string &sceneName)
{
    if (!qim::platform::FileExists(path)) {
        std::fprintf(stderr, "qimtool: cannot open %s\n", path.c_str());
        return nullptr;
    }
    std::unique_ptr<CEntityList> list(LoadScriptFile(path.c_str()));
    CString name(sceneName.c_str());
    name.MakeUpper();
    const CEntity *entity = nullptr;
    for (int i = 0; list && i < list->GetCount() && !entity; ++i)
        entity = FindScene3D(*list->GetAt(i), name);
    if (!entity) {
        std::fprintf(stderr, "qimtool: %s holds no scene3d entry %s\n", path.c_str(), sceneName.c_str());
        return nullptr;
    }
    if (!entity->PropertyExists("import"))
        return std::make_unique<CScene>(nullptr, nullptr, *entity, nullptr);
    CString type = entity->PropertyExists("import_type") ? entity->GetPropertyValueAsString("import_type") : CString();
    type.MakeUpper();
    if (!(type == "LWS")) {
        std::fprintf(stderr, "qimtool: scene3d %s imports a type the engine does not read\n", sceneName.c_str());
        return nullptr;
    }
    return LoadLightWaveScene(FindImport(path, entity->GetPropertyValueAsString("import").Str()));
}

int Depth(const CObject3D *object, int limit)
{
    int depth = 0;
    for (const CObject3D *p = object->GetParent(); p && depth < limit; p = p->GetParent())
        ++depth;
    return depth;
}

// Poses every object at `time` (parents before their children, who are placed relative to them),
// then runs the scene's update once without letting time pass.
void PoseAt(CScene &scene, const std::vector<CObject3D *> &parentsFirst, float time)
{
    for (CObject3D *object : parentsFirst)
        object->AnimateAt(time);
    scene.Update();
}

std::string PoseJson(const CScene &scene, float time)
{
    std::string json = "{\"t\": " + Number(time) + ", \"objects\": [";
    for (int i = 0; i < scene.GetObjectsCount(); ++i) {
        const CObject3D *object = scene.GetObject(i);
        const char *type = ObjectTypeName(object->GetType());
        const CVector3 p = object->GetPosition();
        const CVector3 r = object->GetRotation();
        const CVector3 s = object->GetScale();
        json += std::string(i ? ", " : "") + "{\"name\": " + JsonString(object->GetName()) +
                ", \"type\": " + JsonString(type ? type : "Object3D") + ", \"position\": " + Triple(p.x, p.y, p.z) +
                ", \"rotation\": " + Triple(r.y, r.x, r.z) + ", \"scale\": " + Triple(s.x, s.y, s.z) + "}";
    }
    return json + "]}";
}

int Usage()
{
    std::fputs("usage: qimtool scene eval FILE.lws T...\n       qimtool scene eval FILE.scn SCENE3D T...\n", stderr);
    return kUsage;
}

int RunScene(const std::vector<std::string> &args)
{
    if (args.size() < 3 || args[0] != "eval")
        return Usage();
    const std::string &path = args[1];
    const bool script = Extension(path) == "scn";
    const size_t firstTime = script ? 3 : 2;
    if (args.size() <= firstTime)
        return Usage();
    std::vector<float> times;
    for (size_t i = firstTime; i < args.size(); ++i) {
        float t = 0;
        if (!ParseTime(args[i], t)) {
            std::fprintf(stderr, "qimtool: '%s' is not a time\n", args[i].c_str());
            return kUsage;
        }
        times.push_back(t);
    }
    std::unique_ptr<CScene> scene = script ? LoadScriptScene(path, args[2]) : LoadLightWaveScene(path);
    if (!scene)
        return kFileError;

    std::vector<CObject3D *> parentsFirst;
    for (int i = 0; i < scene->GetObjectsCount(); ++i)
        parentsFirst.push_back(scene->GetObject(i));
    // Parent links may loop in a hostile file: the depth is bounded by the object count.
    const int limit = scene->GetObjectsCount();
    std::stable_sort(parentsFirst.begin(), parentsFirst.end(), [limit](const CObject3D *a, const CObject3D *b) {
        return Depth(a, limit) < Depth(b, limit);
    });
    for (float t : times) {
        PoseAt(*scene, parentsFirst, t);
        std::printf("%s\n", PoseJson(*scene, t).c_str());
    }
    return kOk;
}

const RegisterCommand kScene({"scene", "eval FILE.lws T... | eval FILE.scn SCENE3D T...   pose of every object at each time, "
                                       "one JSON line per time",
                              RunScene});

} // namespace
} // namespace qimtool
