#pragma once
// CWorldBase: what textures, surface images, sprites and 3D items need from the world that creates them.

#include <string>

class C3DDevice;
class CScene;
class CTexture;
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
    // Seconds of the frame clock at the current frame, and whether it runs in fixed simulated steps
    // (a render without a screen) rather than on the real time.
    virtual double GetClockTime() const { return 0.0; }
    virtual bool IsClockSimulated() const { return false; }
    // The 3D scene that the world updates and draws from now on (not owned; null for none). The
    // world only keeps the slot; the scene's own layer draws it.
    virtual void SetScene3D(CScene *scene) { (void)scene; }
    virtual CScene *GetScene3D() const { return nullptr; }
    // A resource file name made a path for its kind (resource directories); the name itself here.
    virtual std::string ResolvePath(const std::string &name, int kind, bool fileNameOnly) const
    {
        (void)kind;
        (void)fileNameOnly;
        return name;
    }
    // `name` in `directory` when it is there, else in `fallback` (a model's textures lie beside the
    // model or in their own folder); here always the fallback's path.
    virtual std::string ResolvePathWithFallback(const std::string &directory, const std::string &fallback,
                                                const std::string &name, int kind, bool fileNameOnly) const;

    // A texture from the textures directory, shared through the textures manager (null without one).
    CTexture *LoadTexture(const std::string &name, bool fileNameOnly);
    CTexture *LoadTexture(const std::string &directory, const std::string &fallback, const std::string &name,
                          bool fileNameOnly);
};
