#include "presentation/qim_deferred_scene.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_methodsmanager.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "importers/hammer/qim_hammer_build.h"
#include "importers/lightwave/qim_lwo.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_scene.h"

#include <string>
#include <utility>

std::unique_ptr<CEntity> CloneEntity(const CEntity &entity)
{
    auto copy = std::make_unique<CEntity>(entity.Name(), entity.Category());
    copy->SetLine(entity.GetLine());
    for (int i = 0; i < entity.GetPropertiesCount(); ++i)
        copy->AddProperty(new CProperty(*entity.GetProperty(i)));
    for (int i = 0; i < entity.GetChildrenCount(); ++i)
        if (const CEntity *child = entity.GetChildEntity(i))
            copy->AddEntity(CloneEntity(*child).release());
    return copy;
}

namespace {

bool Readable(const std::string &path) { return !path.empty() && qim::platform::OpenFile(path, "rb") != nullptr; }

// An object file that a shape names and that cannot be read: the build would report it.
bool NamesUnreadableObject(CWorldBase *world, const CEntity &entity)
{
    for (int i = 0; i < entity.GetChildrenCount(); ++i) {
        const CEntity *child = entity.GetChildEntity(i);
        if (!child || !(child->Category() == "shape" || child->Category() == "mesh") ||
            !child->PropertyExists("filename"))
            continue;
        const std::string name = child->GetPropertyValueAsString("filename").Str();
        if (!Readable(world ? world->ResolvePath(name, kResObject, true) : name))
            return true;
    }
    return false;
}

// A mesh of the scene that cannot be found where the build looks, or is no LightWave object.
bool HasUnreadableMesh(CWorldBase *world, const CLwsScene &model)
{
    for (const auto &item : model.meshes) {
        std::string path = FindLwsMeshFile(model, item->filePath);
        if (path.empty() && world)
            path = world->ResolvePath(CPath(item->filePath).GetFileName(), kResObject, true);
        if (!Readable(path) || IsLWO(CString(path.c_str()), nullptr) <= 0)
            return true;
    }
    return false;
}

} // namespace

CScene *NewDeferredScene3D(CWorldBase *world, const CMethodsManager *methods, const CEntity &entity,
                           CMeshLoader *meshes)
{
    // The hooks only need the entity's own properties: an empty copy of it gives them now.
    CEntity hooks(entity.Name(), entity.Category());
    for (int i = 0; i < entity.GetPropertiesCount(); ++i)
        hooks.AddProperty(new CProperty(*entity.GetProperty(i)));
    auto *scene = new CScene(world, methods, hooks, meshes);
    // The script's list is gone by the time the scene is first used: the build keeps its own copy.
    std::shared_ptr<const CEntity> source(CloneEntity(entity));
    scene->SetDeferredContent([source, meshes](CScene &target) { target.BuildObjects(*source, meshes); });
    // A file that cannot be read is reported while the page starts, in the order of the page's
    // entries: such a scene is built now.
    if (NamesUnreadableObject(world, entity))
        scene->EnsureContent();
    return scene;
}

namespace {

template <class Load>
CScene *NewDeferredImport(CWorldBase *world, const CString &import, int kind, Load load)
{
    auto *scene = new CScene(world);
    scene->SetDeferredContent([import, load](CScene &target) {
        if (std::unique_ptr<CScene> loaded = load(target.GetWorld(), import))
            target.TakeContent(*loaded);
    });
    // A file that is not there is reported while the page starts, as the author expects; reading
    // nothing costs nothing.
    if (!world || !qim::platform::FileExists(world->ResolvePath(import.Str(), kind, true)))
        scene->EnsureContent();
    return scene;
}

} // namespace

CScene *NewDeferredLwsScene(CWorldBase *world, const CString &import)
{
    const std::string path = world ? world->ResolvePath(import.Str(), kResScene, true) : std::string();
    if (!world || !qim::platform::FileExists(path))
        return NewDeferredImport(world, import, kResScene,
                                 [](CWorldBase *owner, const CString &name) { return LoadLWS(owner, name, nullptr); });
    // The scene file is read now (its own complaints come at the page's start); its objects, the
    // costly part, are loaded at first use, unless one of them cannot be read.
    std::shared_ptr<const CLwsScene> model(ReadLwsScene(CString(path.c_str()), import, nullptr));
    auto *scene = new CScene(world);
    scene->SetDeferredContent([model](CScene &target) { target.TakeContent(*BuildLwsScene(target.GetWorld(), *model)); });
    if (HasUnreadableMesh(world, *model))
        scene->EnsureContent();
    return scene;
}

CScene *NewDeferredMapScene(CWorldBase *world, const CString &import)
{
    return NewDeferredImport(world, import, kResMap, [](CWorldBase *owner, const CString &name) {
        return LoadMapScene(owner, std::string(name.Str()));
    });
}
