#pragma once
// 3D scenes of a scene file whose objects are built the first time the scene is used: a page with
// several 3D scenes loads the files of each only when the scene is first shown or asked about.

#include <memory>

class CEntity;
class CMeshLoader;
class CMethodsManager;
class CScene;
class CString;
class CWorldBase;

// Named after the entity with its start and finish hooks now; cameras, lights and shapes later.
CScene *NewDeferredScene3D(CWorldBase *world, const CMethodsManager *methods, const CEntity &entity,
                           CMeshLoader *meshes);
// A LightWave scene file read and built at first use; the caller names the scene and sets its hooks.
CScene *NewDeferredLwsScene(CWorldBase *world, const CString &import);
// A Hammer map read and built at first use, in the same way.
CScene *NewDeferredMapScene(CWorldBase *world, const CString &import);
// A deep copy: the entity and its properties and children.
std::unique_ptr<CEntity> CloneEntity(const CEntity &entity);
