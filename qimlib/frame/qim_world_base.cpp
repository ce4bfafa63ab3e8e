#include "frame/qim_world_base.h"

#include "geometry/qim_animframes.h"

std::unique_ptr<CAnimFrames> CWorldBase::LoadShapeMesh(const CString &name)
{
    (void)name;
    return nullptr;
}
