/*
 * Writes a scene item's contents to a log, line by line. Each kind's Dump starts with the shared
 * name, parent and motion part and then adds its own fields. A mesh nests each of its bones in a
 * block under a Bones section. The log is used without a check, so it must not be null.
 */
#include "importers/lightwave/qim_lws_items.h"

#include "foundation/qim_log.h"

void CLwsItem::DumpItem(CLog *log) const
{
    log->WriteLine("Name = %s", name.GetBuffer());
    // Indexed by parent type less one, so type 1 prints "mesh" and 4 prints "bone". A parent with
    // no type or an unknown type is not written.
    static const char *const kParentKinds[] = {"mesh", "light", "camera", "bone"};
    if (parentIndex >= 0 && parentType >= kParentMesh && parentType <= kParentBone)
        log->WriteLine("Parent item is %d %s", parentIndex, kParentKinds[parentType - 1]);
    if (motion)
        motion->Dump(log);
    else
        log->WriteLine("No Motion!!!");
}

void CLwsLight::Dump(CLog *log) const
{
    DumpItem(log);
    // Indexed by the type itself, 0 to 4; any other value prints the unsupported line.
    static const char *const kTypes[] = {"Light type - Distant.", "Light type - Point.", "Light type - Spot.",
                                         "Light type - Linear.", "Light type - Area."};
    log->WriteLine("%s", (type >= kDistant && type <= kArea) ? kTypes[type] : "Light type not supported!");
    log->WriteLine("Light color red component = %f", static_cast<double>(red));
    log->WriteLine("Light color green component = %f", static_cast<double>(green));
    log->WriteLine("Light color blue component = %f", static_cast<double>(blue));
    log->WriteLine("Light intensity = %f", static_cast<double>(intensity));
    if (targetIndex != -1)
        log->WriteLine("Target object(item) index = %d", targetIndex);
}

void CLwsBone::Dump(CLog *log) const
{
    DumpItem(log);
    log->WriteLine("Bone belongs to mesh nr %d", meshNumber);
    // Only exactly 1 counts as active.
    log->WriteLine("Active = %s", active == 1 ? "true" : "false");
    log->WriteLine("Rest Length = %f", static_cast<double>(restLength));
    log->WriteLine("Rest Position = %f,%f,%f", static_cast<double>(restPosition.x), static_cast<double>(restPosition.y),
                   static_cast<double>(restPosition.z));
    log->WriteLine("Rest Direction = %f,%f,%f", static_cast<double>(restDirection.x),
                   static_cast<double>(restDirection.y), static_cast<double>(restDirection.z));
    log->WriteLine("Strength = %f", static_cast<double>(strength));
    log->WriteLine("Scale Strength = %f", static_cast<double>(scaleStrength));
}

void CLwsMesh::Dump(CLog *log) const
{
    DumpItem(log);
    // A mesh without bones writes nothing past the shared part, not even the section heading.
    if (bones.empty())
        return;
    log->WriteSection("Bones");
    log->WriteLine("Bones count = %d", static_cast<int>(bones.size()));
    for (size_t i = 0; i < bones.size(); ++i) {
        log->WriteLine("Bone nr %d", static_cast<int>(i));
        log->BeginBlock();
        bones[i]->Dump(log);
        log->EndBlock();
    }
}
