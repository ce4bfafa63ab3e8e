// Scene transitions and animate entries: any script must read into transition specs and
// animations without a fault, and what reads must be in range.
#include "foundation/qim_script.h"
#include "foundation/qim_script_arena.h"
#include "frame/qim_scene_transition.h"
#include "objects2d/qim_animation2d.h"
#include "platform/system/qim_message_sink.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Checks one parsed entity, then its children recursively. Any property value that parses as a
// transition must be a cut or last more than zero and at most kMaxTransitionSeconds; writing it as
// `!(x > 0 && x <= max)` also rejects a NaN length.
void Check(const CEntity &entity)
{
    for (int i = 0; i < entity.GetPropertiesCount(); ++i) {
        CTransitionSpec spec;
        if (ParseTransition(entity.GetPropertyValue(i).Str(), spec, nullptr) &&
            (spec.kind != TransitionKind::Cut && !(spec.seconds > 0.0f && spec.seconds <= kMaxTransitionSeconds)))
            std::abort();
    }
    std::vector<std::string> problems;
    // Problems are collected and ignored, but the spec that comes back must still have a finite
    // positive duration and a finite non-negative delay.
    const CAnimationSpec spec = ReadAnimationSpec(entity, &problems);
    if (!std::isfinite(spec.duration) || !(spec.duration > 0.0f) || !std::isfinite(spec.delay) || spec.delay < 0.0f)
        std::abort();
    CAnimation2D animation(spec, nullptr);
    animation.Play();
    // A zero step, a half step and a huge step run a no-op update, a mid-animation update and one
    // far past any duration.
    for (float step : {0.0f, 0.5f, 1e9f})
        animation.Update(step);
    for (int i = 0; i < entity.GetChildrenCount(); ++i)
        Check(*entity.GetChildEntity(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The initializer runs SetMessageCapture once per process, so messages from every input are
    // dropped.
    static const bool quiet = (qim::platform::SetMessageCapture([](const char *) {}), true);
    (void)quiet;
    // An empty input gives a null stream instead of calling fmemopen.
    std::FILE *file = size ? fmemopen(const_cast<uint8_t *>(data), size, "r") : nullptr;
    CScriptStream stream(file);
    CEntityList list;
    {
        // The arena scope is current only while parsing and ends before the checks run.
        const CScriptArena::CScope arena;
        while (CEntity *entity = ParseEntity(stream))
            list.Add(entity);
    }
    if (file)
        std::fclose(file);
    for (int i = 0; i < list.GetCount(); ++i)
        Check(*list.GetAt(i));
    return 0;
}
