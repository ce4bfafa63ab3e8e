// 3D scene scripts (.scn) in qimtool: "info" lists the objects the engine builds from the file's
// first "scene" entity (or, in a file without one, its first "scene3d" entity).
#include "qimtool.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_script.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <cstdio>
#include <memory>
#include <string>

namespace qimtool {

std::string SceneObjectsJson(const CScene &scene)
{
    std::string json = "[";
    for (int i = 0; i < scene.GetObjectsCount(); ++i) {
        const CObject3D *object = scene.GetObject(i);
        const char *type = ObjectTypeName(object->GetType());
        json += std::string(i ? ", " : "") + "{\"type\": " + JsonString(type ? type : "Object3D") +
                ", \"name\": " + JsonString(object->GetName()) +
                ", \"motions\": " + std::to_string(object->GetMotionsCount()) +
                ", \"parent\": " + (object->GetParent() ? JsonString(object->GetParent()->GetName()) : "null") + "}";
    }
    return json + "]";
}

namespace {

bool IsSceneScript(const std::string &path, const std::string &) { return Extension(path) == "scn"; }

int WriteSceneInfo(const std::string &path)
{
    std::unique_ptr<CEntityList> list(LoadScriptFile(path.c_str()));
    const CEntity *entity = list->GetEntity("scene", 0);
    if (!entity)
        entity = list->GetEntity("scene3d", 0);
    if (!entity) {
        std::fprintf(stderr, "qimtool: %s holds no scene entity\n", path.c_str());
        return kFileError;
    }
    // Built without a world: the objects are only counted and named.
    CScene scene(nullptr, nullptr, *entity, nullptr);
    const std::string json = "{\"kind\": \"scene\", \"objects\": " + SceneObjectsJson(scene) + "}\n";
    std::fputs(json.c_str(), stdout);
    return kOk;
}

const RegisterInfoWriter kSceneInfo({"scene", IsSceneScript, WriteSceneInfo});

} // namespace
} // namespace qimtool
