#pragma once
// Irrlicht's Quake 3 level loading and drawing behind a plain interface (its headers are C++17
// only): an OpenGL device with a window, the level read from a .pk3 and drawn with its octree.
// Every face is drawn, as ours draws them: the loader's plain geometry and the faces it keeps
// apart for shader scripts and fog, each in an octree node with the materials it loaded.

#include <cstddef>

// The colour both engines clear to, pure magenta, which a drawn pixel hardly ever is exactly.
constexpr unsigned char kLevelClearRgb[3] = {255, 0, 255};

class CIrrlichtLevel {
public:
    // A window of width x height with Irrlicht's OpenGL driver, vsync off; the `count` archives are
    // mounted so that a later one wins over an earlier one for a name both hold, as ours does.
    CIrrlichtLevel(int width, int height, const char *const *archives, size_t count);
    ~CIrrlichtLevel();
    CIrrlichtLevel(const CIrrlichtLevel &) = delete;
    CIrrlichtLevel &operator=(const CIrrlichtLevel &) = delete;

    bool IsReady() const { return device_ != nullptr; }
    // Loads the level anew (mesh and textures out of the caches first); its triangles, 0 when it
    // failed. The last one loaded is the one drawn.
    size_t Load(const char *name);
    // Eye and look-at point in the file's units and axes; field of view in radians.
    void PlaceCamera(const float eye[3], const float at[3], float fieldOfView, float nearPlane, float farPlane);
    // Draws `frames` frames; false when the device went away.
    bool Draw(int frames);
    // How many different colour textures the loaded level's faces show.
    size_t TexturesShown() const;
    // Draws one more frame and gives the share of its pixels that is not the clear colour, -1 when
    // it could not be read; saves the frame (PNG) when `shot` is given.
    double DrawnShare(const char *shot);

private:
    void *device_ = nullptr;
    void *mesh_ = nullptr;
    void *nodes_[3] = {nullptr, nullptr, nullptr};
    void *camera_ = nullptr;
    int width_, height_;
};
