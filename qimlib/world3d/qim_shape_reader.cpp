/*
 * Builds a scene shape from a script entity. The mesh is loaded from the entity's "filename"
 * through a mesh loader. Without that property it is a generated lit box, sphere or cylinder whose
 * colour goes into per-subset materials. Shader files named by the entity are then built once each
 * and cloned into every existing material. The object's common properties, position, angular
 * velocity and motions are read last, whether or not a mesh was made.
 */
#include "world3d/qim_shape_reader.h"

#include "foundation/qim_color.h"
#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_world_base.h"
#include "geometry/qim_material.h"
#include "geometry/qim_meshframe.h"
#include "geometry/qim_shader.h"
#include "geometry/qim_subset.h"
#include "world3d/qim_animframes.h"
#include "world3d/qim_lit_primitives.h"
#include "world3d/qim_mesh_loader.h"

namespace {

// Degrees to radians: a spin of 90 per second becomes about 1.5708.
constexpr float kDegree = 3.1415927f / 180.0f;

std::unique_ptr<CAnimFrames> GeneratePrimitive(CWorldBase *world, const CEntity &entity)
{
    // Defaults when the entity omits them: unit size and white.
    CVector3 size{1, 1, 1};
    if (entity.PropertyExists("size"))
        size = entity.GetPropertyValueAsVector3("size");
    CColor colour(1, 1, 1);
    if (entity.PropertyExists("colour")) {
        const CVector3 c = entity.GetPropertyValueAsVector3("colour");
        colour = CColor(c.x, c.y, c.z);
    }
    // The packed ARGB form goes to the vertex colours; the float components go to the materials
    // below.
    const uint32_t packed = colour.ToArgb();
    const CString kind = entity.GetPropertyValueAsString("primitive");
    std::unique_ptr<CAnimFrames> mesh;
    // The first kind that compares true picks the generator; any other string leaves mesh null,
    // and the shape gets no mesh. The sphere uses only size.x, the cylinder size.x and size.y.
    if (kind.CompareNoCase("box"))
        mesh = CreateLitBox(world, size.x, size.y, size.z, packed);
    else if (kind.CompareNoCase("sphere"))
        mesh = CreateLitSphere(world, size.x, 16, 24, packed);
    else if (kind.CompareNoCase("cylinder"))
        mesh = CreateLitCylinder(world, size.x, size.y, 24, packed);
    // Lit, the vertex colours give way to the material: carry the colour there, so the faces
    // turned to a light are bright and the others keep the ambient share.
    if (mesh && mesh->GetFramesCount() > 0) {
        // Only frame 0's subsets get a material here.
        CMeshFrame *frame = mesh->GetFrame(0);
        for (int i = 0; frame && i < frame->GetSubsetsCount(); ++i) {
            auto material = std::make_unique<CMaterial>(world);
            material->SetDiffuse(colour.r, colour.g, colour.b);
            material->SetAmbient(colour.r, colour.g, colour.b);
            material->SetSpecular(0.3f, 0.3f, 0.3f);
            material->SetPower(24);
            frame->GetSubset(i)->AssignMaterial(std::move(material));
        }
    }
    return mesh;
}

// Every subset of every frame draws with the shader: the file is assembled once (a file that
// fails is shown once) and the materials take copies.
template <class Shader>
void AttachShader(CWorldBase *world, const CEntity &entity, const char *key, int kind, CAnimFrames &mesh,
                  void (CMaterial::*set)(std::unique_ptr<Shader>))
{
    if (!entity.PropertyExists(key))
        return;
    const std::string name = entity.GetPropertyValueAsString(key).Str();
    // One shader per call, resolved through the world when there is one. Each material receives
    // its own clone, and subsets without a material are skipped.
    const Shader shader(world, world ? world->ResolvePath(name, kind, true) : name);
    for (int f = 0; f < mesh.GetFramesCount(); ++f) {
        CMeshFrame *frame = mesh.GetFrame(f);
        for (int i = 0; frame && i < frame->GetSubsetsCount(); ++i)
            if (CMaterial *material = frame->GetSubset(i)->GetMaterial())
                (material->*set)(shader.Clone());
    }
}

} // namespace

std::unique_ptr<CShape> ReadShape(CWorldBase *world, const CEntity &entity, CMeshLoader *meshes)
{
    auto shape = std::make_unique<CShape>(world);
    std::unique_ptr<CAnimFrames> mesh;
    // A file name takes precedence over a primitive. With no loader, the file name and name are
    // still recorded, but no mesh is made.
    if (entity.PropertyExists("filename")) {
        const CString file = entity.GetPropertyValueAsString("filename");
        if (meshes)
            mesh = meshes->LoadShapeMesh(file);
        shape->SetFileName(file.Str());
        shape->SetName(file.Str());
    } else if (entity.PropertyExists("primitive")) {
        mesh = GeneratePrimitive(world, entity);
    }
    if (mesh) {
        // Vertex and pixel shaders are resolved under different resource kinds, and both attach
        // only when a mesh exists.
        AttachShader<CVertexShader>(world, entity, "vertex_shader", kResShaderAlt, *mesh, &CMaterial::SetVertexShader);
        AttachShader<CPixelShader>(world, entity, "pixel_shader", kResShader, *mesh, &CMaterial::SetPixelShader);
        shape->SetMesh(std::move(mesh));
    }
    shape->ReadObjectProperties(entity);
    if (entity.PropertyExists("pos"))
        shape->SetPosition(entity.GetPropertyValueAsVector3("pos"));
    if (entity.PropertyExists("spin"))
        shape->SetAngularVelocity(entity.GetPropertyValueAsVector3("spin") * kDegree);
    ReadObjectMotions(*shape, entity);
    return shape;
}
