#pragma once
// 3D scene scripts: a CScene loaded from its own script file and written back to one.

#include "foundation/qim_string.h"

#include <memory>

class CMeshLoader;
class CMethodsManager;
class CScene;
class CWorldBase;

// The first "scene" entity of the scene file `name` (scenes directory); null, with a message, when
// the script has none. `methods` and `meshes` serve as for the scene built from an entity.
std::unique_ptr<CScene> LoadSceneScript(CWorldBase *world, const CMethodsManager *methods, const CString &name,
                                        CMeshLoader *meshes = nullptr);
// One "scene" entity with the scene's particle systems, cameras, lights and nulls by name (and file
// name where they have one); motions and shapes are not written. False when the file was not written.
bool SaveSceneScript(const CString &path, const CScene &scene);
