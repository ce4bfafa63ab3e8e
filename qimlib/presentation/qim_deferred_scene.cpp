#include "presentation/qim_deferred_scene.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_methodsmanager.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "importers/hammer/qim_hammer_build.h"
#include "importers/lightwave/qim_lws_build.h"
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
    return NewDeferredImport(world, import, kResScene,
                             [](CWorldBase *owner, const CString &name) { return LoadLWS(owner, name, nullptr); });
}

CScene *NewDeferredMapScene(CWorldBase *world, const CString &import)
{
    return NewDeferredImport(world, import, kResMap, [](CWorldBase *owner, const CString &name) {
        return LoadMapScene(owner, std::string(name.Str()));
    });
}
