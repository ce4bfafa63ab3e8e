// qimtool wav: writes tones and melodies as WAV files (the sample presentation's sounds and music);
// and the dumper of WAV headers.
#include "qimtool.h"

#include "objects2d/qim_wavefile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qimtool {
namespace {

int Usage()
{
    std::fputs("usage: qimtool wav OUT.wav [--rate HZ] [--bits 8|16] [--channels 1|2] [--volume 0..1] [--voice sine|soft|bell]\n"
               "                  NOTE:MS...\n"
               "  NOTE is a pitch (C4, F#5, Bb3), a frequency in Hz (440) or r for a rest; MS its length.\n"
               "  Notes separated by + sound together (C4+E4+G4:500).\n",
               stderr);
    return kUsage;
}

bool ParseNumber(const std::string &text, double &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

// "A4" = 440 Hz, "C#5", "Bb3"; or a plain frequency.
bool ParsePitch(const std::string &text, double &hz)
{
    if (text.empty())
        return false;
    // A leading digit means a plain frequency, accepted only strictly between 0 and 20000 Hz;
    // anything else must start with a note letter.
    if (std::isdigit(static_cast<unsigned char>(text[0])))
        return ParseNumber(text, hz) && hz > 0 && hz < 20000;
    // Indexed by letter - 'A': each entry is that natural note's semitone above C within its
    // octave, so 'A' gives 9 and 'C' gives 0.
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return false;
    int semitone = kSemitones[letter - 'A'];
    size_t at = 1;
    // Only one accidental is read, and a flat must be a lowercase 'b'; "Cb4" gives semitone -1,
    // which lands on B3 once the octave is added.
    if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
        semitone += text[at] == '#' ? 1 : -1;
        ++at;
    }
    double octave = 0;
    // The octave must be a whole number from 0 to 9, and nothing may follow it.
    if (!ParseNumber(text.substr(at), octave) || octave < 0 || octave > 9 || octave != std::floor(octave))
        return false;
    // MIDI numbering with A4 = 69: "A4" gives 5*12+9 = 69, so 440 Hz; "C4" gives 60, so
    // 440*2^(-9/12), about 261.63 Hz.
    const int midi = int(octave + 1) * 12 + semitone;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

struct Note {
    std::vector<double> pitches; // empty: a rest
    double ms = 0;
};

// Each mixture is divided by the sum of its partials' amplitudes (1+0.3+0.12 = 1.42, 1+0.5+0.25 =
// 1.75), so its magnitude never exceeds 1; any other name sounds as a plain sine.
double Voice(const std::string &voice, double phase)
{
    if (voice == "soft")
        return (std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase)) / 1.42;
    if (voice == "bell")
        return (std::sin(phase) + 0.5 * std::sin(2.76 * phase) + 0.25 * std::sin(5.4 * phase)) / 1.75;
    return std::sin(phase);
}

// args[0] is the output path; options and NOTE:MS items may follow in any order, and numeric
// options stay doubles until the PCM format is built.
int RunWav(const std::vector<std::string> &args)
{
    if (args.size() < 2)
        return Usage();
    const std::string &out = args[0];
    double rate = 22050, bits = 16, channels = 1, volume = 0.5;
    std::string voice = "soft";
    std::vector<Note> notes;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.rfind("--", 0) == 0) {
            if (i + 1 >= args.size())
                return Complain(a, "needs a value"), Usage();
            const std::string &value = args[++i];
            bool ok = true;
            if (a == "--rate")
                ok = ParseNumber(value, rate) && rate >= 100 && rate <= 200000 && rate == std::floor(rate);
            else if (a == "--bits")
                ok = ParseNumber(value, bits) && (bits == 8 || bits == 16);
            else if (a == "--channels")
                ok = ParseNumber(value, channels) && (channels == 1 || channels == 2);
            else if (a == "--volume")
                ok = ParseNumber(value, volume) && volume >= 0 && volume <= 1;
            else if (a == "--voice") {
                ok = value == "sine" || value == "soft" || value == "bell";
                voice = value;
            }
            else
                ok = false;
            if (!ok) {
                std::fprintf(stderr, "qimtool: bad %s %s\n", a.c_str(), value.c_str());
                return Usage();
            }
            continue;
        }
        // The last colon splits "C4+E4:500" into the pitches "C4+E4" and 500 ms; lengths must lie
        // in (0, 600000] ms.
        const size_t colon = a.rfind(':');
        Note note;
        if (colon == std::string::npos || !ParseNumber(a.substr(colon + 1), note.ms) || note.ms <= 0 || note.ms > 600000) {
            std::fprintf(stderr, "qimtool: bad note %s (NOTE:MS)\n", a.c_str());
            return Usage();
        }
        const std::string pitches = a.substr(0, colon);
        // A rest keeps pitches empty and later still produces its full length of silent samples.
        if (pitches != "r") {
            size_t start = 0;
            for (;;) {
                const size_t plus = pitches.find('+', start);
                double hz = 0;
                // When plus is npos, plus - start wraps around and substr takes the rest of the
                // string; an empty piece, as in "C4++E4" or a trailing '+', fails ParsePitch.
                if (!ParsePitch(pitches.substr(start, plus - start), hz)) {
                    std::fprintf(stderr, "qimtool: bad pitch in %s\n", a.c_str());
                    return Usage();
                }
                note.pitches.push_back(hz);
                if (plus == std::string::npos)
                    break;
                start = plus + 1;
            }
        }
        notes.push_back(note);
    }
    // Options without any note are a usage error.
    if (notes.empty())
        return Usage();

    // Each note: a 5 ms rise, a gentle decay, and a 25 ms fall so that notes join without clicks.
    std::vector<double> mono;
    for (const Note &note : notes) {
        // The sample count is truncated: 500 ms at 22050 Hz gives 11025 samples.
        const size_t count = size_t(note.ms * rate / 1000.0);
        // At 22050 Hz the rise is 110.25 samples and the fall 551.25; the fall is capped at half
        // the note so a short note is not all fade-out.
        const double rise = 0.005 * rate, fall = std::min(0.025 * rate, count / 2.0);
        for (size_t n = 0; n < count; ++n) {
            double v = 0;
            // n restarts at 0 for each note, so each note's phase starts at zero.
            for (double hz : note.pitches)
                v += Voice(voice, 2 * M_PI * hz * double(n) / rate);
            // Averaging a chord's voices keeps the sum within [-1, 1].
            if (!note.pitches.empty())
                v /= double(note.pitches.size());
            // The decay has a 0.8 s time constant: after 0.8 s the level is e^-1, about 0.37.
            double level = std::exp(-double(n) / (rate * 0.8));
            if (double(n) < rise)
                level *= double(n) / rise;
            if (double(count - n) < fall)
                level *= double(count - n) / fall;
            mono.push_back(v * level * volume);
        }
    }
    const qim::platform::PcmFormat format = qim::platform::MakePcmFormat(uint16_t(channels), uint32_t(rate), uint16_t(bits));
    std::vector<uint8_t> bytes;
    for (size_t n = 0; n < mono.size(); ++n) {
        const double s = std::clamp(mono[n], -1.0, 1.0);
        // Each mono sample is repeated once per channel, giving interleaved frames.
        for (int c = 0; c < int(channels); ++c) {
            if (bits == 8) {
                // 8-bit PCM is unsigned around 128: -1 maps to 1 and +1 to 255.
                bytes.push_back(uint8_t(std::lround(s * 127.0) + 128));
            } else {
                // 16-bit PCM is signed little-endian, low byte first: -1 becomes -32767 = 0x8001,
                // stored as 01 80.
                const uint16_t v = uint16_t(int16_t(std::lround(s * 32767.0)));
                bytes.push_back(uint8_t(v & 0xFF));
                bytes.push_back(uint8_t(v >> 8));
            }
        }
    }
    // On failure main sees kFileError and removes the output if it did not exist before.
    if (!SaveWaveFile(CString(out), format, bytes.data(), bytes.size())) {
        CannotWrite(out);
        return kFileError;
    }
    return kOk;
}

// Extra options are ignored; only a file that cannot be opened at all is an error.
int DumpWav(const std::string &path, const std::vector<std::string> &)
{
    CWaveFile file;
    // Open's result is kept apart from IsOpen: a file that opens but is not taken as a wave is
    // still dumped, yet cannot count as usable as it lies.
    const bool wave = file.Open(CString(path));
    if (!file.IsOpen())
        return kFileError;
    const uint8_t *riff = file.GetRiff();
    // Bytes 4 to 7 of the RIFF header hold the chunk size, little-endian.
    const uint32_t riffSize = uint32_t(riff[4]) | uint32_t(riff[5]) << 8 | uint32_t(riff[6]) << 16 | uint32_t(riff[7]) << 24;
    const CWaveFormat &f = file.GetFormat();
    std::printf("RIFF size = %u\n", riffSize);
    std::printf("Format tag = %u\n", f.formatTag);
    std::printf("Channels = %u\n", f.channels);
    std::printf("Samples per second = %u\n", f.samplesPerSec);
    std::printf("Average bytes per second = %u\n", f.avgBytesPerSec);
    std::printf("Block align = %u\n", f.blockAlign);
    std::printf("Bits per sample = %u\n", f.bitsPerSample);
    std::printf("Extra size = %u\n", f.extraSize);
    std::printf("Header bytes = %u\n", file.GetHeaderBytes());
    std::printf("Data size = %u\n", file.GetDataSize());
    std::printf("Data in file = %u\n", file.GetAvailableDataSize());
    // Avoids dividing by zero when the header gives no byte rate.
    if (f.avgBytesPerSec)
        std::printf("Seconds = %.3f\n", double(file.GetAvailableDataSize()) / f.avgBytesPerSec);
    // What the engine plays: the samples as they lie, or what the decoder makes of the file.
    const bool asItLies = wave && qim::platform::IsPlayablePcm(f.ToPcm());
    // Called in its own statement, so the decoder's dump is always printed, even when the raw
    // samples are already playable.
    const bool decoded = DumpDecodedAudio(path);
    std::printf("Usable = %s\n", asItLies || decoded ? "yes" : "no");
    // Reports kOk whether or not the file is usable.
    return kOk;
}

const RegisterCommand kWav({"wav", "OUT.wav [--rate HZ] [--bits 8|16] [--channels 1|2] NOTE:MS...   write tones as a WAV file", RunWav});
// The dumper takes a file by its .wav extension in any case, or by "RIFF" in its first four bytes.
const RegisterDumper kWavDumper({"wav", [](const std::string &path, const std::string &head) {
                                     return Extension(path) == "wav" || head.compare(0, 4, "RIFF") == 0;
                                 },
                                 DumpWav});

} // namespace
} // namespace qimtool
