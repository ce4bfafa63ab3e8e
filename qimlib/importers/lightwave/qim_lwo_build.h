#pragma once
// BuildLwoMesh and LoadLWO: a LightWave object model turned into a drawable frame set.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"

#include <memory>
#include <string>

class CAnimFrames;
class CEnvelope;
class CLog;
class CLwoBlock;
class CLwoEnvelope;
class CLwoObject;
class CWorldBase;

// One frame with a subset per surface of the model's first layer; an empty frame set when the
// model has no layer. The model's path names the result and is the base of texture names.
std::unique_ptr<CAnimFrames> BuildLwoMesh(CWorldBase *world, const CLwoObject &model);

// Reads the object file at `path` (already resolved) and builds it.
std::unique_ptr<CAnimFrames> LoadLWO(CWorldBase *world, const CString &path, CLog *log);
// The object `name` from the objects directory, built and prepared for drawing; `log` may be null.
std::unique_ptr<CAnimFrames> LoadLwoModel(CWorldBase *world, const std::string &name, CLog *log);

// Texture coordinates the block's projection gives point `p` of a face with normal `normal`.
CVector2 ProjectLwoPoint(const CLwoBlock &block, const CVector3 &p, const CVector3 &normal);

// An engine envelope with the model envelope's behaviours and keys.
std::unique_ptr<CEnvelope> ConvertLwoEnvelope(const CLwoEnvelope &envelope);
