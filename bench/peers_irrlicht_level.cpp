/*
 * Drives an Irrlicht OpenGL device that loads a Quake 3 level from mounted archives, places a
 * camera, draws frames and measures how much of a frame is not the clear colour. The constructor
 * sets device_ only when the device and every archive succeed, and each method checks it first.
 * Load first removes the previous level's nodes, mesh and textures, then adds one octree node per
 * non-empty mesh part. PlaceCamera creates the camera on its first call and reuses it after that.
 * TexturesShown reads the mesh kept from the last successful Load.
 */
#include "peers_irrlicht_level.h"

#include <irrlicht/irrlicht.h>

#include <GL/gl.h>

#include <set>
#include <vector>

namespace {

irr::IrrlichtDevice *Device(void *device) { return static_cast<irr::IrrlichtDevice *>(device); }

// Opaque clear colour built from the shared RGB, so DrawnShare can compare read pixels against the
// same three bytes.
const irr::video::SColor kClear(255, kLevelClearRgb[0], kLevelClearRgb[1], kLevelClearRgb[2]);

} // namespace

CIrrlichtLevel::CIrrlichtLevel(int width, int height, const char *const *archives, size_t count)
    : width_(width), height_(height)
{
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_OPENGL;
    parameters.WindowSize = irr::core::dimension2d<irr::u32>(irr::u32(width), irr::u32(height));
    parameters.Bits = 24;
    parameters.Vsync = false;
    parameters.Stencilbuffer = false;
    parameters.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice *device = irr::createDeviceEx(parameters);
    if (!device)
        return;
    // With archives {base, level}, the loop below adds level first and base second, because i runs
    // from count-1 down to 0. When count is 0, no archive is added.
    device->getLogger()->setLogLevel(irr::ELL_NONE);
    // Irrlicht searches its archives in the order they were added: the last one goes first.
    for (size_t i = count; i-- > 0;)
        if (!device->getFileSystem()->addFileArchive(archives[i])) {
            // A failed archive drops the device, so device_ stays null and IsReady reports false.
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
    // Slots are nulled so that a part missing from the new level leaves no stale node behind.
    for (void *&node : nodes_)
        if (node) {
            static_cast<irr::scene::ISceneNode *>(node)->remove();
            node = nullptr;
        }
    if (mesh_) {
        // Evicting the old mesh makes the getMesh below read the file again instead of returning
        // the cached one.
        scene->getMeshCache()->removeMesh(static_cast<irr::scene::IAnimatedMesh *>(mesh_));
        mesh_ = nullptr;
    }
    // Every load reads its textures again, as ours does.
    Device(device_)->getVideoDriver()->removeAllTextures();
    irr::scene::IAnimatedMesh *mesh = scene->getMesh(name);
    // On failure nothing of the previous level remains: mesh_ and nodes_ are null, so
    // TexturesShown gives 0.
    if (!mesh)
        return 0;
    mesh_ = mesh;
    // The position of each part here is its slot in nodes_.
    const irr::s32 parts[3] = {irr::scene::quake3::E_Q3_MESH_GEOMETRY, irr::scene::quake3::E_Q3_MESH_ITEMS,
                               irr::scene::quake3::E_Q3_MESH_FOG};
    size_t triangles = 0;
    for (int k = 0; k < 3; ++k) {
        irr::scene::IMesh *part = mesh->getMesh(parts[k]);
        // Missing or empty parts get no node and add no triangles.
        if (!part || part->getMeshBufferCount() == 0)
            continue;
        for (irr::u32 b = 0; b < part->getMeshBufferCount(); ++b)
            triangles += part->getMeshBuffer(b)->getIndexCount() / 3;
        // The last argument is the octree's minimum polygon count per node.
        nodes_[k] = scene->addOctreeSceneNode(part, nullptr, -1, 1024);
    }
    return triangles;
}

void CIrrlichtLevel::PlaceCamera(const float eye[3], const float at[3], float fieldOfView, float nearPlane,
                                 float farPlane)
{
    if (!device_)
        return;
    irr::scene::ISceneManager *scene = Device(device_)->getSceneManager();
    // The loader turns the file's (x, y, z) into (x, z, y).
    const irr::core::vector3df position(eye[0], eye[2], eye[1]);
    // The look-at point gets the same swap, so (10, 20, 30) becomes (10, 30, 20).
    const irr::core::vector3df target(at[0], at[2], at[1]);
    irr::scene::ICameraSceneNode *camera = static_cast<irr::scene::ICameraSceneNode *>(camera_);
    // Only the first call creates a camera; later calls reset the same camera's values below.
    if (!camera) {
        camera = scene->addCameraSceneNode(nullptr, position, target);
        camera_ = camera;
    }
    camera->setPosition(position);
    camera->setTarget(target);
    camera->setFOV(fieldOfView);
    // Aspect ratio comes from the window size, so 800 x 600 gives about 1.333.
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
        // run() turning false ends the loop early, leaving the remaining frames undrawn.
        if (!device->run())
            return false;
        driver->beginScene(true, true, kClear);
        scene->drawAll();
        driver->endScene();
    }
    return true;
}

size_t CIrrlichtLevel::TexturesShown() const
{
    // A set counts a texture once even when several buffers or parts share it.
    std::set<const irr::video::ITexture *> shown;
    if (!mesh_)
        return 0;
    const irr::s32 parts[3] = {irr::scene::quake3::E_Q3_MESH_GEOMETRY, irr::scene::quake3::E_Q3_MESH_ITEMS,
                               irr::scene::quake3::E_Q3_MESH_FOG};
    for (irr::s32 kind : parts) {
        irr::scene::IMesh *part = static_cast<irr::scene::IAnimatedMesh *>(mesh_)->getMesh(kind);
        for (irr::u32 b = 0; part && b < part->getMeshBufferCount(); ++b)
            if (const irr::video::ITexture *texture = part->getMeshBuffer(b)->getMaterial().getTexture(0))
                shown.insert(texture);
    }
    return shown.size();
}

double CIrrlichtLevel::DrawnShare(const char *shot)
{
    if (!device_)
        return -1;
    // Irrlicht's own screenshot reads the front buffer, which an X server without a compositor
    // leaves black: one more frame is drawn and its back buffer read before it is shown.
    irr::IrrlichtDevice *device = Device(device_);
    irr::video::IVideoDriver *driver = device->getVideoDriver();
    driver->beginScene(true, true, kClear);
    device->getSceneManager()->drawAll();
    // Four bytes (RGBA) per pixel, so 800 x 600 needs 1,920,000 bytes.
    std::vector<unsigned char> pixels(size_t(width_) * size_t(height_) * 4);
    glReadBuffer(GL_BACK);
    // The read happens between drawAll and endScene, while the frame is still in the back buffer.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    driver->endScene();
    size_t drawn = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] != kLevelClearRgb[0] || pixels[i + 1] != kLevelClearRgb[1] || pixels[i + 2] != kLevelClearRgb[2])
            ++drawn;
    // For example, 120,000 drawn pixels out of 480,000 give 0.25.
    const double share = double(drawn) / double(size_t(width_) * size_t(height_));
    if (!shot)
        return share;
    irr::video::IImage *image = driver->createImage(
        irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(irr::u32(width_), irr::u32(height_)));
    // Without an image, the share is still returned and no file is written.
    if (!image)
        return share;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // OpenGL rows start at the bottom, so image row y reads GL row height-1-y; with height
            // 600, y 0 reads row 599.
            const unsigned char *p = &pixels[(size_t(height_ - 1 - y) * size_t(width_) + size_t(x)) * 4];
            image->setPixel(irr::u32(x), irr::u32(y), irr::video::SColor(255, p[0], p[1], p[2]));
        }
    driver->writeImageToFile(image, shot);
    image->drop();
    return share;
}
