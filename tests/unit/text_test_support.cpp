/*
 * Loads a DejaVu font at a pixel size from the package's font directory.
 */
#include "text_test_support.h"

#include "objects2d/qim_text_font.h"

std::unique_ptr<qim::platform::CFont> LoadDejaVu(float size, const char *file)
{
    return LoadFontFile(DejaVuPath(file), size);
}
