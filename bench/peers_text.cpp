// Text against SDL2_ttf (bench only; skipped without libsdl2-ttf-dev): a page of 2,000 glyphs of
// mixed Latin and Arabic drawn every frame through the OpenGL device (offscreen). Ours lays the
// page out and draws it from the glyph atlas; SDL2_ttf renders the same string into a surface
// that is uploaded to a texture and drawn as one quad. CPU milliseconds per frame (medians), for
// a steady frame and for the first frame of a new string (a font whose glyphs are not cached yet).
// usage: peers_text [FRAMES]

#include "frame/qim_3ddevice.h"
#include "frame/qim_graphics_card.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_text.h"
#include "objects2d/qim_text_font.h"
#include "peers_table.h"
#include "platform/text/qim_utf8.h"
#include "platform/window/qim_window_sdl.h"

#ifdef QIM_HAVE_SDL_TTF
#include <SDL_ttf.h>
#endif

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace qim::platform;

namespace {

// The same font file is opened by our CTextFont and by SDL2_ttf, so both lay out the same face.
constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSize = 16;
// The same wrap value goes into our style width and into SDL2_ttf's wrap length.
constexpr int kWrap = 780;

// The smallest world CText needs: it owns the device, has no textures manager and reports the 800
// x 600 size the window is created with.
class CBenchWorld : public CWorldBase {
public:
    explicit CBenchWorld(CNativeWindow *window) : device_(std::make_unique<C3DDevice>(window, nullptr)) {}
    C3DDevice *GetDevice() override { return device_.get(); }
    CTexturesManager *GetTexturesManager() override { return nullptr; }
    int GetWindowWidth() const override { return 800; }
    int GetWindowHeight() const override { return 600; }

private:
    std::unique_ptr<C3DDevice> device_;
};

// 2,000 letters (blanks not counted) of Latin and Arabic sentences, `salt` making it a new string.
std::string Page(int salt)
{
    // The salt is written into the Latin sentence, so each salt gives a different string with the
    // same shape; "The quick brown fox jumps over the lazy dog 0. " has 37 letters without its
    // blanks.
    const std::string latin = "The quick brown fox jumps over the lazy dog " + std::to_string(salt) + ". ";
    const std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 "
                               "\xD9\x88\xD8\xB1\xD8\xAD\xD9\x85\xD8\xA9 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87 ";
    std::string page;
    int letters = 0;
    // Even parts are Latin and odd parts Arabic, and parts are added until 2,000 non-blank code
    // points are in, so the last part is usually cut short.
    for (int i = 0; letters < 2000; ++i) {
        const std::string &part = i % 2 ? arabic : latin;
        std::vector<uint32_t> cps, offsets;
        // Copying by the decoded byte offsets keeps each multi-byte character whole when the page
        // stops partway through a part.
        DecodeUtf8(part.data(), part.size(), cps, offsets);
        for (size_t c = 0; c < cps.size() && letters < 2000; ++c) {
            // A code point ends where the next one starts, and the last one ends at the end of the
            // part.
            const size_t end = c + 1 < offsets.size() ? offsets[c + 1] : part.size();
            page.append(part, offsets[c], end - offsets[c]);
            // Only the blank is left out of the count; digits and full stops count as letters.
            if (cps[c] != ' ')
                ++letters;
        }
    }
    return page;
}

// Both renderers draw inside the same clear, begin, end and present, so each frame timing includes
// the same frame overhead.
void Frame(C3DDevice &device, const std::function<void()> &draw)
{
    device.ClearColor(0, 0, 40);
    device.BeginScene();
    draw();
    device.EndScene();
    device.Present();
}

} // namespace

int main(int argc, char **argv)
{
    // At least 3 frames, so the first-frame comparison at frames / 3 keeps at least 3 runs as
    // well; 30 by default.
    const int frames = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    // The last argument 0 keeps a video driver that is already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowDesc desc;
    desc.title = "peers_text";
    desc.width = 800;
    desc.height = 600;
    std::unique_ptr<CNativeWindow> window = CNativeWindow::Create(desc, nullptr);
    if (!window || !StartDirect3D(window.get())) {
        std::fprintf(stderr, "peers_text: no OpenGL window\n");
        return 1;
    }
    int code = 0;
    {
        CBenchWorld world(window.get());
        C3DDevice &device = *world.GetDevice();
        TextStyle style;
        style.size = kSize;
        style.width = kWrap;
        const std::string page = Page(0);

        // The text gets only a pointer to the font, so the font is declared first and lives as
        // long as the text.
        auto font = std::make_unique<CTextFont>(LoadFontFile(kFont, kSize));
        CText text(&world, font.get(), style);
        text.SetPosition(CVector2(10, 10));
        // Steady: the page laid out again and drawn every frame, its glyphs cached.
        const auto oursFrame = [&] {
            Frame(device, [&] {
                // SetText is called every frame so that layout is part of the steady measure, not
                // only the draw.
                text.SetText(page);
                text.Render();
            });
            return text.GetLayout().Glyphs().size();
        };
        // One untimed frame first, so the glyphs are already cached when the steady frames are
        // timed.
        oursFrame();
        // Shared by oursFirst and peerFirst, so every timed call draws a string neither side has
        // seen: Compare gives ours salt 1, the peer 2, ours 3 and so on.
        int salt = 1;
        // First frame of a new string: a fresh font and atlas, every glyph rasterised and uploaded.
        const auto oursFirst = [&] {
            // A new font for each call, destroyed on return, so no glyph is cached from an earlier
            // call.
            CTextFont fresh(LoadFontFile(kFont, kSize));
            CText first(&world, &fresh, style);
            first.SetPosition(CVector2(10, 10));
            const std::string other = Page(salt++);
            Frame(device, [&] {
                first.SetText(other);
                first.Render();
            });
            return first.GetLayout().Glyphs().size();
        };
        peers::Header();
#ifdef QIM_HAVE_SDL_TTF
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "peers_text: TTF_Init failed\n");
            code = 1;
        } else {
            // A failed open is handled below, after the lambdas that use ttf are defined.
            TTF_Font *ttf = TTF_OpenFont(kFont, kSize);
            std::unique_ptr<CDeviceTexture> texture;
            uint32_t textureW = 0, textureH = 0;
            // The surface uploaded to a texture (made when the size changes) and drawn as one quad.
            const auto upload = [&](SDL_Surface *surface) {
                if (!surface)
                    return size_t(0);
                // Converting to ARGB8888 gives 4-byte pixels that can be copied straight into the
                // A8R8G8B8 texture; the rendered surface is freed at once because only the
                // conversion is used.
                SDL_Surface *argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(surface);
                if (!argb)
                    return size_t(0);
                // The texture is remade only when the surface size changes, so steady frames of
                // the same page reuse it.
                if (!texture || textureW != uint32_t(argb->w) || textureH != uint32_t(argb->h)) {
                    texture.reset();
                    device.GetDevice()->CreateTexture(uint32_t(argb->w), uint32_t(argb->h), 1, 0, Format::A8R8G8B8,
                                                      Pool::Managed, texture);
                    textureW = uint32_t(argb->w);
                    textureH = uint32_t(argb->h);
                }
                LockedRect locked;
                if (texture && Succeeded(texture->LockRect(0, locked, nullptr, 0))) {
                    // Copied row by row because the texture pitch and the surface pitch may
                    // differ; each row copies width × 4 bytes.
                    for (int y = 0; y < argb->h; ++y)
                        std::memcpy(static_cast<uint8_t *>(locked.bits) + std::ptrdiff_t(y) * locked.pitch,
                                    static_cast<uint8_t *>(argb->pixels) + std::ptrdiff_t(y) * argb->pitch,
                                    size_t(argb->w) * 4);
                    texture->UnlockRect(0);
                }
                CDisplayDevice *d = device.GetDevice();
                const float w = float(argb->w), h = float(argb->h);
                // Two triangles of pre-transformed vertices (rhw 1) at 10, 10, where our text is
                // placed, with texture coordinates running from 0 to 1.
                const CTextVertex quad[6] = {{10, 10, 0, 1, 0xFFFFFFFF, 0, 0},    {10 + w, 10, 0, 1, 0xFFFFFFFF, 1, 0},
                                             {10 + w, 10 + h, 0, 1, 0xFFFFFFFF, 1, 1}, {10, 10, 0, 1, 0xFFFFFFFF, 0, 0},
                                             {10 + w, 10 + h, 0, 1, 0xFFFFFFFF, 1, 1}, {10, 10 + h, 0, 1, 0xFFFFFFFF, 0, 1}};
                d->SetRenderState(RenderState::AlphaBlendEnable, 1);
                d->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
                d->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
                d->SetTexture(0, texture.get());
                d->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
                d->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, quad, sizeof(CTextVertex));
                // Blending is turned off again so the next frame starts with it off.
                d->SetRenderState(RenderState::AlphaBlendEnable, 0);
                SDL_FreeSurface(argb);
                return size_t(1);
            };
            const SDL_Color white = {255, 255, 255, 255};
            const auto peerFrame = [&] {
                size_t done = 0;
                // Rendering, conversion, upload and draw all happen inside the frame, so all of
                // them are in the peer's time.
                Frame(device, [&] { done = upload(TTF_RenderUTF8_Blended_Wrapped(ttf, page.c_str(), white, kWrap)); });
                return done;
            };
            const auto peerFirst = [&] {
                // Opened and closed within the call, as the fresh CTextFont is in ours, so opening
                // the font is in the first-frame time on both sides.
                TTF_Font *fresh = TTF_OpenFont(kFont, kSize);
                const std::string other = Page(salt++);
                size_t done = 0;
                Frame(device, [&] { done = upload(TTF_RenderUTF8_Blended_Wrapped(fresh, other.c_str(), white, kWrap)); });
                TTF_CloseFont(fresh);
                return done;
            };
            if (!ttf) {
                std::fprintf(stderr, "peers_text: SDL2_ttf cannot open %s\n", kFont);
                code = 1;
            } else {
                // An untimed frame, matching ours, before the steady comparison.
                peerFrame();
                size_t check = 0;
                const auto steady = peers::Compare(frames, oursFrame, peerFrame, check);
                peers::Row("text page, 2000 glyphs, per frame", steady.first, "SDL2_ttf", steady.second);
                // A third of the frames, but never fewer than 3: 30 frames give 10 runs, 3 frames
                // give 3.
                const auto first = peers::Compare(std::max(3, frames / 3), oursFirst, peerFirst, check);
                peers::Row("text page, first frame of a new string", first.first, "SDL2_ttf", first.second);
                TTF_CloseFont(ttf);
            }
            // The texture is released while the device still exists, before TTF_Quit.
            texture.reset();
            TTF_Quit();
        }
#else
        size_t check = 0;
        // Without SDL2_ttf only our medians are printed, the first-frame one over 3 runs.
        std::printf("%-38s %10.1f\n", "text page, 2000 glyphs, per frame", peers::Median(frames, oursFrame, check));
        std::printf("%-38s %10.1f\n", "text page, first frame of a new string", peers::Median(3, oursFirst, check));
        peers::Skip("text page vs SDL2_ttf", "SDL2_ttf");
#endif
    }
    StopDirect3D();
    return code;
}
