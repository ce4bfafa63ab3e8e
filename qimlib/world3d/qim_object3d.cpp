/*
 * Keeps a tree of 3D scene objects and drives their per-frame update, drawing, motion playback and
 * logging. Each object records one parent_ and sits in one of that parent's two lists. children_
 * holds objects the parent updates, renders, restarts and dumps, and can own. linkedChildren_
 * holds objects placed relative to the parent only. AddChild, SetParentLink, RemoveChild and the
 * destructor each unlink from the old parent before relinking, so parent_ and the lists stay in
 * step. A frame runs the physics step, then the commit (mesh, children, then the body's own
 * commit), then the motion clock, which poses the object through AnimateAt.
 */
#include "world3d/qim_object3d.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_log.h"
#include "frame/qim_3ddevice.h"
#include "platform/system/qim_assert.h"
#include "world3d/qim_anim_script.h"
#include "world3d/qim_ikjoint.h"

// Type values outside the listed cases, including 5, give null: Dump then skips its type line and
// DumpHierarchy falls back to " [Object3D]".
const char *ObjectTypeName(int32_t type)
{
    switch (type) {
    case OBJECT_CAMERA:
        return "Camera";
    case OBJECT_IK_EFFECTOR:
        return "IK Effector";
    case OBJECT_IK_JOINT:
        return "IK Joint";
    case OBJECT_IK_ROOT:
        return "IK Root";
    case OBJECT_LIGHT:
        return "Light";
    case OBJECT_NULL:
        return "Null";
    case OBJECT_NURBS_CURVES:
        return "NURBS Curve List";
    case OBJECT_PARTICLES:
        return "Particles System";
    case OBJECT_SHAPE:
        return "Shape";
    default:
        return nullptr;
    }
}

CObject3D::CObject3D(CWorldBase *world, int32_t type) : CBody(world), type_(type)
{
    ExtendRange(0.0f, 10000.0f);
    SetRunning(1);
}

CObject3D::~CObject3D()
{
    // Deleting from the back works only because each child's own destructor takes it out of
    // children_, so the count drops by one per pass.
    if (ownsChildren_) {
        // Each child unlinks itself from this object as it goes.
        while (children_.GetCount() > 0)
            delete children_.GetAt(children_.GetCount() - 1);
    } else {
        // Non-owned children outlive this object, so their back pointers are cleared to keep their
        // destructors and later relinks from touching freed memory.
        for (CObject3D *child : children_)
            child->parent_ = nullptr;
    }
    // Link-only children are never deleted here, whatever ownsChildren_ says; only their parent
    // pointer is cleared.
    for (CObject3D *child : linkedChildren_)
        child->parent_ = nullptr;
    // Removing from both lists means it does not matter which one held this object.
    if (parent_) {
        parent_->children_.Remove(this);
        std::erase(parent_->linkedChildren_, this);
    }
}

// Calling this on an object that is in its parent's children_ moves it out of that list, so the
// old parent stops updating and drawing it. A null parent simply detaches.
void CObject3D::SetParentLink(CObject3D *parent)
{
    QIM_ASSERT(parent != this);
    // Passing the current parent changes nothing, so an object already added with AddChild stays a
    // full child rather than becoming a link.
    if (parent == this || parent == parent_)
        return;
    if (parent_) {
        parent_->children_.Remove(this);
        std::erase(parent_->linkedChildren_, this);
    }
    parent_ = parent;
    if (parent)
        parent->linkedChildren_.push_back(this);
}

void CObject3D::AddChild(CObject3D *child)
{
    QIM_ASSERT(child != nullptr && child != this);
    // The check is on parent_ only, so an object already linked here through SetParentLink counts
    // as present and stays link-only.
    if (!child || child == this || child->parent_ == this)
        return;
    // Reparenting: the child leaves whichever list of its previous parent held it.
    if (child->parent_) {
        child->parent_->children_.Remove(child);
        std::erase(child->parent_->linkedChildren_, child);
    }
    child->parent_ = this;
    children_.Add(child);
}

void CObject3D::RemoveChild(CObject3D *child)
{
    QIM_ASSERT(child != nullptr);
    // Works for both full and link-only children; an object with a different parent, or none, is
    // left alone.
    if (!child || child->parent_ != this)
        return;
    children_.Remove(child);
    std::erase(linkedChildren_, child);
    child->parent_ = nullptr;
}

CObject3D *CObject3D::GetChild(int index) const
{
    // The index is checked only by the assertion; the array access itself is not guarded.
    QIM_ASSERT(index >= 0 && index < children_.GetCount());
    return children_.GetAt(index);
}

void CObject3D::SetOptionBytes(uint8_t a, uint8_t b, uint8_t c)
{
    optionBytes_[0] = a;
    optionBytes_[1] = b;
    optionBytes_[2] = c;
}

void CObject3D::GetOptionBytes(uint8_t &a, uint8_t &b, uint8_t &c) const
{
    a = optionBytes_[0];
    b = optionBytes_[1];
    c = optionBytes_[2];
}

void CObject3D::SetReferenceSwitch(int32_t value)
{
    referenceSwitch_ = value;
    if (value == 0) {
        refPosition_ = {};
        refRotation_ = {};
        refScale_ = {};
    }
}

void CObject3D::Update() { UpdateObject(); }

// The physics step proposes a new placement before the commit applies it; the motion pose is
// written last, so the next commit picks it up.
void CObject3D::UpdateObject()
{
    PhysicsStep();
    Commit();
    AdvancePlayback();
}

void CObject3D::AdvancePlayback()
{
    // Posing happens only when Advance reports that the clock moved, so a stopped or paused motion
    // leaves the placement as the physics left it.
    if (playback_.Advance(GetFrameDelta()))
        AnimateAt(playback_.GetCurrentTime());
}

void CObject3D::Commit()
{
    // The mesh updates first, then each child runs its own full Update, so a whole subtree
    // advances from the root's single call.
    if (CObject3D *mesh = GetMesh())
        mesh->Update();
    // Iterate by index: an update must not be able to invalidate the loop.
    for (int i = 0; i < children_.GetCount(); ++i)
        children_.GetAt(i)->Update();
    // The body's commit runs after the children, so this object's matrix is rebuilt last.
    CBody::Commit();
}

void CObject3D::Render() { RenderObject(); }

void CObject3D::RenderObject()
{
    if (CObject3D *mesh = GetMesh()) {
        // The world transform is set only when there is a mesh to draw. Each child sets its own
        // transform before drawing its own mesh.
        if (C3DDevice *device = GetDevice())
            device->SetTransform(qim::platform::TransformState::World, worldMatrix_);
        mesh->Render();
    }
    for (int i = 0; i < children_.GetCount(); ++i)
        children_.GetAt(i)->Render();
}

// Rotation only, no translation: with zero rotation, (0,0,a) stays (0,0,a), so MoveForward(2) sets
// the velocity to (0,0,2).
CVector3 CObject3D::Local(const CVector3 &local) const { return CMatrix::RotationOf(rotation_).TransformNormal(local); }

// Each helper replaces the acceleration or velocity outright, so calling two of them in a row
// keeps only the second.
void CObject3D::AccelerateForward(float a) { SetAcceleration(Local({0, 0, a})); }
void CObject3D::AccelerateBackward(float a) { SetAcceleration(Local({0, 0, -a})); }
void CObject3D::AccelerateRight(float a) { SetAcceleration(Local({a, 0, 0})); }
void CObject3D::AccelerateLeft(float a) { SetAcceleration(Local({-a, 0, 0})); }
void CObject3D::AccelerateUp(float a) { SetAcceleration(Local({0, a, 0})); }
void CObject3D::AccelerateDown(float a) { SetAcceleration(Local({0, -a, 0})); }
void CObject3D::MoveForward(float a) { SetVelocity(Local({0, 0, a})); }
void CObject3D::MoveBackward(float a) { SetVelocity(Local({0, 0, -a})); }
void CObject3D::MoveRight(float a) { SetVelocity(Local({a, 0, 0})); }
void CObject3D::MoveLeft(float a) { SetVelocity(Local({-a, 0, 0})); }
void CObject3D::MoveUp(float a) { SetVelocity(Local({0, a, 0})); }
void CObject3D::MoveDown(float a) { SetVelocity(Local({0, -a, 0})); }

void CObject3D::AnimateAt(float time)
{
    const CMotion *motion = playback_.GetSelectedMotion();
    if (!motion)
        return;
    // Scale is taken only from motions with at least seven channels; shorter motions keep the
    // current scale when parented.
    const bool hasScale = motion->GetChannelsCount() >= 7;
    // Without a parent the motion writes straight into position_, rotation_ and scale_.
    if (!parent_) {
        // Stored directly: the next commit rebuilds the matrix.
        motion->EvaluatePose(time, position_, rotation_, scale_);
        return;
    }
    // Channels a short motion lacks count as no offset.
    CVector3 offset, turn, scale = scale_;
    motion->EvaluatePose(time, offset, turn, scale);
    const CVector3 parentPosition = parent_->GetPosition();
    const CVector3 parentRotation = parent_->GetRotation();
    // The type check runs before the cast, so a parent of another type never pays for
    // dynamic_cast. If the type says joint but the object is not a CIKJoint, the cast gives null
    // and the offset path is used.
    const auto *joint = parent_->GetType() == OBJECT_IK_JOINT ? dynamic_cast<const CIKJoint *>(parent_) : nullptr;
    if (joint)
        SetPosition(joint->GetTip());
    else
        SetPosition(parentPosition + offset);
    // Rotations are added component by component as angles, not combined as matrices.
    SetRotation(parentRotation + turn);
    if (hasScale)
        SetScale(scale);
}

// Only the no-mesh precondition is checked; nothing is attached at this level.
void CObject3D::AttachMarker() { QIM_ASSERT(!HasMesh()); }

void CObject3D::Restart()
{
    // Only the children are restarted here.
    for (int i = 0; i < children_.GetCount(); ++i)
        children_.GetAt(i)->Restart();
}

void CObject3D::SetCullMode(uint8_t cull)
{
    if (CObject3D *mesh = GetMesh())
        mesh->SetCullMode(cull);
}

void CObject3D::BuildPolygonLists()
{
    if (CObject3D *mesh = GetMesh())
        mesh->BuildPolygonLists();
}

int CObject3D::GetPolygonListsCount() const
{
    // Each mesh query falls back to 0 lists or null when the object has no mesh.
    const CObject3D *mesh = GetMesh();
    return mesh ? mesh->GetPolygonListsCount() : 0;
}

const CPolygonSet *CObject3D::GetPolygonList(int index) const
{
    const CObject3D *mesh = GetMesh();
    return mesh ? mesh->GetPolygonList(index) : nullptr;
}

void CObject3D::Dump(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    if (!log)
        return;
    // Recursive dump: own placement and reference placement, then the mesh, the motions and the
    // children, each child indented one level.
    log->WriteLine("name = %s", GetName().c_str());
    if (const char *kind = ObjectTypeName(type_))
        log->WriteLine("Type = %s", kind);
    log->WriteLine("Position: %f , %f , %f", position_.x, position_.y, position_.z);
    log->WriteLine("Rotation: %f , %f , %f", rotation_.x, rotation_.y, rotation_.z);
    log->WriteLine("Scale: %f , %f , %f", scale_.x, scale_.y, scale_.z);
    log->WriteLine("Ref.Position: %f , %f , %f", refPosition_.x, refPosition_.y, refPosition_.z);
    log->WriteLine("Ref.Rotation: %f , %f , %f", refRotation_.x, refRotation_.y, refRotation_.z);
    log->WriteLine("Ref.Scale: %f , %f , %f", refScale_.x, refScale_.y, refScale_.z);
    if (parent_)
        log->WriteLine("Object has parent: %s", parent_->GetName().c_str());
    if (CObject3D *mesh = GetMesh())
        mesh->Dump(log);
    log->WriteLine("Motions no: %d", GetMotionsCount());
    for (int i = 0; i < GetMotionsCount(); ++i) {
        log->WriteLine("Motion %d]", i);
        log->Indent(1);
        GetMotion(i)->Dump(log);
        log->Unindent(1);
    }
    log->WriteLine("Childs no = %d", children_.GetCount());
    for (int i = 0; i < children_.GetCount(); ++i) {
        log->WriteLine("Child %d]", i);
        log->Indent(1);
        children_.GetAt(i)->Dump(log);
        log->Unindent(1);
    }
}

void CObject3D::DumpHierarchy(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    if (!log)
        return;
    // The label comes from the type name when ObjectTypeName has one.
    std::string kind = " [Object3D]";
    if (const char *name = ObjectTypeName(type_))
        kind = std::string(" [") + name + "]";
    log->WriteLine("%s %s has %d child(s)", GetName().c_str(), kind.c_str(), children_.GetCount());
    log->Indent(1);
    for (int i = 0; i < children_.GetCount(); ++i) {
        // The index is written without a line end, so the child's own WriteLine finishes the same
        // line.
        log->Write("%d]", i);
        children_.GetAt(i)->DumpHierarchy(log);
    }
    log->Unindent(1);
}

void CObject3D::ReadObjectProperties(const CEntity &entity)
{
    SetName(entity.Name().Str());
    if (entity.PropertyExists("rot")) {
        // Script rotations are in degrees: for example, 90 becomes about 1.5708 radians.
        constexpr float kDegree = 3.1415927f / 180.0f;
        const CVector3 degrees = entity.GetPropertyValueAsVector3("rot");
        SetRotation(degrees.x * kDegree, degrees.y * kDegree, degrees.z * kDegree);
    }
    if (entity.PropertyExists("sca"))
        SetScale(entity.GetPropertyValueAsVector3("sca"));
    // A cull value that matches none of the three names leaves the mesh's cull mode as it was.
    // Position is not read here.
    if (entity.PropertyExists("cull")) {
        const CString cull = entity.GetPropertyValueAsString("cull");
        if (cull.CompareNoCase("NONE"))
            SetCullMode(2);
        else if (cull.CompareNoCase("CW"))
            SetCullMode(0);
        else if (cull.CompareNoCase("CCW"))
            SetCullMode(1);
    }
}

void ReadObjectMotions(CObject3D &object, const CEntity &entity)
{
    for (int i = 0; i < entity.GetChildrenCount(); ++i) {
        const CEntity *child = entity.GetChildEntity(i);
        // Children of other categories are skipped, and so is a motion that ReadMotion returns as
        // null; the rest are added in entity order.
        if (child && child->Category() == "motion") {
            if (auto motion = ReadMotion(*child))
                object.AddMotion(std::move(motion));
        }
    }
}

std::unique_ptr<CNullObject> ReadNullObject(CWorldBase *world, const CEntity &entity)
{
    // Only the motions come from the entity; name and placement are not read here.
    auto object = std::make_unique<CNullObject>(world);
    ReadObjectMotions(*object, entity);
    return object;
}
