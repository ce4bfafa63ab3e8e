// Particle system files (.p3d) in qimtool: "particles make" writes one, "info" prints its settings
// as JSON and "dump" the engine's dump of the system it gives.
#include "qimtool.h"

#include "foundation/qim_log.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_particles.h"
#include "world3d/qim_particles_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qimtool {
namespace {

const char kUsageLine[] = "usage: qimtool particles make OUT.p3d [--texture NAME] [--limit N] [--size S] [--period P] "
                          "[--life L] [--box X,Y,Z] [--centre X,Y,Z] [--colour|--color R,G,B] [--emitter-life E] [--gravity]\n"
                          "       qimtool particles spark OUT.tga [--size N]\n";

// A file counts if its head starts with the four-byte tag or if it has the .p3d extension, so a
// renamed file is still recognised.
bool IsParticlesFile(const std::string &path, const std::string &head)
{
    return head.compare(0, 4, "P3D1") == 0 || Extension(path) == "p3d";
}

// The record of the file; false, having said why, when it cannot be read whole.
bool ReadRecord(const std::string &path, CParticlesRecord &record)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qimtool: cannot read %s\n", path.c_str());
        return false;
    }
    switch (ReadParticlesRecord(file.get(), record)) {
    case ParticlesFileStatus::Read: return true;
    case ParticlesFileStatus::NotParticles:
        std::fprintf(stderr, "qimtool: %s is not a particle system file\n", path.c_str());
        break;
    case ParticlesFileStatus::Cut: std::fprintf(stderr, "qimtool: %s is cut short\n", path.c_str()); break;
    }
    return false;
}

// Formats a float as a JSON number.
std::string Number(float value)
{
    // JSON has no infinity or NaN, so those become null.
    if (!std::isfinite(value))
        return "null";
    // The shortest text that reads back as the same float.
    char text[32];
    // Starts at 6 significant digits and stops at the first count that reads back exactly; 9
    // digits always round-trip a float. For 0.05f, "%.6g" gives "0.05", strtof returns the same
    // float, and the loop ends at once.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

int WriteParticlesInfo(const std::string &path)
{
    CParticlesRecord record;
    if (!ReadRecord(path, record))
        return kFileError;
    // A texture named "NULL" is written as JSON null and any other name as a JSON string. Gravity
    // is true only when the record holds exactly 1.
    std::printf("{\"kind\": \"particles\", \"texture\": %s, \"limit\": %d, \"size\": %s, \"period\": %s, "
                "\"life_time\": %s, \"emitter_life_time\": %s, \"gravity\": %s}\n",
                record.texture == "NULL" ? "null" : JsonString(record.texture).c_str(), record.limit,
                Number(record.size).c_str(), Number(record.period).c_str(), Number(record.lifeTime).c_str(),
                Number(record.emitterLifeTime).c_str(), record.gravity == 1 ? "true" : "false");
    return kOk;
}

int DumpParticles(const std::string &path, const std::vector<std::string> &)
{
    // The record is read first so that an unreadable or cut-short file is reported before the
    // system loads, and so that the texture name can be printed.
    CParticlesRecord record;
    if (!ReadRecord(path, record))
        return kFileError;
    // Without a display there is no texture to load: its name is shown as the file gives it.
    std::unique_ptr<CParticlesSystem> system = LoadParticlesSystem(nullptr, path);
    CLog log(stdout);
    log.WriteLine("Texture file = %s", record.texture.c_str());
    system->Dump(&log);
    std::fflush(stdout);
    return kOk;
}

// "X,Y,Z": exactly three numbers.
bool ParseVector(const std::string &text, CVector3 &v)
{
    // Reuses the colour parser to read the three comma-separated numbers into xyz.
    float xyz[3];
    if (!ParseColor(text, xyz))
        return false;
    v = {xyz[0], xyz[1], xyz[2]};
    return true;
}

// A round white glow fading to black at its rim, as an uncompressed 24-bit TGA.
int RunSpark(const std::vector<std::string> &args)
{
    float number = 32;
    // Accepts either "spark OUT.tga" alone, which gives side 32, or exactly "--size N" after it.
    // Any other argument list leaves sized false.
    const bool sized = args.size() == 2 || (args.size() == 4 && args[2] == "--size" && ParseFloat(args[3], number));
    // The side must be a whole number from 2 to 1024.
    if (!sized || number < 2 || number > 1024 || number != std::floor(number)) {
        std::fputs(kUsageLine, stderr);
        return kUsage;
    }
    const int side = int(number);
    // Builds the 18-byte TGA header. Every field not set here stays zero, so there is no image ID
    // and no colour map.
    std::string bytes(18, '\0');
    bytes[2] = 2; // true colour
    // Width goes in bytes 12-13 and height in bytes 14-15, each little-endian. A side of 300 gives
    // 0x2C and then 0x01.
    bytes[12] = char(side & 0xFF);
    bytes[13] = char(side >> 8);
    bytes[14] = char(side & 0xFF);
    bytes[15] = char(side >> 8);
    // 24 bits per pixel, three bytes each.
    bytes[16] = 24;
    // middle is the centre of the square in pixel coordinates, 15.5 for a side of 32. The picture
    // is symmetric, so TGA's row order makes no difference.
    const float middle = (side - 1) / 2.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // r is the distance from the centre as a fraction of half the side. For side 32, pixel
            // (15,15) gives r ≈ 0.044, glow ≈ 0.914 and a byte of 233. The corner (0,0) gives r ≈
            // 1.37, which is black.
            const float r = std::hypot(x - middle, y - middle) / (side / 2.0f);
            const float glow = r >= 1 ? 0.0f : (1 - r) * (1 - r);
            // Writing the same byte three times makes each pixel a shade of grey.
            bytes.append(3, char(uint8_t(glow * 255.0f + 0.5f)));
        }
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return kFileError;
    std::printf("%s: %d x %d spark\n", args[1].c_str(), side, side);
    return kOk;
}

int RunParticles(const std::vector<std::string> &args)
{
    // "spark" is checked before "make" because it takes a different argument list.
    if (args.size() >= 2 && args[0] == "spark")
        return RunSpark(args);
    if (args.size() < 2 || args[0] != "make") {
        std::fputs(kUsageLine, stderr);
        return kUsage;
    }
    CParticlesRecord record;
    float rgb[3] = {0.5f, 0.5f, 0.5f};
    // These values are set before parsing so that options can override them: no gravity, a 0.05 s
    // period, and mid grey in rgb.
    record.gravity = 0;
    record.period = 0.05f;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &option = args[i];
        const bool hasValue = i + 1 < args.size();
        const std::string value = hasValue ? args[i + 1] : std::string();
        float number = 0;
        CVector3 vector;
        // ok starts as hasValue, and every branch below needs a value. An option with nothing
        // after it therefore fails its own test and ends in the final else.
        bool ok = hasValue;
        // This is the only flag without a value: continue skips the ++i that would otherwise
        // consume the next argument.
        if (option == "--gravity") {
            record.gravity = 1;
            continue;
        }
        // Each test includes its parse and range check. A value that fails falls through the
        // remaining branches to the final else, which clears ok.
        if (option == "--texture" && hasValue && value.find('\0') == std::string::npos && !value.empty())
            record.texture = value;
        else if (option == "--limit" && hasValue && ParseFloat(value, number) && number >= 0 &&
                 number <= CParticlesSystem::kPoolSize && number == std::floor(number))
            record.limit = int32_t(number);
        else if (option == "--size" && hasValue && ParseFloat(value, number) && number > 0)
            record.size = number;
        else if (option == "--period" && hasValue && ParseFloat(value, number) && number > 0)
            record.period = number;
        else if (option == "--life" && hasValue && ParseFloat(value, number) && number > 0)
            record.lifeTime = number;
        else if (option == "--emitter-life" && hasValue && ParseFloat(value, number) && number >= 0)
            record.emitterLifeTime = number;
        else if (option == "--box" && hasValue && ParseVector(value, vector) && vector.x >= 0 && vector.y >= 0 &&
                 vector.z >= 0)
            record.width = vector.x, record.height = vector.y, record.depth = vector.z;
        else if (option == "--centre" && hasValue && ParseVector(value, vector))
            record.centre = vector;
        else if (IsColorOption(option) && hasValue && ParseColor(value, rgb))
            ;
        else if (option == "--velocity") {
            // Each particle draws its own velocity when it is born; the file has no place for one.
            std::fputs("qimtool: a particle system file holds no velocity: particles start with random ones\n", stderr);
            return kUsage;
        } else
            ok = false;
        if (!ok) {
            ComplainOption(option, hasValue, value,
                           {"--texture", "--limit", "--size", "--period", "--life", "--emitter-life", "--box",
                            "--centre", "--colour", "--color"});
            std::fputs(kUsageLine, stderr);
            return kUsage;
        }
        // Skips over the value that the option just used.
        ++i;
    }
    // The three channels are stored as CValue objects built from the parsed or default rgb.
    record.red = std::make_unique<CValue>(rgb[0]);
    record.green = std::make_unique<CValue>(rgb[1]);
    record.blue = std::make_unique<CValue>(rgb[2]);
    qim::platform::FilePtr file = qim::platform::OpenFile(args[1], "wb");
    // Writing is attempted only if the file opened.
    bool written = file && WriteParticlesRecord(file.get(), record);
    // fclose is checked because buffered data may fail to reach the file only when it is closed.
    // release() hands the handle over so that FilePtr does not close it a second time.
    if (file && std::fclose(file.release()) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "qimtool: cannot write %s\n", args[1].c_str());
        return kFileError;
    }
    std::printf("%s: %d particles every %g s, living %g s\n", args[1].c_str(), record.limit, double(record.period),
                double(record.lifeTime));
    return kOk;
}

const RegisterCommand kParticles({"particles",
                                  "make OUT.p3d [--texture NAME] [--limit N] [--size S] [--period P] [--life L] "
                                  "[--box X,Y,Z] [--centre X,Y,Z] [--colour|--color R,G,B] [--emitter-life E] [--gravity] | "
                                  "spark OUT.tga [--size N]   write a particle system file, or a glow for its sprites",
                                  RunParticles});
const RegisterDumper kParticlesDumper({"particles", IsParticlesFile, DumpParticles});
const RegisterInfoWriter kParticlesInfo({"particles", IsParticlesFile, WriteParticlesInfo});

} // namespace
} // namespace qimtool
