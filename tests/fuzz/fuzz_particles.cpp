// Feeds bytes to the particle system file reader, runs and draws what it read for a few frames on
// the recording device and writes it back: what was written must read again to the same record.
#include "foundation/qim_log.h"
#include "fuzz_support.h"
#include "fuzz_world.h"
#include "world3d/qim_particles.h"
#include "world3d/qim_particles_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Texture names come from the input: they resolve into a folder that does not exist, so no file
// outside the input is ever opened.
class ParticlesFuzzWorld : public FuzzWorld {
public:
    std::string ResolvePath(const std::string &name, int, bool) const override
    {
        return "/nonexistent-qim-fuzz/" + name;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using fuzz::Require;
    static ParticlesFuzzWorld world;
    world.Fresh();
    std::FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!in)
        return 0;
    ParticlesFileStatus status = ParticlesFileStatus::NotParticles;
    std::unique_ptr<CParticlesSystem> system = LoadParticlesSystem(&world, in, "fuzz", &status);
    std::fclose(in);
    Require(system != nullptr);
    Require(system->GetLimit() >= 0 && system->GetLimit() <= CParticlesSystem::kPoolSize);
    for (int i = 0; i < 4; ++i) {
        system->Update();
        Require(system->GetLiveCount() <= system->GetLimit());
        system->Render();
    }
    if (std::FILE *sink = std::fopen("/dev/null", "w")) {
        CLog log(sink);
        system->Dump(&log);
        std::fclose(sink);
    }
    if (status != ParticlesFileStatus::Read)
        return 0;

    char *buffer = nullptr;
    size_t written = 0;
    std::FILE *out = open_memstream(&buffer, &written);
    if (!out)
        return 0;
    const bool ok = WriteParticlesRecord(out, *system);
    std::fclose(out);
    if (ok) {
        std::FILE *again = fmemopen(buffer, written, "rb");
        CParticlesRecord record;
        Require(again && ReadParticlesRecord(again, record) == ParticlesFileStatus::Read);
        Require(record.limit == system->GetLimit() && record.gravity == system->GetGravity());
        Require(record.red->HasEnvelope() == system->GetRed().HasEnvelope());
        std::fclose(again);
    }
    std::free(buffer);
    return 0;
}
