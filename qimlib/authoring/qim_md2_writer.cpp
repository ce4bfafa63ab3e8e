/*
 * Serialises a CMd2Description into little-endian MD2 bytes and builds a swaying test tube to feed
 * it. WriteMd2 first works out every section offset from the element counts, then writes the
 * header, skins, texture coordinates, triangles and frames in that order. Each frame is quantised
 * to one byte per axis over its own bounding box. MakeMd2Tube fills a description with a fixed
 * topology and, for each frame, positions animated according to the animation table.
 */
#include "authoring/qim_md2_writer.h"

#include "platform/files/qim_fs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

// Little-endian: the low byte is written first.
void PutI4(std::vector<uint8_t> &out, int32_t value)
{
    const auto v = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}
void PutI2(std::vector<uint8_t> &out, int16_t value)
{
    const auto v = uint16_t(value);
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutF4(std::vector<uint8_t> &out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutI4(out, int32_t(bits));
}
// Writes exactly `size` bytes, keeping at most size - 1 characters and zero-filling the rest, so
// the field always ends in a NUL; "stand01" in 16 bytes is 7 characters followed by 9 zeros.
void PutText(std::vector<uint8_t> &out, const std::string &text, size_t size)
{
    const size_t n = std::min(text.size(), size - 1);
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
    out.insert(out.end(), size - n, 0);
}

struct Animation {
    const char *name;
    int first, last;
};
// Frame ranges are contiguous and ascending from 0 to 197; MakeMd2Tube's row search relies on this
// order.
constexpr Animation kTable[] = {
    {"stand", 0, 39},     {"run", 40, 45},     {"attack", 46, 53},  {"pain1", 54, 57},   {"pain2", 58, 61},
    {"pain3", 62, 65},    {"jump", 66, 71},    {"flip", 72, 83},    {"salute", 84, 94},  {"taunt", 95, 111},
    {"wave", 112, 122},   {"point", 123, 134}, {"crstnd", 135, 153}, {"crwlk", 154, 159}, {"crattak", 160, 168},
    {"crpain", 169, 172}, {"crdeath", 173, 177}, {"death1", 178, 183}, {"death2", 184, 189}, {"death3", 190, 197},
};

} // namespace

std::vector<uint8_t> WriteMd2(const CMd2Description &model)
{
    // The vertex count comes from the first frame alone; WriteMd2 pads shorter frames and drops
    // the excess points of longer ones to match it.
    const int32_t vertices = model.frames.empty() ? 0 : int32_t(model.frames.front().positions.size());
    // Each frame has 40 fixed bytes (12 for scale, 12 for translate, 16 for the name) plus 4 bytes
    // per vertex.
    const int32_t frameSize = 40 + 4 * vertices;
    // The header is 68 bytes: the 4-byte magic plus 16 ints (10 counts and 6 offsets).
    const int32_t skinsAt = 68;
    // For example, with 2 skins the texture coordinates start at 68 + 128 = 196.
    const int32_t texCoordsAt = skinsAt + 64 * int32_t(model.skins.size());
    const int32_t trianglesAt = texCoordsAt + 4 * int32_t(model.texCoords.size());
    const int32_t framesAt = trianglesAt + 12 * int32_t(model.triangles.size());
    const int32_t end = framesAt + frameSize * int32_t(model.frames.size());

    std::vector<uint8_t> out;
    out.reserve(size_t(end));
    for (char c : {'I', 'D', 'P', '2'})
        out.push_back(uint8_t(c));
    PutI4(out, 8);
    PutI4(out, model.skinWidth);
    PutI4(out, model.skinHeight);
    PutI4(out, frameSize);
    PutI4(out, int32_t(model.skins.size()));
    PutI4(out, vertices);
    PutI4(out, int32_t(model.texCoords.size()));
    PutI4(out, int32_t(model.triangles.size()));
    PutI4(out, 0); // no GL commands
    PutI4(out, int32_t(model.frames.size()));
    // The GL-command section is empty, so its offset and the end offset are both `end`.
    for (int32_t offset : {skinsAt, texCoordsAt, trianglesAt, framesAt, end, end})
        PutI4(out, offset);
    for (const std::string &skin : model.skins)
        PutText(out, skin, 64);
    for (const auto &[s, t] : model.texCoords) {
        PutI2(out, s);
        PutI2(out, t);
    }
    for (const auto &triangle : model.triangles) {
        for (int16_t v : triangle.vertex)
            PutI2(out, v);
        for (int16_t t : triangle.texCoord)
            PutI2(out, t);
    }
    for (const auto &frame : model.frames) {
        CVector3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
        for (const CVector3 &p : frame.positions) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        if (frame.positions.empty())
            low = high = CVector3();
        // Dividing the extent by 255 maps each axis onto bytes 0 to 255; a reader recovers the
        // point as low + byte * scale.
        const float scale[3] = {(high.x - low.x) / 255, (high.y - low.y) / 255, (high.z - low.z) / 255};
        for (float s : scale)
            PutF4(out, s);
        for (float t : {low.x, low.y, low.z})
            PutF4(out, t);
        PutText(out, frame.name, 16);
        for (int32_t i = 0; i < vertices; ++i) {
            // A frame with fewer points than the first frame is padded with `low`, which encodes
            // as bytes 0 0 0.
            const CVector3 p = size_t(i) < frame.positions.size() ? frame.positions[size_t(i)] : low;
            const float value[3] = {p.x - low.x, p.y - low.y, p.z - low.z};
            for (int k = 0; k < 3; ++k)
                out.push_back(scale[k] > 0 ? uint8_t(std::lround(std::clamp(value[k] / scale[k], 0.0f, 255.0f))) : 0);
            out.push_back(0); // normal index
        }
    }
    return out;
}

bool SaveMd2(const CMd2Description &model, const std::string &path)
{
    const std::vector<uint8_t> bytes = WriteMd2(model);
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "wb");
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
           std::fflush(file.get()) == 0;
}

CMd2Description MakeMd2Tube(int frames, int segments, int rings, const std::string &skin)
{
    CMd2Description model;
    // The counts are clamped, so out-of-range arguments still give a usable mesh; zero frames
    // yields a model with no frames and no vertices.
    segments = std::clamp(segments, 3, 64);
    rings = std::clamp(rings, 1, 64);
    frames = std::clamp(frames, 0, 512);
    if (!skin.empty())
        model.skins.push_back(skin);
    const float radius = 8, height = 48;
    // The grid has one more column than there are segments, so the seam gets its own texture
    // coordinates; t runs from skinHeight on the bottom ring to 0 on the top ring.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
            model.texCoords.emplace_back(int16_t(s * model.skinWidth / segments),
                                         int16_t((rings - r) * model.skinHeight / rings));
    // `vertex` wraps s at `segments` because each ring stores only `segments` positions, while
    // `coord` does not wrap, so it can reach the extra seam column.
    auto vertex = [segments](int s, int r) { return int16_t(r * segments + s % segments); };
    auto coord = [segments](int s, int r) { return int16_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Clockwise seen from outside once the engine has swapped y and z.
            model.triangles.push_back({{vertex(s, r), vertex(s + 1, r + 1), vertex(s + 1, r)},
                                       {coord(s, r), coord(s + 1, r + 1), coord(s + 1, r)}});
            model.triangles.push_back({{vertex(s, r), vertex(s, r + 1), vertex(s + 1, r + 1)},
                                       {coord(s, r), coord(s, r + 1), coord(s + 1, r + 1)}});
        }
    for (int f = 0; f < frames; ++f) {
        // The animation this frame belongs to, and where in its swing it is.
        int row = 0;
        // Finds the first animation whose last frame is not before f; frames past 197 stay on the
        // last row.
        while (row + 1 < int(std::size(kTable)) && f > kTable[row].last)
            ++row;
        const Animation &a = kTable[row];
        // The length is the animation's range clipped to the frames that exist: with frames = 10,
        // stand (0 to 39) lasts 10 frames, so frame 5 has phase π.
        const int length = std::max(1, std::min(a.last, frames - 1) - a.first + 1);
        // Frames outside the table's ranges cycle through the length of the last row.
        const int step = f >= a.first && f <= a.last ? f - a.first : f % length;
        const float phase = 2 * kPi * float(step) / float(length);
        // Amplitude grows with the row: stand sways by 4, run by 6, and rows 5 apart share an
        // amplitude.
        const float amplitude = 4.0f + 2.0f * float(row % 5);
        // Even rows sway along x and odd rows along y.
        const float along = row % 2 ? 0.0f : 1.0f;
        CMd2Description::Frame frame;
        char name[16];
        // The name is at most 8 characters of the animation name plus two digits, so it fits the
        // 16-byte field; frame 42 with 50 frames is "run03".
        std::snprintf(name, sizeof name, "%.8s%02d", f <= kTable[std::size(kTable) - 1].last ? a.name : "extra",
                      (step + 1) % 100);
        frame.name = name;
        for (int r = 0; r <= rings; ++r) {
            const float h = float(r) / float(rings);
            // The sway grows with h squared, so the base ring at h = 0 never moves and the top
            // ring moves the most.
            const float sway = amplitude * std::sin(phase) * h * h;
            for (int s = 0; s < segments; ++s) {
                const float around = 2 * kPi * float(s) / float(segments);
                frame.positions.push_back({radius * std::cos(around) + sway * along,
                                           radius * std::sin(around) + sway * (1 - along), height * h});
            }
        }
        model.frames.push_back(std::move(frame));
    }
    return model;
}
