/*
 * Builds device light records and keeps them in step with the object. SetPosition, motion playback
 * and, for aimed lights, Render each rewrite the record's position, while the setters in the
 * header change the other fields. GetLightRecord returns this record, so whatever is written here
 * is what the device sees. ReadLight builds the scripts' light from an entity's keys and then its
 * motions.
 */
#include "world3d/qim_light.h"

#include "foundation/qim_entity.h"

#include <cmath>

using qim::platform::LightType;

CLight::CLight(CWorldBase *world, LightType type) : CObject3D(world, OBJECT_LIGHT)
{
    record_.type = type;
    record_.position = {0, 0, 0};
    record_.direction = {0, 0, 1};
    record_.range = 1.0f;
    record_.diffuse = {1, 1, 1, 0};
    record_.specular = {1, 1, 1, 1};
    record_.ambient = {1, 1, 1, 1};
}

CLight::CLight(CWorldBase *world) : CObject3D(world, OBJECT_LIGHT)
{
    record_.type = LightType::Directional;
    record_.position = {0, 0, 10};
    record_.direction = {0, 1, 0};
    record_.range = 40.0f;
    record_.diffuse = {0, 0, 0, 0};
    record_.specular = {0.1f, 0.1f, 0.1f, 1};
    record_.ambient = {0.5f, 0.5f, 0.5f, 1};
}

void CLight::SetPosition(float x, float y, float z)
{
    CObject3D::SetPosition(x, y, z);
    record_.position = {x, y, z};
}

void CLight::AnimateAt(float time)
{
    CObject3D::AnimateAt(time);
    // Only a light that has motions and no parent copies position_ into the record; any other
    // light keeps whatever SetPosition or Render last wrote there.
    if (GetMotionsCount() > 0 && !HasParent())
        record_.position = {position_.x, position_.y, position_.z};
}

void CLight::Render()
{
    CObject3D::Render();
    if (!aimed_)
        return;
    const CMatrix world = GetWorldMatrix();
    // In the row-vector convention, row 3 of the world matrix is the translation, which is the
    // light's world position.
    record_.position = {world.m[3][0], world.m[3][1], world.m[3][2]};
    // The local +z axis turned into world space. It is normalised below, and a zero-length result
    // leaves the previous direction in place.
    const CVector3 along = world.TransformNormal({0, 0, 1});
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    if (length > 0)
        record_.direction = {along.x / length, along.y / length, along.z / length};
}

void CLight::SetLightType(int type)
{
    // For example, 1 gives Point, 2 gives Spot, and 0, 3 or any other value gives Directional.
    record_.type = type == 1 ? LightType::Point : type == 2 ? LightType::Spot : LightType::Directional;
}

std::unique_ptr<CLight> ReadLight(CWorldBase *world, const CEntity &entity)
{
    auto light = std::make_unique<CLight>(world);
    // Keys beyond the original's: without them a scripted light adds its ambient part only.
    if (entity.PropertyExists("type")) {
        CString type = entity.GetPropertyValueAsString("type");
        type.MakeUpper();
        if (type == "POINT") {
            light->SetLightType(1);
            // A point light with no attenuation at all would divide by zero.
            light->SetAttenuation(1.0f, 0.0f, 0.0f);
        } else {
            // Any type string other than POINT is passed as 3, which SetLightType maps to
            // directional.
            light->SetLightType(3);
        }
    }
    if (entity.PropertyExists("colour")) {
        const CVector3 c = entity.GetPropertyValueAsVector3("colour");
        light->SetDiffuse(c.x, c.y, c.z);
    }
    if (entity.PropertyExists("direction")) {
        const CVector3 d = entity.GetPropertyValueAsVector3("direction");
        light->SetDirection(d.x, d.y, d.z);
    }
    if (entity.PropertyExists("pos"))
        light->SetPosition(entity.GetPropertyValueAsVector3("pos"));
    if (entity.PropertyExists("range"))
        light->SetRange(entity.GetPropertyValueAsFloat("range"));
    // Motions are read after the keys, so the light already has its keyed settings when its
    // motions are attached.
    ReadObjectMotions(*light, entity);
    return light;
}
