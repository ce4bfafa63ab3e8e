/*
 * Wraps a display-less Irrlicht device (null driver, logging off) that loads MD2 models and
 * reports their frame counts. The constructor creates the device and the destructor drops it. When
 * creation fails, device_ is null and every Load returns 0.
 */
#include "peers_irrlicht.h"

#include <irrlicht/irrlicht.h>

namespace {

// Quiet from the start: Irrlicht greets on standard output while it is created, amid the table.
irr::IrrlichtDevice *CreateQuietDevice()
{
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_NULL;
    parameters.LoggingLevel = irr::ELL_NONE;
    return irr::createDeviceEx(parameters);
}

} // namespace

CIrrlichtMd2::CIrrlichtMd2() : device_(CreateQuietDevice()) {}

CIrrlichtMd2::~CIrrlichtMd2()
{
    if (device_)
        static_cast<irr::IrrlichtDevice *>(device_)->drop();
}

size_t CIrrlichtMd2::Load(const char *path)
{
    if (!device_)
        return 0;
    irr::scene::ISceneManager *scene = static_cast<irr::IrrlichtDevice *>(device_)->getSceneManager();
    irr::scene::IAnimatedMesh *mesh = scene->getMesh(path);
    if (!mesh)
        return 0;
    const size_t frames = mesh->getFrameCount();
    // Taking the mesh back out of the cache makes the next Load of the same path parse the file
    // again.
    scene->getMeshCache()->removeMesh(mesh);
    return frames;
}
