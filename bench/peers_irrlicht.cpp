#include "peers_irrlicht.h"

#include <irrlicht/irrlicht.h>

CIrrlichtMd2::CIrrlichtMd2() : device_(irr::createDevice(irr::video::EDT_NULL))
{
    if (device_)
        static_cast<irr::IrrlichtDevice *>(device_)->getLogger()->setLogLevel(irr::ELL_NONE);
}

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
    scene->getMeshCache()->removeMesh(mesh);
    return frames;
}
