/*
 * Turns a scene entity's text properties into a style, lays the unescaped string out with a cached
 * font, and draws it as screen-pixel quads textured from the font's glyph atlas. Render first
 * rasterises every glyph, plain and outlined, and uploads the atlas. For each atlas page it then
 * gathers shadow, outline and fill quads into one vertex list, draws them in one call, and finally
 * restores the device states that other drawing expects. AppendQuads snaps glyphs to whole pixels,
 * then scales them about the text's position and fades the colour by the drawn alpha.
 */
#include "objects2d/qim_text.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_log.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_world_base.h"
#include "objects2d/qim_text_font.h"
#include "platform/text/qim_utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

using namespace qim::platform;

// Only a backslash followed by 'n' becomes a newline: "a\nb" written as five characters gives "a",
// newline, "b". Any other backslash, including a trailing one, is copied as it is.
std::string UnescapeText(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Stops at the first text that is not a number, at a non-finite value, or where no comma follows;
// spaces and tabs may sit before a comma. For example, "1, 2 3" stores 1 and 2 and returns 2.
// Slots at or past the returned count keep what they held.
int ParseNumberList(const std::string &text, float *out, int max)
{
    int count = 0;
    const char *p = text.c_str();
    while (count < max) {
        char *end = nullptr;
        const float value = std::strtof(p, &end);
        if (end == p || !std::isfinite(value))
            break;
        out[count++] = value;
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p != ',')
            break;
        ++p;
    }
    return count;
}

// Numbers are red, green, blue and an optional alpha (255 when absent), each rounded, clamped to
// 0..255 and packed as ARGB: "255, 128, 0" gives 0xFFFF8000. On failure argb is left unchanged, so
// the style keeps its default.
bool ParseColour(const std::string &text, uint32_t &argb)
{
    float c[4] = {0, 0, 0, 255};
    const int count = ParseNumberList(text, c, 4);
    if (count != 3 && count != 4)
        return false;
    auto channel = [](float v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    argb = (channel(c[3]) << 24) | (channel(c[0]) << 16) | (channel(c[1]) << 8) | channel(c[2]);
    return true;
}

CText::CText(CWorldBase *world, CTextFont *font, const TextStyle &style) : CObject2D(world), font_(font), style_(style)
{
}

CText::~CText() = default;

// Layout uses the style's alignment, width and spacing; without a font the text is stored but the
// layout is not touched.
void CText::SetText(const std::string &text)
{
    text_ = UnescapeText(text);
    TextLayoutParams params;
    params.align = style_.align;
    params.width = style_.width;
    params.lineSpacing = style_.lineSpacing;
    if (font_)
        layout_.Lay(font_->Font(), text_, params);
}

// Each code point the font lacks is listed once, in first-seen order; the list is empty when there
// is no font.
std::vector<uint32_t> CText::MissingCharacters() const
{
    std::vector<uint32_t> cps, offsets, missing;
    DecodeUtf8(text_.data(), text_.size(), cps, offsets);
    if (!font_)
        return missing;
    for (uint32_t cp : cps) {
        // Controls and marks that shaping consumes are not characters a reader misses.
        if (cp < 0x20 || cp == 0x200C || cp == 0x200D || (cp >= 0x200E && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E))
            continue;
        if (!font_->Font().HasGlyph(cp) && std::find(missing.begin(), missing.end(), cp) == missing.end())
            missing.push_back(cp);
    }
    return missing;
}

// Expects font_ to be set, which Render checks; it is called once per atlas page, and glyphs on
// other pages are skipped. Dividing by the page size turns atlas texel positions into 0..1 texture
// coordinates.
void CText::AppendQuads(float dx, float dy, float outline, uint32_t colour, int page)
{
    const float scale = 1.0f / float(font_->Atlas().PageSize());
    // An animation's opacity fades every layer by the same factor.
    const float fade = std::clamp(drawAlpha_, 0.0f, 255.0f) / 255.0f;
    // Example: drawAlpha_ 127.5 with a colour alpha of 255 gives lround(127.5) = 128.
    colour = (colour & 0x00FFFFFFu) | uint32_t(std::lround(float(colour >> 24) * fade)) << 24;
    // A zero or negative drawn scale collapses every quad onto position_.
    const float s = drawScale_ > 0 ? drawScale_ : 0.0f;
    for (const LaidGlyph &glyph : layout_.Glyphs()) {
        const AtlasGlyph &placed = font_->Glyph(glyph.glyph, outline);
        if (!placed.drawn || placed.slot.page != page)
            continue;
        // Whole pixels at the drawn size: glyphs drawn texel for texel stay sharp.
        float left = std::round(position_.x + glyph.x + dx) + float(placed.left);
        float top = std::round(position_.y + glyph.y + dy) - float(placed.top);
        float right = left + float(placed.slot.width), bottom = top + float(placed.slot.height);
        // Scaling comes after rounding and is taken about position_, so at scale 1 quads stay on
        // whole pixels.
        if (s != 1.0f) {
            left = position_.x + (left - position_.x) * s;
            top = position_.y + (top - position_.y) * s;
            right = position_.x + (right - position_.x) * s;
            bottom = position_.y + (bottom - position_.y) * s;
        }
        const float u0 = float(placed.slot.x) * scale, v0 = float(placed.slot.y) * scale;
        const float u1 = float(placed.slot.x + placed.slot.width) * scale;
        const float v1 = float(placed.slot.y + placed.slot.height) * scale;
        const CTextVertex a{left, top, 0, 1, colour, u0, v0}, b{right, top, 0, 1, colour, u1, v0};
        const CTextVertex c{right, bottom, 0, 1, colour, u1, v1}, d{left, bottom, 0, 1, colour, u0, v1};
        // Two triangles per glyph, (a, b, c) and (a, c, d), both wound the same way.
        vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
    }
}

void CText::Render()
{
    // With no visible text, font or laid-out glyph, nothing is drawn and no device state changes.
    if (!visible_ || !font_ || layout_.Glyphs().empty())
        return;
    C3DDevice *wrapper = world_ ? world_->GetDevice() : nullptr;
    CDisplayDevice *device = wrapper ? wrapper->GetDevice() : nullptr;
    if (!device)
        return;
    // Rasterise every glyph first, so the atlas is complete before it is sent.
    for (const LaidGlyph &glyph : layout_.Glyphs()) {
        font_->Glyph(glyph.glyph, 0);
        if (style_.outline > 0)
            font_->Glyph(glyph.glyph, style_.outline);
    }
    font_->Upload(device);

    // Text lies over everything drawn before it: its own layers (shadow, outline, fill) share z 0,
    // as sprites do, so no depth test may keep one from covering another.
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
    device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
    device->SetRenderState(RenderState::AlphaTestEnable, 0);
    device->SetRenderState(RenderState::FillMode, uint32_t(FillMode::Solid));
    // Point sampling keeps glyphs drawn texel for texel from blurring.
    device->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Point));
    device->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Point));
    device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
    device->SetTextureStageState(0, TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
    device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
    device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, uint32_t(TextureArg::Texture));
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
    device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device->SetVertexShader(nullptr);
    // Pre-transformed positions in screen pixels with a diffuse colour and one texture coordinate,
    // matching CTextVertex's field order.
    device->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);

    // The list is rebuilt each frame; first marks where this page's quads begin, so each draw call
    // covers only its own page.
    vertices_.clear();
    for (int page = 0; page < font_->Atlas().PageCount(); ++page) {
        CDeviceTexture *texture = font_->PageTexture(page);
        if (!texture)
            continue;
        const size_t first = vertices_.size();
        // Back to front: shadow, outline, fill.
        if (style_.shadow) {
            // The shadow uses the outlined glyphs when there is an outline, so it matches the
            // whole drawn shape.
            const float outline = style_.outline > 0 ? style_.outline : 0;
            AppendQuads(style_.shadowX, style_.shadowY, outline, style_.shadowColour, page);
        }
        if (style_.outline > 0)
            AppendQuads(0, 0, style_.outline, style_.outlineColour, page);
        AppendQuads(0, 0, 0, style_.colour, page);
        const size_t count = vertices_.size() - first;
        // A page with no quads is skipped without binding its texture.
        if (count == 0)
            continue;
        device->SetTexture(0, texture);
        device->DrawPrimitiveUP(PrimitiveType::TriangleList, uint32_t(count / 3), &vertices_[first], sizeof(CTextVertex));
    }
    // What sprites and the 3D pass expect to find (the world turns depth on for each frame).
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::SelectArg1));
    device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Current));
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Current));
}

void CText::Dump(CLog *log)
{
    CNamed2::Dump(log);
    if (!log)
        return;
    log->WriteLine("Text = %s", text_.c_str());
    log->WriteLine("Font = %s, size %g", style_.font.c_str(), double(style_.size));
    log->WriteLine("Position = %g, %g", double(position_.x), double(position_.y));
    log->WriteLine("Lines = %d, glyphs = %d", int(layout_.Lines().size()), int(layout_.Glyphs().size()));
    log->WriteLine("Visible = %s", visible_ ? "TRUE" : "FALSE");
}

// Every property is optional, and a malformed value keeps the style's default. Size, width, line
// spacing and outline must be positive; the shadow needs exactly two numbers and turns itself on.
// Returns null only when the font cache gives no font.
CText *CreateTextFromEntity(CWorldBase *world, CTextFontCache &fonts, const CEntity &entity)
{
    TextStyle style;
    auto has = [&](const char *key) { return entity.PropertyExists(key); };
    auto value = [&](const char *key) { return std::string(entity.GetPropertyValueAsString(key).Str()); };
    if (has("font"))
        style.font = value("font");
    // Shared by every property: each parse writes it before its count is checked, so a value left
    // from an earlier property is never used.
    float number[2] = {0, 0};
    if (has("size") && ParseNumberList(value("size"), number, 1) == 1 && number[0] > 0)
        style.size = number[0];
    if (has("colour"))
        ParseColour(value("colour"), style.colour);
    if (has("align")) {
        const std::string align = value("align");
        // Compared without case; any other value keeps the default alignment.
        if (strcasecmp(align.c_str(), "center") == 0)
            style.align = TextAlign::Center;
        else if (strcasecmp(align.c_str(), "right") == 0)
            style.align = TextAlign::Right;
    }
    if (has("width") && ParseNumberList(value("width"), number, 1) == 1 && number[0] > 0)
        style.width = number[0];
    if (has("line_spacing") && ParseNumberList(value("line_spacing"), number, 1) == 1 && number[0] > 0)
        style.lineSpacing = number[0];
    if (has("shadow") && ParseNumberList(value("shadow"), number, 2) == 2) {
        style.shadow = true;
        style.shadowX = number[0];
        style.shadowY = number[1];
    }
    if (has("shadow_colour"))
        ParseColour(value("shadow_colour"), style.shadowColour);
    if (has("outline") && ParseNumberList(value("outline"), number, 1) == 1 && number[0] > 0)
        style.outline = std::min(number[0], 64.0f);
    if (has("outline_colour"))
        ParseColour(value("outline_colour"), style.outlineColour);

    CTextFont *font = fonts.Get(world, style.font, style.size);
    if (!font)
        return nullptr;
    auto *text = new CText(world, font, style);
    if (has("pos") && ParseNumberList(value("pos"), number, 2) == 2)
        text->SetPosition(CVector2(number[0], number[1]));
    // Only the exact upper-case "FALSE" hides the text.
    if (has("visible"))
        text->SetVisible(value("visible") != "FALSE");
    // Laid out last, so a text without "string" still gets an empty layout.
    text->SetText(has("string") ? value("string") : std::string());
    return text;
}
