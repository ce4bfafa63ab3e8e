/*
 * Holds the cameras, lights, nulls, shapes, IK roots, bodies and particle systems of one 3D scene,
 * builds them from a script entity or a deferred build function, and updates and draws them while
 * it is the world's 3D scene. Every added object except a collision mesh is owned through objects_
 * and has the scene as its playback listener; the kind lists only point into it, and lightEnabled_
 * runs parallel to lights_. Most public methods first call EnsureContent so that a pending build
 * runs before the content is read or changed. Activate starts the first motions, the timeline and
 * the start method, and when the count of running one-shot motions falls to zero the timeline
 * stops and the finish method runs.
 */
#include "world3d/qim_scene.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "foundation/qim_methodsmanager.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_world_base.h"
#include "platform/system/qim_assert.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_particles.h"
#include "world3d/qim_particles_file.h"
#include "world3d/qim_shape_reader.h"

#include <type_traits>

using qim::platform::RenderState;

namespace {

// The ambient light of a lit 3D pass: 16 of 255 in each colour.
constexpr uint32_t kLitAmbient = 0x00101010;

// Returns null for an index outside the list even where the assertion does not stop, so callers
// get null rather than reading past the end.
template <class T>
T *ItemAt(const CArrayPtr<T> &list, int index)
{
    QIM_ASSERT(index >= 0 && index < list.GetCount());
    return index >= 0 && index < list.GetCount() ? list.GetAt(index) : nullptr;
}

// The method of the name the entity's property gives, when there is one.
CScriptMethod *MethodNamed(const CMethodsManager *methods, const CEntity &entity, const char *property)
{
    // Null when there is no methods manager or the entity lacks the property; otherwise whatever
    // FindByName returns for the property's text, which may itself be null.
    if (!methods || !entity.PropertyExists(property))
        return nullptr;
    return methods->FindByName(entity.GetPropertyValueAsString(property));
}

} // namespace

CScene::CScene(CWorldBase *world) : CWorldElement(world) {}

CScene::CScene(CWorldBase *world, const CMethodsManager *methods, const CEntity &entity, CMeshLoader *meshes)
    : CWorldElement(world)
{
    // The name is set before the objects are built, and the start and finish methods are looked up
    // last.
    SetName(entity.Name());
    BuildObjects(entity, meshes);
    SetStartMethod(MethodNamed(methods, entity, "mth_start"));
    SetFinishMethod(MethodNamed(methods, entity, "mth_finish"));
}

void CScene::BuildObjects(const CEntity &entity, CMeshLoader *meshes)
{
    CWorldBase *world = GetWorld();
    for (int i = 0; i < entity.GetChildrenCount(); ++i) {
        const CEntity *child = entity.GetChildEntity(i);
        // Null children are skipped, and a child of any category not listed below is ignored.
        if (!child)
            continue;
        const CString &category = child->Category();
        // Objects carry their entity's name, so scripts can find them and saving keeps it.
        if (category == "camera") {
            auto camera = ReadCamera(world, *child);
            camera->SetName(child->Name().Str());
            AddCamera(camera.release());
        } else if (category == "light") {
            auto light = ReadLight(world, *child);
            light->SetName(child->Name().Str());
            AddLight(light.release());
            // A light written in a script is meant to shine.
            EnableLight(GetLightsCount() - 1);
        } else if (category == "null") {
            auto null = ReadNullObject(world, *child);
            null->SetName(child->Name().Str());
            AddNull(null.release());
        } else if (category == "shape" || category == "mesh") {
            // Shapes and meshes go through ReadShape with the mesh loader and receive no name
            // here.
            AddShape(ReadShape(world, *child, meshes).release());
        } else if (category == "particlessystem") {
            auto system = ReadParticlesSystem(world, *child);
            system->SetName(child->Name().Str());
            AddParticlesSystem(system.release());
        }
    }
}

void CScene::EnsureContent() const
{
    if (!deferred_)
        return;
    // Taken out first: the build adds objects through the same calls that ask for the content.
    std::function<void(CScene &)> build = std::move(deferred_);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly;
    // with deferred_ empty, the Add calls made during the build return from EnsureContent at once
    // instead of starting the build again.
    deferred_ = nullptr;
    // Scenes are made on the heap and never const themselves; only the view asking may be.
    build(const_cast<CScene &>(*this));
}

void CScene::TakeContent(CScene &from)
{
    // Both scenes are built first, so a pending build cannot later add objects to either scene
    // after the move.
    EnsureContent();
    from.EnsureContent();
    // Copies the timeline state inherited from CPlayable.
    static_cast<CPlayable &>(*this) = static_cast<const CPlayable &>(from);
    ambient_ = from.ambient_;
    // Adopt points each object's playback listener at this scene and takes ownership;
    // from.objects_ is then emptied so its destructor deletes none of them.
    for (CObject3D *object : from.objects_)
        Adopt(object);
    from.objects_ = CArrayPtr<CObject3D>();
    // The kind lists of from only point into from.objects_, so their pointers are appended as they
    // are and the lists reset to empty.
    auto append = [](auto &to, auto &list) {
        for (auto *item : list)
            to.Add(item);
        list = std::remove_reference_t<decltype(list)>();
    };
    append(cameras_, from.cameras_);
    append(ikRoots_, from.ikRoots_);
    append(lights_, from.lights_);
    // Enabled flags are appended in the same order as the lights, keeping lightEnabled_ index for
    // index with lights_.
    lightEnabled_.insert(lightEnabled_.end(), from.lightEnabled_.begin(), from.lightEnabled_.end());
    from.lightEnabled_.clear();
    append(particles_, from.particles_);
    append(shapes_, from.shapes_);
    append(nulls_, from.nulls_);
    append(bodies_, from.bodies_);
    append(collisionMeshes_, from.collisionMeshes_);
}

CScene::~CScene()
{
    // The world must not keep drawing a scene that is gone.
    if (CWorldBase *world = GetWorld(); world && world->GetScene3D() == this)
        world->SetScene3D(nullptr);
    // Only objects_ deletes; the kind lists hold the same pointers, and collision meshes that were
    // not added as shapes are left to their owner.
    objects_.DeleteAll();
}

void CScene::Adopt(CObject3D *object)
{
    // As listener, the scene counts one-shot motions through OnMotionStarted and OnMotionEnded.
    object->SetPlaybackListener(this);
    objects_.Add(object);
}

void CScene::AddCamera(CCamera *camera)
{
    EnsureContent();
    QIM_ASSERT(camera != nullptr);
    if (!camera)
        return;
    cameras_.Add(camera);
    Adopt(camera);
}

void CScene::AddIKRoot(CObject3D *root)
{
    EnsureContent();
    QIM_ASSERT(root != nullptr);
    if (!root)
        return;
    ikRoots_.Add(root);
    Adopt(root);
}

void CScene::AddLight(CLight *light)
{
    EnsureContent();
    QIM_ASSERT(light != nullptr);
    if (!light)
        return;
    lights_.Add(light);
    // One flag per light keeps lightEnabled_ the same length as lights_, which Render and
    // IsLightEnabled index directly.
    lightEnabled_.push_back(false);
    Adopt(light);
}

void CScene::AddNull(CObject3D *object)
{
    EnsureContent();
    QIM_ASSERT(object != nullptr);
    if (!object)
        return;
    nulls_.Add(object);
    Adopt(object);
}

void CScene::AddParticlesSystem(CObject3D *system)
{
    EnsureContent();
    QIM_ASSERT(system != nullptr);
    if (!system)
        return;
    particles_.Add(system);
    Adopt(system);
}

void CScene::AddShape(CObject3D *shape)
{
    EnsureContent();
    QIM_ASSERT(shape != nullptr);
    if (!shape)
        return;
    shapes_.Add(shape);
    Adopt(shape);
}

void CScene::AddBody(CObject3D *body)
{
    EnsureContent();
    QIM_ASSERT(body != nullptr);
    if (!body)
        return;
    bodies_.Add(body);
    Adopt(body);
}

void CScene::AddCollisionMesh(CObject3D *mesh)
{
    EnsureContent();
    QIM_ASSERT(mesh != nullptr);
    // A mesh already listed is ignored, so its polygon lists are not built again; the mesh is not
    // adopted, so the scene never deletes it.
    if (!mesh || collisionMeshes_.Contains(mesh))
        return;
    mesh->BuildPolygonLists();
    collisionMeshes_.Add(mesh);
}

// Each getter goes through Built, which runs a pending build, and returns null for an index out of
// range.
CObject3D *CScene::GetObject(int index) const { return ItemAt(Built().objects_, index); }
CCamera *CScene::GetCamera(int index) const { return ItemAt(Built().cameras_, index); }
CObject3D *CScene::GetIKRoot(int index) const { return ItemAt(Built().ikRoots_, index); }
CLight *CScene::GetLight(int index) const { return ItemAt(Built().lights_, index); }
CObject3D *CScene::GetNull(int index) const { return ItemAt(Built().nulls_, index); }
CObject3D *CScene::GetParticlesSystem(int index) const { return ItemAt(Built().particles_, index); }
CObject3D *CScene::GetShape(int index) const { return ItemAt(Built().shapes_, index); }

bool CScene::IsLightEnabled(int index) const
{
    EnsureContent();
    QIM_ASSERT(index >= 0 && index < GetLightsCount());
    // An index out of range gives false.
    return index >= 0 && index < GetLightsCount() && lightEnabled_[size_t(index)];
}

void CScene::EnableLight(int index)
{
    EnsureContent();
    QIM_ASSERT(index >= 0 && index < GetLightsCount());
    if (index >= 0 && index < GetLightsCount())
        lightEnabled_[size_t(index)] = true;
}

void CScene::DisableLight(int index)
{
    EnsureContent();
    QIM_ASSERT(index >= 0 && index < GetLightsCount());
    if (index >= 0 && index < GetLightsCount())
        lightEnabled_[size_t(index)] = false;
}

CObject3D *CScene::FindShape(const CString &name) const
{
    EnsureContent();
    // Compares the stored names with the text of name exactly; the first match wins.
    for (CObject3D *shape : shapes_)
        if (shape->GetName() == name.Str())
            return shape;
    return nullptr;
}

std::unique_ptr<CObject3D> CScene::RemoveShape(CObject3D *shape)
{
    EnsureContent();
    QIM_ASSERT(shape != nullptr);
    if (!shape || !shapes_.Contains(shape))
        return nullptr;
    // Removed from objects_ so the destructor will not delete it, and from collisionMeshes_ so
    // bodies stop colliding with a mesh the caller now owns; the listener is cleared so its
    // motions no longer change this scene's count.
    shapes_.Remove(shape);
    objects_.Remove(shape);
    collisionMeshes_.Remove(shape);
    shape->SetPlaybackListener(nullptr);
    return std::unique_ptr<CObject3D>(shape);
}

void CScene::SetAmbientColour(float red, float green, float blue)
{
    EnsureContent();
    ambient_.red = red;
    ambient_.green = green;
    ambient_.blue = blue;
}

bool CScene::Activate()
{
    // activating_ stays set for the whole call, start method included, so a start method that
    // activates this scene again returns here; the message is printed only on the first such
    // repeat.
    if (activating_) {
        if (!reportedReentry_) {
            reportedReentry_ = true;
            DebugPrint("3D scene %s is played again by its own start: ignored\n", CNamed2::GetName().GetBuffer());
        }
        return false;
    }
    // Flag sets activating_ now and clears it on every way out of the function, including when the
    // start method throws.
    struct Flag {
        bool &flag;
        explicit Flag(bool &f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    } running(activating_);
    EnsureContent();
    // The one-shot count starts again from zero before the objects' first motions are played.
    runningOneShots_ = 0;
    for (int i = 0; i < objects_.GetCount(); ++i) {
        CObject3D *object = objects_.GetAt(i);
        // Objects without motions are skipped; every other object plays motion 0.
        if (object->GetMotionsCount() > 0)
            object->PlayMotion(0);
    }
    StartTimeline();
    // The scene becomes the world's 3D scene before the start method runs, so the method already
    // sees it as current.
    if (CWorldBase *world = GetWorld())
        world->SetScene3D(this);
    start_.Run();
    return true;
}

void CScene::OneShotEnded()
{
    --runningOneShots_;
    // At zero or below the timeline stops and the finish method runs: with two one-shots running,
    // the first end leaves 1 and does nothing, and the second reaches 0 and finishes.
    if (runningOneShots_ <= 0) {
        StopTimeline();
        finish_.Run();
    }
}

void CScene::Update()
{
    EnsureContent();
    for (int i = 0; i < ikRoots_.GetCount(); ++i)
        ikRoots_.GetAt(i)->Update();
    for (int i = 0; i < nulls_.GetCount(); ++i)
        nulls_.GetAt(i)->Update();
    for (int i = 0; i < shapes_.GetCount(); ++i)
        shapes_.GetAt(i)->Update();
    for (int i = 0; i < lights_.GetCount(); ++i)
        lights_.GetAt(i)->Update();
    for (int i = 0; i < particles_.GetCount(); ++i)
        particles_.GetAt(i)->Update();
    UpdateBodies();
}

void CScene::UpdateBodies()
{
    // Only the first collision mesh is used; with none, every body takes the plain Update.
    CObject3D *mesh = collisionMeshes_.GetCount() > 0 ? collisionMeshes_.GetAt(0) : nullptr;
    for (int i = 0; i < bodies_.GetCount(); ++i) {
        CObject3D *body = bodies_.GetAt(i);
        // A colliding body runs a physics step, is slid against the mesh, then commits its new
        // state; bodies whose GetCollides is anything but 1 are updated plainly.
        if (mesh && body->GetCollides() == 1) {
            body->PhysicsStep();
            body->CollideAndSlide(*mesh);
            body->Commit();
        } else {
            body->Update();
        }
    }
}

void CScene::Render()
{
    EnsureContent();
    C3DDevice *device = GetDevice();
    // Device light slots are numbered by enabled lights only: with light 0 disabled and light 1
    // enabled, light 1 goes to slot 0.
    uint32_t lightIndex = 0;
    for (int i = 0; i < lights_.GetCount(); ++i) {
        CLight *light = lights_.GetAt(i);
        // Every light is rendered, enabled or not; only enabled lights reach the device, and
        // without a device none do.
        light->Render();
        if (!lightEnabled_[size_t(i)] || !device)
            continue;
        // Ambient, lighting and specular states are set only when at least one light is enabled;
        // with none enabled, the device's lighting states are left as they were.
        device->SetRenderState(RenderState::Ambient, kLitAmbient);
        device->SetRenderState(RenderState::Lighting, 1);
        device->SetRenderState(RenderState::SpecularEnable, 1);
        device->SetLight(lightIndex, *light->GetLightRecord());
        device->LightEnable(lightIndex, true);
        ++lightIndex;
    }
    for (int i = 0; i < shapes_.GetCount(); ++i)
        shapes_.GetAt(i)->Render();
    for (int i = 0; i < nulls_.GetCount(); ++i)
        nulls_.GetAt(i)->Render();
    for (int i = 0; i < ikRoots_.GetCount(); ++i)
        ikRoots_.GetAt(i)->Render();
    for (int i = 0; i < bodies_.GetCount(); ++i)
        bodies_.GetAt(i)->Render();
    for (int i = 0; i < particles_.GetCount(); ++i)
        particles_.GetAt(i)->Render();
}

void CScene::Dump(CLog *log)
{
    EnsureContent();
    QIM_ASSERT(log != nullptr);
    if (!log)
        return;
    log->WriteLine("Ambient color ARGB = %f , %f , %f , %f", ambient_.alpha, ambient_.red, ambient_.green, ambient_.blue);
    // Shared by the four sections with the same layout; item picks the object at an index.
    auto section = [log](const char *title, const char *countLine, const char *itemLine, int count, auto item) {
        log->WriteSection("%s", title);
        log->WriteLine(countLine, count);
        for (int i = 0; i < count; ++i) {
            log->Write(itemLine, i);
            log->BeginBlock();
            item(i)->Dump(log);
            log->EndBlock();
        }
    };
    section("Cameras", "Cameras no = %d", "%d]", GetCamerasCount(), [this](int i) { return cameras_.GetAt(i); });
    section("IKRoots", "IKRoots no = %d", "%d]", GetIKRootsCount(), [this](int i) { return ikRoots_.GetAt(i); });
    section("Lights", "Lights no = %d", "%d]", GetLightsCount(), [this](int i) { return lights_.GetAt(i); });
    section("Nulls", "Nulls no = %d", "Child %d]", GetNullsCount(), [this](int i) { return nulls_.GetAt(i); });
    // Shapes use their own line format, so they are written outside the shared lambda; particle
    // systems and bodies are not dumped.
    log->WriteSection("Shapes");
    log->WriteLine("Shapes no = %d", GetShapesCount());
    for (int i = 0; i < GetShapesCount(); ++i) {
        log->WriteLine("\nShape %d", i);
        log->BeginBlock();
        shapes_.GetAt(i)->Dump(log);
        log->EndBlock();
    }
}
