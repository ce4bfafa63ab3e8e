#pragma once
// CWorldBase: what textures, surface images, sprites and 3D items need from the world that creates them.

#include <memory>
#include <string>

class C3DDevice;
class CString;
class CAnimFrames;
class CScene;
class CTexturesManager;

class CWorldBase {
public:
    virtual ~CWorldBase() = default;
    virtual C3DDevice *GetDevice() = 0;
    virtual CTexturesManager *GetTexturesManager() = 0;
    // Size of the main window: the size of the frame and of background pictures.
    virtual int GetWindowWidth() const = 0;
    virtual int GetWindowHeight() const = 0;
    // Seconds since the previous frame (what 2D animations advance by); 0 without a frame clock.
    virtual float GetFrameDelta() const { return 0.0f; }
    // The 3D scene that the world updates and draws from now on (not owned; null for none).
    virtual void SetScene3D(CScene *scene) { (void)scene; }
    virtual CScene *GetScene3D() const { return nullptr; }
    // A resource file name made a path for its kind (resource directories); the name itself here.
    virtual std::string ResolvePath(const std::string &name, int kind, bool fileNameOnly) const
    {
        (void)kind;
        (void)fileNameOnly;
        return name;
    }
    // The mesh of a shape read from the object file `name`; null when the file gives none.
    virtual std::unique_ptr<CAnimFrames> LoadShapeMesh(const CString &name);
};
