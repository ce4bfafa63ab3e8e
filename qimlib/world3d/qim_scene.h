#pragma once
// CScene: a 3D scene: the cameras, lights and objects of one 3D presentation, updated and drawn
// while it is the world's 3D scene, with script methods run at its start and when it is done.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_method.h"
#include "foundation/qim_named.h"
#include "frame/qim_world_element.h"
#include "world3d/qim_playable.h"
#include "world3d/qim_playback.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCamera;
class CEntity;
class CLight;
class CLog;
class CMeshLoader;
class CMethodsManager;
class CObject3D;

class CScene : public CWorldElement, public CPlayable, public CNamed2, public CPlaybackListener {
public:
    explicit CScene(CWorldBase *world);
    // Built from a "scene3d" entity: its particle systems, cameras, lights, nulls and shapes (object
    // files through `meshes`), and the `methods` named by "mth_start" and "mth_finish". Either may be null.
    CScene(CWorldBase *world, const CMethodsManager *methods, const CEntity &entity, CMeshLoader *meshes);
    ~CScene() override;
    // The objects of a "scene3d" entity (what the entity constructor builds besides name and hooks).
    void BuildObjects(const CEntity &entity, CMeshLoader *meshes);

    // Content built on first use: `build` fills the scene the first time anything reads, changes,
    // updates, draws or activates it. A scene that is never shown never loads its files.
    void SetDeferredContent(std::function<void(CScene &)> build) { deferred_ = std::move(build); }
    bool HasDeferredContent() const { return static_cast<bool>(deferred_); }
    // Runs the deferred build, when there is one.
    void EnsureContent() const;
    // Moves the objects, lights, ambient colour and timeline of `from` (built elsewhere, e.g. by an
    // importer) into this scene, which takes them over as if they had been added here.
    void TakeContent(CScene &from);
    CScene(const CScene &) = delete;
    CScene &operator=(const CScene &) = delete;

    // Lights (with the enabled ones handed to the device), then shapes, nulls, IK roots, bodies
    // and particle systems. Cameras are not drawn.
    virtual void Render();
    // IK roots, nulls, shapes, lights, particle systems, then the bodies with their collisions.
    // Cameras are left to the world.
    virtual void Update();
    void Dump(CLog *log) override;

    // Each takes ownership and makes this scene the object's playback listener.
    void AddCamera(CCamera *camera);
    void AddIKRoot(CObject3D *root);
    // Added disabled.
    void AddLight(CLight *light);
    void AddNull(CObject3D *object);
    void AddParticlesSystem(CObject3D *system);
    void AddShape(CObject3D *shape);
    // A moving body: updated by physics against the first collision mesh when it collides.
    void AddBody(CObject3D *body);
    // A mesh that bodies collide with; not owned (add it as a shape to have it drawn and kept).
    // Its polygon lists are built here.
    void AddCollisionMesh(CObject3D *mesh);

    int GetObjectsCount() const { return Built().objects_.GetCount(); }
    CObject3D *GetObject(int index) const;
    int GetCamerasCount() const { return Built().cameras_.GetCount(); }
    CCamera *GetCamera(int index) const;
    int GetIKRootsCount() const { return Built().ikRoots_.GetCount(); }
    CObject3D *GetIKRoot(int index) const;
    int GetLightsCount() const { return Built().lights_.GetCount(); }
    CLight *GetLight(int index) const;
    bool IsLightEnabled(int index) const;
    void EnableLight(int index);
    void DisableLight(int index);
    int GetNullsCount() const { return Built().nulls_.GetCount(); }
    CObject3D *GetNull(int index) const;
    int GetParticlesSystemsCount() const { return Built().particles_.GetCount(); }
    CObject3D *GetParticlesSystem(int index) const;
    int GetShapesCount() const { return Built().shapes_.GetCount(); }
    CObject3D *GetShape(int index) const;
    // The first shape whose (stored, upper-case) name equals `name` exactly.
    CObject3D *FindShape(const CString &name) const;
    // Takes the shape out of the scene and hands it back to the caller.
    std::unique_ptr<CObject3D> RemoveShape(CObject3D *shape);
    int GetBodiesCount() const { return Built().bodies_.GetCount(); }
    int GetCollisionMeshesCount() const { return Built().collisionMeshes_.GetCount(); }

    // Plays every object's first motion once, restarts the timeline, becomes the world's 3D scene
    // and runs the start method. A start method that plays this scene again (itself, or through
    // another scene) is not followed: the repeat is ignored, logged once, and false returned.
    bool Activate();
    // True while Activate runs, start method included.
    bool IsActivating() const { return activating_; }
    void StopTimeline() { SetRunning(0); }
    // One-shot motions of the objects: when the last one ends the timeline stops and the finish
    // method runs.
    void OneShotStarted() { ++runningOneShots_; }
    void OneShotEnded();
    int32_t GetRunningOneShots() const { return runningOneShots_; }
    void OnMotionStarted() override { OneShotStarted(); }
    void OnMotionEnded() override { OneShotEnded(); }

    void SetStartMethod(CScriptMethod *method) { start_.Set(method); }
    void SetFinishMethod(CScriptMethod *method) { finish_.Set(method); }
    CScriptMethod *GetStartMethod() const { return start_.Get(); }
    CScriptMethod *GetFinishMethod() const { return finish_.Get(); }

    struct Colour {
        float red = 0, green = 0, blue = 0, alpha = 0;
    };
    Colour GetAmbientColour() const { return Built().ambient_; }
    // Alpha stays as it was.
    void SetAmbientColour(float red, float green, float blue);

private:
    const CScene &Built() const
    {
        EnsureContent();
        return *this;
    }
    void Adopt(CObject3D *object);
    void UpdateBodies();

    CArrayPtr<CObject3D> objects_;
    CArrayPtr<CCamera> cameras_;
    CArrayPtr<CObject3D> ikRoots_;
    CArrayPtr<CLight> lights_;
    std::vector<bool> lightEnabled_;
    CArrayPtr<CObject3D> particles_;
    CArrayPtr<CObject3D> shapes_;
    CArrayPtr<CObject3D> nulls_;
    CArrayPtr<CObject3D> bodies_;
    CArrayPtr<CObject3D> collisionMeshes_;
    Colour ambient_;
    int32_t runningOneShots_ = 0;
    bool activating_ = false;
    bool reportedReentry_ = false;
    CMethodHook start_;
    CMethodHook finish_;
    mutable std::function<void(CScene &)> deferred_;
};
