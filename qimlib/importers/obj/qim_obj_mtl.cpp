/*
 * Reads material library text line by line into materials appended to an OBJ_Model. Each "newmtl"
 * line opens a material that the following keyword lines fill in, until the next "newmtl".
 * Colours, numbers and diffuse map names are parsed with the shared CObjWords cursor.
 */
#include "importers/obj/qim_obj_mtl.h"

#include "importers/obj/qim_obj_text.h"

namespace {

void ReadColour(CObjWords &words, float (&rgb)[3])
{
    // Reading stops at the first channel that does not parse, so "Kd 0.5" sets only red and leaves
    // green and blue as they were.
    for (float &channel : rgb)
        if (!words.Float(channel))
            break;
}

// The image of a map line: its options (a dash and their values) are passed over.
std::string MapFileName(CObjWords &words)
{
    for (;;) {
        words.SkipBlanks();
        const char *at = words.Pos();
        const std::string_view word = words.Word();
        // A lone "-" is shorter than two characters, so it is taken as the start of the file name.
        if (word.size() < 2 || word[0] != '-') {
            words.Pos() = at;
            return std::string(words.Rest());
        }
        // Every option takes at least one value; numeric ones up to three.
        if (words.AtEnd())
            return {};
        // This is the option's first value, taken whatever it is, so "-clamp on" passes over "on".
        words.Word();
        for (int extra = 0; extra < 2; ++extra) {
            words.SkipBlanks();
            const char *value = words.Pos();
            float number = 0;
            // Up to two more values are taken only if the whole word is a number. For "-s 1 1 1
            // tex.png" all three ones are passed over; for "-o 1 2abc.png" the word "2abc.png"
            // stops the loop and becomes the file name.
            if (!ScanObjFloat(value, words.End(), number) || (value < words.End() && !IsObjBlank(*value)))
                break;
            words.Pos() = value;
        }
    }
}

} // namespace

void ReadMtl(OBJ_Model &model, const char *data, size_t size, const std::string &path)
{
    CObjText text(data, size);
    std::string_view line;
    OBJ_Material *current = nullptr;
    while (text.NextLine(line)) {
        CObjWords words(line);
        const std::string_view keyword = words.Word();
        // The name is the rest of the line, so a name with blanks is kept whole.
        if (keyword == "newmtl") {
            model.materials.emplace_back();
            current = &model.materials.back();
            current->fileName = path;
            current->name = std::string(words.Rest());
            continue;
        }
        // Later keywords refer to this pointer, which stays valid only until the next
        // emplace_back; it is always re-taken right after that call.
        if (!current)
            continue;
        if (keyword == "Ka")
            ReadColour(words, current->ambient);
        else if (keyword == "Kd")
            ReadColour(words, current->diffuse);
        else if (keyword == "Ks")
            ReadColour(words, current->specular);
        else if (keyword == "Ns")
            words.Float(current->glossiness);
        else if (keyword == "Tr")
            words.Float(current->transparency);
        else if (keyword == "d")
            words.Float(current->opacity);
        else if (keyword == "illum")
            words.Int(current->illumination);
        else if (keyword == "map_Kd")
            current->diffuseMap = MapFileName(words);
    }
}
