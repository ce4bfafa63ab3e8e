#pragma once
// Particle system files ("P3D1"): the record of a system's settings, its reader and writer, and
// the "particlessystem" entries of 3D scene scripts.

#include "foundation/qim_value.h"
#include "foundation/qim_vector.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CEntity;
class CParticlesSystem;
class CWorldBase;

// The fields of a particle system file, in file order.
struct CParticlesRecord {
    // "NULL" for no texture.
    std::string texture = "NULL";
    uint8_t gravity = 1;
    int32_t limit = 128;
    std::unique_ptr<CValue> red, green, blue;
    float size = 0.5f;
    // Also the fade time.
    float lifeTime = 2.0f;
    CVector3 centre {0, 0, 0};
    float width = 0, height = 0, depth = 0;
    float period = 0;
    float emitterLifeTime = 0;
};

enum class ParticlesFileStatus {
    Read,
    NotParticles, // another tag, or too short for one
    Cut,          // the tag, then less than a whole record
};

// The record at the start of an open binary file. Every count is checked against what the file
// still holds; `out` is whole only when the status is Read.
ParticlesFileStatus ReadParticlesRecord(std::FILE *file, CParticlesRecord &out);
// Tag and record; missing colour values write as 0. False when a write failed.
bool WriteParticlesRecord(std::FILE *file, const CParticlesRecord &record);
// The record of a system's settings (the texture by the name its manager keeps).
CParticlesRecord RecordOf(const CParticlesSystem &system);
bool WriteParticlesRecord(std::FILE *file, const CParticlesSystem &system);

// A new system from the file at `path` (no resolving); named, and file-named, `path`. A file that
// cannot be opened, is of another kind or is cut short gives the default system, without a message.
std::unique_ptr<CParticlesSystem> LoadParticlesSystem(CWorldBase *world, const std::string &path);
// The same from an open file; `status` (may be null) says how the record was read.
std::unique_ptr<CParticlesSystem> LoadParticlesSystem(CWorldBase *world, std::FILE *file, const std::string &name,
                                                      ParticlesFileStatus *status = nullptr);
// False when the file cannot be created or written.
bool SaveParticlesSystem(const std::string &path, const CParticlesSystem &system);

// A "particlessystem" entry of a scene script: the file its "filename" names, from the objects
// directory, keeping that name as its file name, with the entry's "motion" children.
std::unique_ptr<CParticlesSystem> ReadParticlesSystem(CWorldBase *world, const CEntity &entity);
