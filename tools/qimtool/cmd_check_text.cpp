// qimtool check on "text" entries: the font found as the engine finds it, and the characters it lacks.
#include "check.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_script_stream.h"
#include "objects2d/qim_text.h"
#include "objects2d/qim_text_font.h"
#include "platform/files/qim_fs.h"
#include "platform/text/qim_font_lookup.h"

#include <cstdio>
#include <cstdlib>

namespace qimtool::check {

bool IsTextCommand(const std::string &command) { return command == "SETTEXT" || command == "SHOW" || command == "HIDE"; }

void CheckText(const CEntity &text, const CResourceDirs &dirs, const std::string &file, const CScriptDiagnostics &lines,
               CReport &report)
{
    // A default TextStyle gives the font name used when there is no font key, and the size used to
    // load the font.
    const TextStyle defaults;
    const CProperty *fontKey = text.GetProperty("font", 0);
    const std::string name = fontKey ? fontKey->Value().Str() : defaults.font;
    // Errors point at the font key when there is one, otherwise at the text entry.
    const int line = fontKey ? lines.LineOf(fontKey) : text.GetLine();
    const std::string who = "text '" + text.Name().Str() + "'";
    // The fonts directory comes first. An empty name, a missing path or a directory falls back to
    // the installed fonts.
    std::string path = dirs.Resolve(name, kResFont, true);
    if (name.empty() || !qim::platform::FileExists(path) || qim::platform::IsDirectory(path))
        path = qim::platform::FindFontFile(name);
    if (path.empty()) {
        report.Error(file, line, who + ": font '" + name + "' is neither in the fonts directory nor installed; the text is not shown");
        return;
    }
    std::unique_ptr<qim::platform::CFont> font = LoadFontFile(path, defaults.size);
    if (!font) {
        report.Error(file, line, who + ": font file '" + path + "' cannot be read as a font; the text is not shown");
        return;
    }
    const CProperty *string = text.GetProperty("string", 0);
    // Without a string there are no characters to test against the font.
    if (!string)
        return;
    CTextFont textFont(std::move(font));
    // The probe text is only laid out to find missing glyphs.
    CText probe(nullptr, &textFont, defaults);
    probe.SetText(string->Value().Str());
    for (uint32_t cp : probe.MissingCharacters()) {
        char code[16];
        // %04X pads to four hex digits, e.g. 0xE9 gives U+00E9, while 0x1F600 prints in full as
        // U+1F600.
        std::snprintf(code, sizeof code, "U+%04X", cp);
        report.Warning(file, lines.LineOf(string),
                       who + ": font '" + name + "' has no glyph for " + code + "; it shows as an empty box");
    }
}

} // namespace qimtool::check
