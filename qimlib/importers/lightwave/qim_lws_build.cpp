/*
 * Turns a LightWave scene model into an engine scene. The timeline is copied, then each camera,
 * light, null object and mesh of the model becomes an engine object, paired with the model item it
 * came from so that its motion can be converted and its parent found. Parent links are set only
 * after every object exists, since a parent can come later in the file than its child. Mesh
 * geometry comes from the file an item names, from the scene's directory, or by file name through
 * the world. LoadLWS chains path resolution, reading and building.
 */
#include "importers/lightwave/qim_lws_build.h"

#include "foundation/qim_envelope.h"
#include "foundation/qim_key.h"
#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "foundation/qim_value.h"
#include "frame/qim_world_base.h"
#include "importers/lightwave/qim_lwo_build.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_items.h"
#include "importers/lightwave/qim_lws_motion.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "platform/files/qim_fs.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d/qim_motion.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Pairs a model item with the engine object made from it: the item supplies the parent reference
// and the item number, and the object receives the link.
struct BuiltItem {
    const CLwsItem *item;
    CObject3D *object;
};

void SetTimeline(CScene &scene, const CLwsScene &model)
{
    scene.SetFirstFrame(model.firstFrame);
    scene.SetLastFrame(model.lastFrame);
    // Both ends count, so frames 0 to 60 make 61 frames. In the same way a preview from 1 to 30
    // makes 30, which at 30 frames per second gives an end time of 1 second.
    scene.SetFramesCount(model.lastFrame - model.firstFrame + 1);
    scene.SetFrameStep(model.frameStep);
    scene.SetPreviewFirstFrame(model.previewFirstFrame);
    scene.SetPreviewLastFrame(model.previewLastFrame);
    const float previewCount = model.previewLastFrame - model.previewFirstFrame + 1;
    scene.SetPreviewFramesCount(previewCount);
    scene.SetPreviewFrameStep(model.previewFrameStep);
    scene.SetFramesPerSecond(model.framesPerSecond);
    scene.SetStartTime(0);
    // Without a frame rate the preview never ends.
    scene.SetEndTime(model.framesPerSecond != 0 ? previewCount / model.framesPerSecond
                                                : std::numeric_limits<float>::infinity());
}

void Register(std::vector<BuiltItem> &built, const CLwsItem &item, CObject3D *object)
{
    // The motion is converted before the object is registered. Items without a motion get none.
    if (item.motion)
        object->AddMotion(ConvertLwsMotion(*item.motion));
    built.push_back({&item, object});
}

// The engine object a parent reference names. Objects (meshes and null objects) are counted in
// file order whatever else came between them; lights and cameras within their own kind. Bones have
// no engine object.
CObject3D *FindParent(const CLwsItem &item, const std::vector<BuiltItem> &objects,
                      const std::vector<BuiltItem> &lights, const std::vector<BuiltItem> &cameras)
{
    if (item.parentIndex < 0)
        return nullptr;
    const size_t index = size_t(item.parentIndex);
    const std::vector<BuiltItem> *list = nullptr;
    switch (item.parentType) {
    // An index with no parent kind is looked up among the objects, as if it named a mesh. A bone
    // or an unknown kind gives no parent.
    case CLwsItem::kParentNone:
    case CLwsItem::kParentMesh: list = &objects; break;
    case CLwsItem::kParentLight: list = &lights; break;
    case CLwsItem::kParentCamera: list = &cameras; break;
    default: return nullptr;
    }
    // An index past the end of its list gives no parent rather than a link to nothing.
    return index < list->size() ? (*list)[index].object : nullptr;
}

// Linear and area lights have no device counterpart; a point light is the nearest.
qim::platform::LightType LwsLightType(int32_t type)
{
    using qim::platform::LightType;
    switch (type) {
    case CLwsLight::kDistant: return LightType::Directional;
    case CLwsLight::kSpot: return LightType::Spot;
    default: return LightType::Point;
    }
}

// LightWave lights reach as far as the scene goes.
constexpr float kImportedLightRange = 1.0e6f;
// LightWave's default spot: a 30 degree half-angle cone with a 5 degree soft edge.
constexpr float kSpotOuterCone = 2 * 30.0f * 3.14159265f / 180.0f;
constexpr float kSpotInnerCone = 2 * 25.0f * 3.14159265f / 180.0f;

} // namespace

std::unique_ptr<CMotion> ConvertLwsMotion(const CLwsMotion &motion)
{
    // Each channel becomes an envelope holding copies of its keys, with their span type, every
    // parameter, time and value. The channel's own index is not carried over, only its position,
    // and behaviours are narrowed to signed bytes.
    auto converted = std::make_unique<CMotion>();
    for (int c = 0; c < motion.GetChannelsCount(); ++c) {
        const CLwsChannel &channel = *motion.GetChannel(c);
        auto envelope = std::make_unique<CEnvelope>();
        envelope->SetPreBehaviour(int8_t(channel.preBehaviour));
        envelope->SetPostBehaviour(int8_t(channel.postBehaviour));
        for (const auto &key : channel.keys) {
            auto made = std::make_unique<CKey>();
            made->SetSpanType(key->spanType);
            for (int i = 0; i < CLwsKey::kParameterCount; ++i)
                made->SetParameter(i, key->GetParameter(i));
            made->SetTime(key->time);
            made->SetValue(key->value);
            envelope->AddKey(std::move(made));
        }
        converted->AddChannel(std::make_unique<CValue>(std::move(envelope)));
    }
    return converted;
}

std::string FindLwsMeshFile(const CLwsScene &model, const CString &filePath)
{
    // The written path, in its full form, is tried first. The scene directory joined with the file
    // name is tried only when that fails and the written path has a file name. When neither file
    // exists the result is empty.
    if (!filePath.IsEmpty() && qim::platform::FileExists(CPath(filePath).GetFullPath()))
        return CPath(filePath).GetFullPath();
    const std::string nearby = qim::JoinPath(CPath(model.path).GetDirectory(), CPath(filePath).GetFileName());
    if (!CPath(filePath).GetFileName().empty() && qim::platform::FileExists(nearby))
        return nearby;
    return {};
}

std::unique_ptr<CScene> BuildLwsScene(CWorldBase *world, const CLwsScene &model)
{
    auto scene = std::make_unique<CScene>(world);
    SetTimeline(*scene, model);

    // Parent references count within these three groups, and null objects and meshes share the
    // object list.
    std::vector<BuiltItem> cameras, lights, objects;
    for (const auto &item : model.cameras) {
        auto *camera = new CCamera(world);
        scene->AddCamera(camera);
        Register(cameras, *item, camera);
    }
    for (const auto &item : model.lights) {
        const CLwsLight &source = *item;
        auto *light = new CLight(world, LwsLightType(source.type));
        const float i = source.intensity;
        // Colour is scaled by intensity for both diffuse and specular, so red 1 at intensity 0.5
        // gives 0.5.
        light->SetDiffuse(source.red * i, source.green * i, source.blue * i);
        light->SetSpecular(source.red * i, source.green * i, source.blue * i);
        // The scene's ambient colour lights the shadows, not each light.
        light->SetAmbient(0, 0, 0);
        light->SetRange(kImportedLightRange);
        light->SetAttenuation(1, 0, 0);
        // Every light gets the spot cone and is aimed, whatever its type.
        light->SetCone(kSpotInnerCone, kSpotOuterCone);
        light->SetAimed(true);
        scene->AddLight(light);
        // The light just added is the last one, so its index is the count less one.
        scene->EnableLight(scene->GetLightsCount() - 1);
        Register(lights, *item, light);
    }
    for (const auto &item : model.nulls) {
        auto *null = new CNullObject(world);
        null->SetName(item->name.Str());
        scene->AddNull(null);
        Register(objects, *item, null);
    }
    for (const auto &item : model.meshes) {
        auto *shape = new CShape(world);
        const std::string found = FindLwsMeshFile(model, item->filePath);
        std::unique_ptr<CAnimFrames> mesh;
        // A file found on disk is loaded by its full path and prepared here. Otherwise the mesh is
        // looked up by file name through the world, and without a world the shape gets an empty
        // frame set.
        if (!found.empty()) {
            mesh = LoadLWO(world, CString(found.c_str()), nullptr);
            mesh->Prepare();
        } else {
            // Not beside the scene either: the objects directory may still hold it.
            mesh = world ? LoadLwoModel(world, CPath(item->filePath).GetFileName(), nullptr)
                         : std::make_unique<CAnimFrames>(nullptr);
        }
        // The shape is named by file name only, so two meshes loaded from the same file share a
        // name.
        shape->SetName(CPath(item->filePath).GetFileName());
        shape->SetMesh(std::move(mesh));
        scene->AddShape(shape);
        Register(objects, *item, shape);
    }

    // Meshes and null objects are numbered together in the order the file gave them out.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const BuiltItem &a, const BuiltItem &b) { return a.item->itemNumber < b.item->itemNumber; });
    // Linking runs after the sort because FindParent indexes objects by their position in file
    // order. A link of an object to itself is skipped.
    for (const auto *list : {&cameras, &lights, &objects})
        for (const BuiltItem &built : *list) {
            CObject3D *parent = FindParent(*built.item, objects, lights, cameras);
            if (parent && parent != built.object)
                built.object->SetParentLink(parent);
        }
    return scene;
}

std::unique_ptr<CScene> LoadLWS(CWorldBase *world, const CString &name, CLog *log)
{
    // The name is resolved as a scene file through the world before reading. The scene is then
    // named with the name as given, not the resolved path.
    const std::string path = world->ResolvePath(name.Str(), kResScene, true);
    std::unique_ptr<CLwsScene> model = ReadLwsScene(CString(path.c_str()), name, log);
    std::unique_ptr<CScene> scene = BuildLwsScene(world, *model);
    scene->SetName(name);
    return scene;
}
