#pragma once
// CWorldBase: what textures, surface images and 3D items need from the world that creates them.

class C3DDevice;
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
    // Seconds between the last two frames: what animations advance by in a frame.
    virtual float GetFrameTime() const { return 0.0f; }
    // The 3D scene that the world updates and draws from now on (not owned; null for none).
    virtual void SetScene3D(CScene *scene) { (void)scene; }
};
