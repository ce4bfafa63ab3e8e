#include "platform/text/qim_font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

namespace qim::platform {

std::string FindFontFile(const std::string &family)
{
    if (family.empty() || family.find('\0') != std::string::npos)
        return {};
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config)
        return {};
    std::string result;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_OUTLINE, nullptr);
    // Listing, not matching: Fontconfig's match always offers some font, we want the family asked for.
    if (FcFontSet *set = FcFontList(config, pattern, objects)) {
        int bestScore = -1;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            FcBool outline = FcFalse;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                continue;
            if (FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && !outline)
                continue;
            // The regular face before bold and italic ones.
            FcChar8 *style = nullptr;
            int score = 0;
            if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) == FcResultMatch && style) {
                const char *s = reinterpret_cast<const char *>(style);
                score = strcasecmp(s, "Regular") == 0 || strcasecmp(s, "Book") == 0 ? 2 : 1;
            }
            // Ties go to the smaller path, so the choice does not depend on Fontconfig's order.
            const std::string path(reinterpret_cast<const char *>(file));
            if (score > bestScore || (score == bestScore && path < result)) {
                bestScore = score;
                result = path;
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return result;
}

} // namespace qim::platform
