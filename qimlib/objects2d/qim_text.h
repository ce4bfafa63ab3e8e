#pragma once
// CText: a text object of a scene: a UTF-8 string set in a font, laid out in lines and drawn from
// the font's glyph atlas as alpha-blended screen quads, with an optional shadow and outline.

#include "objects2d/qim_anim_target2d.h"
#include "objects2d/qim_object2d.h"
#include "objects2d/qim_text_layout.h"

#include <cstdint>
#include <string>
#include <vector>

class CEntity;
class CTextFont;
class CTextFontCache;

struct TextStyle {
    std::string font = "DejaVu Sans";
    float size = 24.0f;
    uint32_t colour = 0xFFFFFFFFu; // ARGB
    TextAlign align = TextAlign::Left;
    float width = 0;
    float lineSpacing = 1.0f;
    bool shadow = false;
    float shadowX = 0, shadowY = 0;
    uint32_t shadowColour = 0xFF000000u;
    float outline = 0;
    uint32_t outlineColour = 0xFF000000u;
};

// One vertex of a glyph quad (XYZRHW, DIFFUSE, TEX1), as sprites draw.
struct CTextVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

class CText : public CObject2D, public CAnimTarget2D {
public:
    // `font` belongs to the scene's font cache and outlives the text.
    CText(CWorldBase *world, CTextFont *font, const TextStyle &style);
    ~CText() override;

    // The string, UTF-8; the two characters "\n" break a line as a line feed does.
    void SetText(const std::string &text);
    const std::string &GetText() const { return text_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool IsVisible() const { return visible_; }
    const TextStyle &GetStyle() const { return style_; }
    CTextFont *GetFont() const { return font_; }

    // The layout with the anchor at the origin; the position moves it when drawn.
    const CTextLayout &GetLayout() const { return layout_; }
    // Code points of the string that the font has no glyph for, in order, each once.
    std::vector<uint32_t> MissingCharacters() const;

    void Update() {}
    void Render();

    // Animations fade all its layers together, move its anchor and scale it about the anchor.
    float GetDrawAlpha() const override { return drawAlpha_; }
    void SetDrawAlpha(float alpha) override { drawAlpha_ = alpha; }
    CVector2 GetDrawPosition() const override { return position_; }
    void SetDrawPosition(const CVector2 &position) override { position_ = position; }
    float GetDrawScale() const override { return drawScale_; }
    void SetDrawScale(float scale) override { drawScale_ = scale; }
    void Dump(CLog *log) override;

    // The quads of the last Render, per atlas page (for tests).
    const std::vector<CTextVertex> &GetVertices() const { return vertices_; }

private:
    void AppendQuads(float dx, float dy, float outline, uint32_t colour, int page);

    CTextFont *font_;
    TextStyle style_;
    std::string text_;
    bool visible_ = true;
    float drawAlpha_ = 255.0f;
    float drawScale_ = 1.0f;
    CTextLayout layout_;
    std::vector<CTextVertex> vertices_;
};

// Turns the two characters "\n" into line feeds.
std::string UnescapeText(const std::string &text);
// A "text" entity: its string set in its font at its place; null when the font cannot be had
// (the cache shows the message).
CText *CreateTextFromEntity(CWorldBase *world, CTextFontCache &fonts, const CEntity &entity);
// Numbers separated by commas; how many were read (at most `max`).
int ParseNumberList(const std::string &text, float *out, int max);
// "R,G,B" or "R,G,B,A" (0-255) as ARGB; false when it is neither.
bool ParseColour(const std::string &text, uint32_t &argb);
