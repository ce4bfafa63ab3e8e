/*
 * Turns a scene script file into a CScene and a CScene back into a script. Loading reads the file
 * into an entity list and builds the scene from its first "scene" entity. Saving gathers the
 * scene's particle systems, cameras, lights and nulls as children of one root entity and writes
 * that list to the given path.
 */
#include "world3d/qim_scene_script.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_message.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_script.h"
#include "frame/qim_world_base.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

std::unique_ptr<CScene> LoadSceneScript(CWorldBase *world, const CMethodsManager *methods, const CString &name,
                                        CMeshLoader *meshes)
{
    // Without a world the name is used as given, unresolved.
    const std::string path = world ? world->ResolvePath(name.Str(), kResScene, true) : name.Str();
    std::unique_ptr<CEntityList> script(LoadScriptFile(path.c_str()));
    const CEntity *entity = script ? script->GetEntity("scene", 0) : nullptr;
    if (!entity) {
        ShowMessage("Script %s does not contain scene entity!", name.GetBuffer());
        return nullptr;
    }
    // The entity list is released when this returns, so the entity is alive only during the
    // scene's construction.
    return std::make_unique<CScene>(world, methods, *entity, meshes);
}

namespace {

CEntity *ObjectEntity(const CObject3D &object, const char *category, bool withFileName)
{
    auto *entity = new CEntity(CString(object.GetName().c_str()), category);
    if (withFileName)
        entity->AddProperty("filename", CString(object.GetFileName().c_str()));
    return entity;
}

} // namespace

bool SaveSceneScript(const CString &path, const CScene &scene)
{
    auto *root = new CEntity(scene.GetName(), "scene");
    for (int i = 0; i < scene.GetParticlesSystemsCount(); ++i)
        root->AddEntity(ObjectEntity(*scene.GetParticlesSystem(i), "particlessystem", true));
    for (int i = 0; i < scene.GetCamerasCount(); ++i)
        root->AddEntity(ObjectEntity(*scene.GetCamera(i), "camera", false));
    for (int i = 0; i < scene.GetLightsCount(); ++i)
        root->AddEntity(ObjectEntity(*scene.GetLight(i), "light", false));
    for (int i = 0; i < scene.GetNullsCount(); ++i)
        root->AddEntity(ObjectEntity(*scene.GetNull(i), "null", true));
    CEntityList script;
    script.Add(root);
    return SaveScriptFile(script, path);
}
