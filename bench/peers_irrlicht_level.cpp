#include "peers_irrlicht_level.h"

#include <irrlicht/irrlicht.h>

namespace {

irr::IrrlichtDevice *Device(void *device) { return static_cast<irr::IrrlichtDevice *>(device); }

} // namespace

CIrrlichtLevel::CIrrlichtLevel(int width, int height, const char *archive) : width_(width), height_(height)
{
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_OPENGL;
    parameters.WindowSize = irr::core::dimension2d<irr::u32>(irr::u32(width), irr::u32(height));
    parameters.Bits = 24;
    parameters.Vsync = false;
    parameters.Stencilbuffer = false;
    irr::IrrlichtDevice *device = irr::createDeviceEx(parameters);
    if (!device)
        return;
    device->getLogger()->setLogLevel(irr::ELL_NONE);
    if (!device->getFileSystem()->addFileArchive(archive)) {
        device->drop();
        return;
    }
    device_ = device;
}

CIrrlichtLevel::~CIrrlichtLevel()
{
    if (device_)
        Device(device_)->drop();
}

size_t CIrrlichtLevel::Load(const char *name)
{
    if (!device_)
        return 0;
    irr::scene::ISceneManager *scene = Device(device_)->getSceneManager();
    if (node_) {
        static_cast<irr::scene::ISceneNode *>(node_)->remove();
        node_ = nullptr;
    }
    if (mesh_) {
        scene->getMeshCache()->removeMesh(static_cast<irr::scene::IAnimatedMesh *>(mesh_));
        mesh_ = nullptr;
    }
    // Every load reads its textures again, as ours does.
    Device(device_)->getVideoDriver()->removeAllTextures();
    irr::scene::IAnimatedMesh *mesh = scene->getMesh(name);
    if (!mesh)
        return 0;
    irr::scene::IMesh *geometry = mesh->getMesh(irr::scene::quake3::E_Q3_MESH_GEOMETRY);
    if (!geometry)
        return 0;
    mesh_ = mesh;
    node_ = scene->addOctreeSceneNode(geometry, nullptr, -1, 1024);
    return geometry->getMeshBufferCount();
}

void CIrrlichtLevel::PlaceCamera(const float eye[3], const float at[3], float fieldOfView, float nearPlane,
                                 float farPlane)
{
    if (!device_)
        return;
    irr::scene::ISceneManager *scene = Device(device_)->getSceneManager();
    // The loader turns the file's (x, y, z) into (x, z, y).
    const irr::core::vector3df position(eye[0], eye[2], eye[1]);
    const irr::core::vector3df target(at[0], at[2], at[1]);
    irr::scene::ICameraSceneNode *camera = static_cast<irr::scene::ICameraSceneNode *>(camera_);
    if (!camera) {
        camera = scene->addCameraSceneNode(nullptr, position, target);
        camera_ = camera;
    }
    camera->setPosition(position);
    camera->setTarget(target);
    camera->setFOV(fieldOfView);
    camera->setAspectRatio(float(width_) / float(height_));
    camera->setNearValue(nearPlane);
    camera->setFarValue(farPlane);
    camera->updateAbsolutePosition();
}

bool CIrrlichtLevel::Draw(int frames)
{
    if (!device_)
        return false;
    irr::IrrlichtDevice *device = Device(device_);
    irr::video::IVideoDriver *driver = device->getVideoDriver();
    irr::scene::ISceneManager *scene = device->getSceneManager();
    for (int i = 0; i < frames; ++i) {
        if (!device->run())
            return false;
        driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
        scene->drawAll();
        driver->endScene();
    }
    return true;
}
