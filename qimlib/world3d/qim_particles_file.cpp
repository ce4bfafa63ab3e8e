/*
 * Reads and writes the binary settings record of a particle system and builds systems from it. The
 * file is the four-byte tag, a zero-terminated texture name, a gravity byte, the limit, three
 * colour value records and then ten floats. ReadParticlesRecord fills a CParticlesRecord in that
 * order, and WriteParticlesRecord emits the same order. RecordOf copies a live system and its
 * emitter into a record. LoadParticlesSystem goes the other way and returns a system on every
 * path, left at its defaults unless the whole record was read.
 */
#include "world3d/qim_particles_file.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_texture.h"
#include "frame/qim_textures_manager.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_binary_stream.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_particles.h"
#include "world3d/qim_records.h"

#include <cstring>

namespace {

// Compared and written as four raw bytes; no terminating zero follows the tag in the file.
const char kParticlesTag[4] = {'P', '3', 'D', '1'};
// Written for an empty or missing texture; on load a record with this name loads no texture.
const char kNoTexture[] = "NULL";

// Characters up to a 0 byte; false when the file ends first.
bool ReadZeroTerminated(std::FILE *file, std::string &out)
{
    // Cleared first so the name never carries text from an earlier record; on a cut file it keeps
    // only the characters read before the end.
    out.clear();
    for (;;) {
        const int c = std::fgetc(file);
        // EOF also comes back on a read error; either way the name is unfinished and the caller
        // reports Cut.
        if (c == EOF)
            return false;
        if (c == 0)
            return true;
        out.push_back(char(c));
    }
}

// Reads x, y, then z; the && chain stops at the first short read.
bool ReadVector(CBinaryReader &in, CVector3 &v) { return in.ReadF32(v.x) && in.ReadF32(v.y) && in.ReadF32(v.z); }

} // namespace

ParticlesFileStatus ReadParticlesRecord(std::FILE *file, CParticlesRecord &out)
{
    char tag[4];
    // A null file, fewer than four bytes or another tag all give NotParticles, so a caller can
    // tell a foreign file from a damaged one.
    if (!file || std::fread(tag, 1, sizeof tag, file) != sizeof tag || std::memcmp(tag, kParticlesTag, sizeof tag) != 0)
        return ParticlesFileStatus::NotParticles;
    CBinaryReader in(file);
    if (!ReadZeroTerminated(file, out.texture) || !in.ReadU8(out.gravity) || !in.ReadI32(out.limit))
        return ParticlesFileStatus::Cut;
    // Each colour is its own value record; a null result ends the read as Cut, with the earlier
    // colours already set in out.
    for (std::unique_ptr<CValue> *value : {&out.red, &out.green, &out.blue})
        if (!(*value = ReadValueRecord(file)))
            return ParticlesFileStatus::Cut;
    // The order is particle size, particle life, emitter centre x, y, z, box width, height, depth,
    // period, emitter life.
    const bool whole = in.ReadF32(out.size) && in.ReadF32(out.lifeTime) && ReadVector(in, out.centre) &&
                       in.ReadF32(out.width) && in.ReadF32(out.height) && in.ReadF32(out.depth) &&
                       in.ReadF32(out.period) && in.ReadF32(out.emitterLifeTime);
    return whole ? ParticlesFileStatus::Read : ParticlesFileStatus::Cut;
}

bool WriteParticlesRecord(std::FILE *file, const CParticlesRecord &record)
{
    // A null file gives false before anything is written.
    if (!file)
        return false;
    CBinaryWriter out(file);
    out.WriteBytes(kParticlesTag, sizeof kParticlesTag);
    // Zero-terminated, unlike the other strings of the records.
    const std::string name = record.texture.empty() ? kNoTexture : record.texture;
    // size() + 1 also writes the zero that c_str() ends with, which the reader needs to stop the
    // name.
    out.WriteBytes(name.c_str(), name.size() + 1);
    out.WriteU8(record.gravity);
    out.WriteI32(record.limit);
    // A null colour is written as this default value, so the file always holds three colour
    // records.
    const CValue zero;
    for (const std::unique_ptr<CValue> *value : {&record.red, &record.green, &record.blue})
        if (!out.Ok() || !WriteValueRecord(file, *value ? **value : zero))
            return false;
    for (float value : {record.size, record.lifeTime, record.centre.x, record.centre.y, record.centre.z, record.width,
                        record.height, record.depth, record.period, record.emitterLifeTime})
        out.WriteF32(value);
    return out.Ok();
}

CParticlesRecord RecordOf(const CParticlesSystem &system)
{
    CParticlesRecord record;
    const CTexture *texture = system.GetTexture();
    // A null texture or one with an empty name is recorded as kNoTexture.
    record.texture = texture && !texture->GetName().Str().empty() ? texture->GetName().Str() : kNoTexture;
    record.gravity = system.GetGravity();
    record.limit = system.GetLimit();
    // Cloned, so the record owns its own values and the system's are left as they are.
    record.red = system.GetRed().Clone();
    record.green = system.GetGreen().Clone();
    record.blue = system.GetBlue().Clone();
    record.size = system.GetSize();
    record.lifeTime = system.GetLifeTime();
    const CParticlesEmitter &emitter = *system.GetEmitter();
    record.centre = emitter.GetCentre();
    record.width = emitter.GetBoxWidth();
    record.height = emitter.GetBoxHeight();
    record.depth = emitter.GetBoxDepth();
    record.period = emitter.GetPeriod();
    // Recorded, though LoadParticlesSystem does not apply it.
    record.emitterLifeTime = emitter.GetLifeTime();
    return record;
}

bool WriteParticlesRecord(std::FILE *file, const CParticlesSystem &system)
{
    return WriteParticlesRecord(file, RecordOf(system));
}

std::unique_ptr<CParticlesSystem> LoadParticlesSystem(CWorldBase *world, std::FILE *file, const std::string &name,
                                                      ParticlesFileStatus *status)
{
    // Made and named before reading, so every failure path still hands back a named system.
    auto system = std::make_unique<CParticlesSystem>(world);
    system->SetName(name);
    system->SetFileName(name);
    CParticlesRecord record;
    // A null file counts as NotParticles.
    const ParticlesFileStatus read = file ? ReadParticlesRecord(file, record) : ParticlesFileStatus::NotParticles;
    if (status)
        *status = read;
    // A record cut short changes nothing: half a system is no better than the default one.
    if (read != ParticlesFileStatus::Read)
        return system;
    // Without a world there is nothing to load the texture through, and the name is dropped.
    if (record.texture != kNoTexture && world) {
        CTexture *texture = world->LoadTexture(record.texture, true);
        system->SetTexture(texture);
        // The system holds its own use now.
        if (texture && world->GetTexturesManager())
            world->GetTexturesManager()->Release(texture);
    }
    system->SetGravity(record.gravity);
    system->SetLimit(record.limit);
    system->SetRed(std::move(record.red));
    system->SetGreen(std::move(record.green));
    system->SetBlue(std::move(record.blue));
    system->SetSize(record.size);
    system->SetLifeTime(record.lifeTime);
    // The fade time takes the particle life too; the file has no field of its own for it.
    system->SetFadeTime(record.lifeTime);
    CParticlesEmitter &emitter = *system->GetEmitter();
    // The emitter's SetPosition override also stores this as the centre of its box.
    emitter.SetPosition(record.centre);
    emitter.SetBoxWidth(record.width);
    emitter.SetBoxHeight(record.height);
    emitter.SetBoxDepth(record.depth);
    emitter.SetPeriod(record.period);
    // The file's emitter life is not used: a loaded system emits for ever.
    emitter.SetEndless();
    return system;
}

std::unique_ptr<CParticlesSystem> LoadParticlesSystem(CWorldBase *world, const std::string &path)
{
    // A failed open gives a null file, which the other overload turns into the default system.
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    return LoadParticlesSystem(world, file.get(), path);
}

bool SaveParticlesSystem(const std::string &path, const CParticlesSystem &system)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "wb");
    if (!file)
        return false;
    const bool written = WriteParticlesRecord(file.get(), system);
    // The file is released and closed here so that a close that fails, for instance when buffered
    // bytes cannot be flushed, makes the save return false.
    return std::fclose(file.release()) == 0 && written;
}

std::unique_ptr<CParticlesSystem> ReadParticlesSystem(CWorldBase *world, const CEntity &entity)
{
    // An entry without "filename" gives an empty name.
    const std::string name = entity.PropertyExists("filename") ? entity.GetPropertyValueAsString("filename").Str() : "";
    // Resolved in the objects directory when there is a world; without one the name is used as the
    // path.
    const std::string path = world ? world->ResolvePath(name, kResObject, true) : name;
    std::unique_ptr<CParticlesSystem> system = LoadParticlesSystem(world, path);
    // Saving the scene writes the name as the script gave it.
    system->SetFileName(name);
    // The entry's motions are added whether or not the file loaded.
    ReadObjectMotions(*system, entity);
    return system;
}
