#pragma once
// BuildLwsScene and LoadLWS: a LightWave scene model turned into a 3D scene of the world.

#include "foundation/qim_string.h"

#include <memory>

class CLog;
class CLwsMotion;
class CLwsScene;
class CMotion;
class CScene;
class CWorldBase;

// The timeline, a camera, light, null object or shape per item (meshes loaded from the files the
// items name, or from the scene file's directory), their motions and their parent links.
std::unique_ptr<CScene> BuildLwsScene(CWorldBase *world, const CLwsScene &model);

// An engine motion with an envelope per channel, in the channel order of the model.
std::unique_ptr<CMotion> ConvertLwsMotion(const CLwsMotion &motion);

// Where a scene's mesh file is read from: the path as written when it opens, else the scene
// file's directory joined with its file name; empty when neither exists.
std::string FindLwsMeshFile(const CLwsScene &model, const CString &filePath);

// Reads the scene file `name` (resolved as a scene file) and builds it; `log` gets the model's dump.
std::unique_ptr<CScene> LoadLWS(CWorldBase *world, const CString &name, CLog *log);
