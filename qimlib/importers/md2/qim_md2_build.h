#pragma once
// BuildMd2Frames and LoadMd2: an MD2 model turned into a frame set with its named animations.

#include <memory>
#include <string>

class CAnimFrames;
class CLog;
class CMd2Model;
class CWorldBase;

// One whole mesh frame per key frame (a non-indexed triangle list with texture coordinates), all
// textured with the first skin's title as a JPEG from the images directory.
std::unique_ptr<CAnimFrames> BuildMd2Frames(CWorldBase *world, const CMd2Model &model);

// The standard animations of an MD2 character as events over fixed frame ranges. A model with
// fewer frames keeps only the frames it has; an event left with none is not added.
void AddMd2Events(CAnimFrames &frames);

// Reads the file at `path` (already resolved), builds it and adds the events; not prepared. A file
// that cannot be read gives a frame set without frames. `log` is accepted and not used.
std::unique_ptr<CAnimFrames> LoadMd2(CWorldBase *world, const char *path, CLog *log);
std::unique_ptr<CAnimFrames> LoadMd2(CWorldBase *world, const std::string &path, CLog *log);

// The model `name` from the objects directory, prepared for drawing.
std::unique_ptr<CAnimFrames> LoadMd2Model(CWorldBase *world, const std::string &name, CLog *log);
