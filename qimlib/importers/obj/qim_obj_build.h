#pragma once
// BuildObjFrame and LoadOBJ: a Wavefront OBJ model turned into one mesh frame, and the world's
// named forms that load one.

#include <memory>
#include <string>

class CLog;
class CMeshFrame;
class CShape;
class CWorldBase;
class OBJ_Model;

// One vertex buffer per vertex group and one indexed triangle list per subset. A group whose faces
// pair its positions, texture coordinates and normals by their place in the group keeps its
// vertices as they are; other groups get one vertex per distinct corner, in order of first use.
// Faces naming what does not exist are skipped (one log line). Diffuse maps are looked up beside
// `objPath` first, then in the textures directory.
std::unique_ptr<CMeshFrame> BuildObjFrame(CWorldBase *world, const OBJ_Model &model, const std::string &objPath,
                                          CLog *log);

// Reads the file at `path` (already resolved) with its material libraries, dumps the model to
// `log` when there is one and builds the frame. A file that cannot be opened is shown to the user
// and gives an empty frame.
std::unique_ptr<CMeshFrame> LoadOBJ(CWorldBase *world, const std::string &path, CLog *log);

// The frame of `name` from the objects directory, updated.
std::unique_ptr<CMeshFrame> LoadObjFrame(CWorldBase *world, const std::string &name, CLog *log);
// A shape whose frame set holds the frame of `name` from the objects directory.
std::unique_ptr<CShape> LoadObjShape(CWorldBase *world, const std::string &name, CLog *log);
