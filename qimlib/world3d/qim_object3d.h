#pragma once
// CObject3D: a named, placed, animated node of a 3D scene with a parent, children and motions.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_named.h"
#include "world3d/qim_body.h"
#include "world3d/qim_filenamed.h"
#include "world3d/qim_playable.h"
#include "world3d/qim_playback.h"

#include <cstdint>
#include <memory>
#include <vector>

class CEntity;
class CLog;
class CPolygonSet;

// Kinds of 3D objects.
enum ObjectType : int32_t {
    OBJECT_CAMERA = 1,
    OBJECT_IK_EFFECTOR = 2,
    OBJECT_IK_JOINT = 3,
    OBJECT_IK_ROOT = 4,
    OBJECT_LIGHT = 6,
    OBJECT_NULL = 7,
    OBJECT_NURBS_CURVES = 8,
    OBJECT_PARTICLES = 9,
    OBJECT_SHAPE = 10,
};

// The kind's name in dumps ("Camera", "Null"...), or null for a type without one.
const char *ObjectTypeName(int32_t type);

class CObject3D : public CBody, public CFileNamed, public CNamed, public CPlayable {
public:
    CObject3D(CWorldBase *world, int32_t type);
    ~CObject3D() override;

    // Once per frame: physics and commit (the mesh and the children update inside the commit),
    // then the motion clock. A child reached through its parent therefore advances once a frame.
    virtual void Update();
    // Draws the mesh at the world matrix, then the children.
    virtual void Render();
    // Updates the mesh and the children, then takes the proposed position and rebuilds the matrix.
    void Commit() override;

    // Movement helpers: set (not add) the acceleration or velocity along the object's own axes.
    virtual void AccelerateForward(float a);
    virtual void AccelerateBackward(float a);
    virtual void AccelerateRight(float a);
    virtual void AccelerateLeft(float a);
    virtual void AccelerateUp(float a);
    virtual void AccelerateDown(float a);
    virtual void MoveForward(float a);
    virtual void MoveBackward(float a);
    virtual void MoveRight(float a);
    virtual void MoveLeft(float a);
    virtual void MoveUp(float a);
    virtual void MoveDown(float a);

    // Poses the object from the selected motion at `time` (relative to the parent when there is one).
    virtual void AnimateAt(float time);
    virtual void DumpHierarchy(CLog *log);
    // Gives the object a marker mesh of its own; objects without one only check there is no mesh.
    virtual void AttachMarker();
    // Restarts the children.
    virtual void Restart();
    void Dump(CLog *log) override;

    // Mesh helpers: forwarded to the frame set that is this object's mesh.
    virtual void SetCullMode(uint8_t cull);
    // Builds the collision polygon lists of every frame of the mesh.
    virtual void BuildPolygonLists();
    // Collision polygon lists of the mesh's current frame.
    virtual int GetPolygonListsCount() const;
    virtual const CPolygonSet *GetPolygonList(int index) const;

    // Name, rotation (degrees in the script), scale and cull choice from a script entity.
    void ReadObjectProperties(const CEntity &entity);

    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }
    void SetOptionBytes(uint8_t a, uint8_t b, uint8_t c);
    void GetOptionBytes(uint8_t &a, uint8_t &b, uint8_t &c) const;
    void SetOptionWord(int32_t word) { optionWord_ = word; }
    int32_t GetOptionWord() const { return optionWord_; }
    // 0 also clears the reference placement.
    void SetReferenceSwitch(int32_t value);
    int32_t GetReferenceSwitch() const { return referenceSwitch_; }

    // Hierarchy. A parent deletes its children only when it owns them (by default the 3D scene
    // owns every object and the parent only links them).
    void AddChild(CObject3D *child);
    void RemoveChild(CObject3D *child);
    int GetChildrenCount() const { return children_.GetCount(); }
    CObject3D *GetChild(int index) const;
    CObject3D *GetParent() const { return parent_; }
    // A parent for placement only: the child stays out of the parent's children (its scene updates
    // and draws it), and the link is dropped when either side goes.
    void SetParentLink(CObject3D *parent);
    bool HasParent() const { return parent_ != nullptr; }
    void SetOwnsChildren(bool owns) { ownsChildren_ = owns; }
    bool OwnsChildren() const { return ownsChildren_; }

    // Motions and their playback.
    void AddMotion(std::unique_ptr<CMotion> motion) { playback_.AddMotion(std::move(motion)); }
    int GetMotionsCount() const { return playback_.GetMotionsCount(); }
    CMotion *GetMotion(int index) const { return playback_.GetMotion(index); }
    std::unique_ptr<CMotion> RemoveMotion(CMotion *motion) { return playback_.RemoveMotion(motion); }
    bool PlayMotion(int index) { return playback_.PlayMotion(index); }
    bool PlayMotionLoop(int index) { return playback_.PlayMotionLoop(index); }
    void StopMotion() { playback_.StopMotion(); }
    void PauseMotion() { playback_.PauseMotion(); }
    void ResumeMotion() { playback_.ResumeMotion(); }
    void SetPlaybackListener(CPlaybackListener *listener) { playback_.SetPlaybackListener(listener); }
    CPlaybackListener *GetPlaybackListener() const { return playback_.GetPlaybackListener(); }
    const CMotionPlayback &GetPlayback() const { return playback_; }

protected:
    // The physics step, the commit and the motion clock of one frame.
    void UpdateObject();
    // The mesh at the world matrix, then the children.
    void RenderObject();
    // Advances the motion clock and poses the object when it moved.
    void AdvancePlayback();
    // Direction of `local` in the object's own axes.
    CVector3 Local(const CVector3 &local) const;

private:
    uint8_t optionBytes_[3] = {0, 0, 0};
    int32_t referenceSwitch_ = 0;
    int32_t optionWord_ = 0;
    CMotionPlayback playback_;
    int32_t type_;
    CObject3D *parent_ = nullptr;
    std::vector<CObject3D *> linkedChildren_;
    CArrayPtr<CObject3D> children_;
    bool ownsChildren_ = false;
};

// An object with no geometry: a pivot for children and motions.
class CNullObject : public CObject3D {
public:
    explicit CNullObject(CWorldBase *world) : CObject3D(world, OBJECT_NULL) {}
};

// An object whose mesh is its geometry.
class CShape : public CObject3D {
public:
    explicit CShape(CWorldBase *world) : CObject3D(world, OBJECT_SHAPE) {}
};

// A null object named from the entity, with the entity's "motion" children as its motions.
std::unique_ptr<CNullObject> ReadNullObject(CWorldBase *world, const CEntity &entity);
// Adds every "motion" child of the entity to the object, in order.
void ReadObjectMotions(CObject3D &object, const CEntity &entity);
