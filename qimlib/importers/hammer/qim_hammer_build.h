#pragma once
// LoadHammerMap: a map file turned into a 3D scene: the world's brushes as one textured mesh,
// portals as outlines, and small markers for the omni and spot lights.

#include <memory>
#include <string>

class CHammerEntity;
class CHammerMap;
class CLog;
class CScene;
class CShape;
class CWorldBase;

// A shape whose mesh holds one triangle list per texture (faces textured "null" are left out),
// from the entity's clipped brushes once clipped, else its brushes as read.
std::unique_ptr<CShape> BuildHammerMesh(CWorldBase *world, const CHammerEntity &entity);

// A shape whose mesh holds one line list per texture: the edges of the entity's face polygons,
// drawn as wireframe.
std::unique_ptr<CShape> BuildHammerOutline(CWorldBase *world, const CHammerEntity &entity);

// The scene of a processed map: the world entity's mesh, each portal's outline (its faces' edges), a
// sphere for each omni light and a cylinder for each spot light in its "color" at its "origin".
// A map without a world entity gives a scene without it.
std::unique_ptr<CScene> BuildHammerScene(CWorldBase *world, const CHammerMap &map);

// Reads the map at `path` (already resolved), processes it and builds its scene; with a log, the
// reader's notes and the map's dump go to it. A file that cannot be read is shown to the user and
// gives an empty scene.
std::unique_ptr<CScene> LoadHammerMap(CWorldBase *world, const std::string &path, CLog *log);

// The map `name` from the maps directory.
std::unique_ptr<CScene> LoadMapScene(CWorldBase *world, const std::string &name);
