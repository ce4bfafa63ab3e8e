/*
 * Turns fonts into glyph textures for drawing. CTextFont rasterises each glyph and outline width
 * once, on its first Glyph request, into its atlas. Upload then copies the pages the atlas marks
 * changed into device textures, as white texels whose alpha is gamma-lifted coverage.
 * CTextFontCache maps a name to a file once, then a file and clamped size to one loaded CTextFont,
 * so texts of the same font and size share one atlas. A frame's new glyphs reach the textures only
 * through an Upload after their Glyph calls.
 */
#include "objects2d/qim_text_font.h"

#include "foundation/qim_message.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "platform/files/qim_fs.h"
#include "platform/text/qim_font_lookup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace qim::platform;

namespace {

// Coverage is linear; blended as it is on the screen's gamma-encoded values, thin strokes come out
// too light. A middle gamma lifts the partial pixels for both light and dark text.
const std::array<uint8_t, 256> &CoverageGamma()
{
    // Built once, on the first call, as a static local. The endpoints stay fixed (0 and 255), and
    // partial values rise: coverage 128 becomes about 159.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, 1.0 / 1.45)));
        return t;
    }();
    return table;
}

// A font file larger than this is not a font a presentation means.
constexpr size_t kMaxFontBytes = 64u << 20;

} // namespace

CTextFont::CTextFont(std::unique_ptr<CFont> font, int pageSize) : font_(std::move(font)), atlas_(pageSize) {}

CTextFont::~CTextFont() = default;

const AtlasGlyph &CTextFont::Glyph(uint32_t glyph, float outline)
{
    // The outline width is capped at 64 pixels and kept in 1/64 pixels, so 1.5 becomes 96; zero,
    // negative and NaN widths give key 0, the plain fill. The key, not the raw width, is also what
    // gets rasterised, so equal keys always give equal bitmaps.
    const int outlineKey = outline > 0 ? int(std::lround(std::min(outline, 64.0f) * 64.0f)) : 0;
    // try_emplace stores an undrawn entry before rasterising, so a glyph that fails to rasterise
    // or fit the atlas stays undrawn and is not tried again.
    auto [it, added] = glyphs_.try_emplace((uint64_t(uint32_t(outlineKey)) << 32) | glyph);
    if (added) {
        GlyphBitmap bitmap;
        // The bitmap is limited to one less than the page size.
        if (font_->Rasterise(glyph, float(outlineKey) / 64.0f, atlas_.PageSize() - 1, bitmap) &&
            atlas_.Add(bitmap, it->second.slot)) {
            it->second.left = bitmap.left;
            it->second.top = bitmap.top;
            it->second.drawn = true;
        }
    }
    // The reference stays valid after later insertions, since unordered_map does not move its
    // elements on rehash.
    return it->second;
}

bool CTextFont::Upload(CDisplayDevice *device)
{
    if (!device)
        return false;
    // On a new device every old texture is dropped and each page gets an empty slot, so every page
    // counts as fresh and is filled whole.
    if (device != device_) {
        textures_.clear();
        device_ = device;
        for (int page = 0; page < atlas_.PageCount(); ++page)
            textures_.emplace_back();
    }
    const int size = atlas_.PageSize();
    bool ok = true;
    for (int page = 0; page < atlas_.PageCount(); ++page) {
        // Pages the atlas added since the last upload get a slot here.
        if (size_t(page) >= textures_.size())
            textures_.emplace_back();
        const bool fresh = !textures_[size_t(page)];
        // A texture that cannot be made leaves a null slot, which the next Upload tries again;
        // PageTexture returns null for it meanwhile.
        if (fresh && !Succeeded(device->CreateTexture(uint32_t(size), uint32_t(size), 1, 0, Format::A8R8G8B8,
                                                      Pool::Managed, textures_[size_t(page)]))) {
            textures_[size_t(page)].reset();
            ok = false;
            continue;
        }
        // TakeChanged runs first and clears the page's flag in any case; a fresh texture is filled
        // even when the page is unchanged.
        if (!atlas_.TakeChanged(page) && !fresh)
            continue;
        LockedRect locked;
        CDeviceTexture *texture = textures_[size_t(page)].get();
        if (!Succeeded(texture->LockRect(0, locked, nullptr, 0)) || !locked.bits) {
            ok = false;
            continue;
        }
        // White texels whose alpha is the glyph's coverage: the vertex colour tints them.
        const uint8_t *source = atlas_.PagePixels(page);
        const std::array<uint8_t, 256> &gamma = CoverageGamma();
        for (int y = 0; y < size; ++y) {
            // Rows are addressed by the locked pitch, which may exceed four bytes per texel.
            auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + std::ptrdiff_t(y) * locked.pitch);
            const uint8_t *coverage = source + size_t(y) * size_t(size);
            for (int x = 0; x < size; ++x)
                row[x] = (uint32_t(gamma[coverage[x]]) << 24) | 0x00FFFFFFu;
        }
        texture->UnlockRect(0);
        ++uploads_;
    }
    return ok;
}

CDeviceTexture *CTextFont::PageTexture(int page) const
{
    return page >= 0 && size_t(page) < textures_.size() ? textures_[size_t(page)].get() : nullptr;
}

std::string ResolveFontFile(CWorldBase *world, const std::string &name)
{
    if (name.empty())
        return {};
    if (world) {
        // A file in the world's fonts directory wins over an installed family of the same name.
        const std::string path = world->ResolvePath(name, kResFont, true);
        if (FileExists(path) && !IsDirectory(path))
            return path;
    }
    return FindFontFile(name);
}

std::unique_ptr<CFont> LoadFontFile(const std::string &path, float pixelSize)
{
    FileContents contents;
    // Empty paths, unreadable files, empty files and files over 64 MiB give null.
    if (path.empty() || !ReadWholeFile(path, contents) || contents.size == 0 || contents.size > kMaxFontBytes)
        return nullptr;
    std::vector<uint8_t> bytes(contents.size);
    std::memcpy(bytes.data(), contents.data.get(), contents.size);
    return CFont::FromBytes(std::move(bytes), pixelSize);
}

CTextFont *CTextFontCache::Get(CWorldBase *world, const std::string &name, float size)
{
    // The result is cached per name, an empty one included, so a missing font is reported only
    // once and not searched for again.
    auto [file, added] = files_.try_emplace(name);
    if (added) {
        file->second = ResolveFontFile(world, name);
        if (file->second.empty())
            ShowMessage("Cannot find font: %s", name.c_str());
    }
    if (file->second.empty())
        return nullptr;
    // Non-finite sizes fall back to 24; others are clamped, so two sizes above the maximum share
    // one font.
    const float pixels = std::isfinite(size) ? std::clamp(size, CFont::kMinPixelSize, CFont::kMaxPixelSize) : 24.0f;
    auto [font, fresh] = fonts_.try_emplace({file->second, pixels});
    if (fresh) {
        // A load failure leaves a null entry, so the message shows once and later calls return
        // null without reloading.
        if (std::unique_ptr<CFont> loaded = LoadFontFile(file->second, pixels))
            font->second = std::make_unique<CTextFont>(std::move(loaded));
        else
            ShowMessage("Cannot load font: %s", file->second.c_str());
    }
    return font->second.get();
}

void CTextFontCache::Clear()
{
    fonts_.clear();
    files_.clear();
}
