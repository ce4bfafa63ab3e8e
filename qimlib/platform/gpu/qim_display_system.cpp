/*
 * Picks the display system for a window: a factory set through SetDisplaySystemFactory wins when
 * non-empty, otherwise the OpenGL system is created.
 */
#include "platform/gpu/qim_display_system.h"

namespace qim::platform {
namespace {
DisplaySystemFactory &Factory()
{
    static DisplaySystemFactory factory;
    return factory;
}
} // namespace

void SetDisplaySystemFactory(DisplaySystemFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CDisplaySystem> CreateDisplaySystem(CNativeWindow *window)
{
    if (Factory())
        return Factory()(window);
    return CreateGLDisplaySystem(window);
}

} // namespace qim::platform
