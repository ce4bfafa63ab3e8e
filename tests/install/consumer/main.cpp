// Reads an entity script with the installed engine and prints what it holds: its first entity's
// category and name, and one property as a number.
#include "foundation/qim_entity.h"
#include "foundation/qim_script.h"
#include "presentation/qim_presentation.h"

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: consumer SCRIPT\n", stderr);
        return 2;
    }
    std::unique_ptr<CEntityList> list(LoadScriptFile(argv[1]));
    if (list->GetCount() == 0)
        return 1;
    const CEntity *first = list->GetAt(0);
    std::printf("%s %s width=%d line=%d\n", first->GetCategory().GetBuffer(), first->GetName().GetBuffer(),
                first->GetPropertyValueAsInt("width"), first->GetLine());
    CPresentationLocation location;
    std::string error;
    return LocatePresentation(argv[1], location, error) ? 1 : 0;
}
