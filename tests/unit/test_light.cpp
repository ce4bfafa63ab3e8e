/*
 * Tests CLight, the scene object that owns a light record. It checks the two constructors'
 * defaults, the setters that write into the record, and how the record's position follows the
 * object as it is moved, parented and animated. Further tests read lights and cameras from script
 * text through LoadScriptFile, ReadLight and ReadCamera. They check which keys fill which fields
 * and which defaults remain when keys are absent.
 */
#include "foundation/qim_script.h"
#include "test_support.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qim::platform;

namespace {

// Checks the record's position, which can differ from the object's own position.
void ExpectRecordAt(const CLight &light, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(light.GetLightRecord()->position.x, x);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->position.y, y);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->position.z, z);
}

} // namespace

TEST(Light, TheTwoConstructors)
{
    CFrameWorld world;
    // Built with a type: unit range and z direction, white diffuse with zero alpha, and a
    // full-alpha specular.
    CLight spot(&world, LightType::Spot);
    const Light &a = *spot.GetLightRecord();
    EXPECT_EQ(spot.GetType(), OBJECT_LIGHT);
    EXPECT_EQ(a.type, LightType::Spot);
    EXPECT_FLOAT_EQ(a.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(a.range, 1.0f);
    EXPECT_FLOAT_EQ(a.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(a.diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(a.specular.a, 1.0f);
    EXPECT_FLOAT_EQ(a.ambient.g, 1.0f);
    ExpectRecordAt(spot, 0, 0, 0);

    // Built without a type, the light takes the scripts' defaults: directional, dark diffuse, grey
    // ambient, and a record placed 10 along z while the object stays at the origin.
    CLight scripted(&world);
    const Light &b = *scripted.GetLightRecord();
    EXPECT_EQ(b.type, LightType::Directional);
    ExpectRecordAt(scripted, 0, 0, 10);
    EXPECT_EQ(scripted.GetPosition(), CVector3()); // the object stays at the origin
    EXPECT_FLOAT_EQ(b.direction.y, 1.0f);
    EXPECT_FLOAT_EQ(b.range, 40.0f);
    EXPECT_FLOAT_EQ(b.diffuse.r, 0.0f);
    EXPECT_FLOAT_EQ(b.specular.r, 0.1f);
    EXPECT_FLOAT_EQ(b.ambient.b, 0.5f);
    EXPECT_FLOAT_EQ(b.ambient.a, 1.0f);
}

TEST(Light, SettersOfTheRecord)
{
    CFrameWorld world;
    CLight light(&world);
    struct Case {
        int type;
        LightType expected;
    } cases[] = {{1, LightType::Point}, {2, LightType::Spot}, {3, LightType::Directional}, {7, LightType::Directional}, {0, LightType::Directional}};
    for (const Case &c : cases) {
        light.SetLightType(c.type);
        EXPECT_EQ(light.GetLightRecord()->type, c.expected) << c.type;
    }
    // SetDiffuse leaves alpha at 0 while SetSpecular sets it to 1; the asserts pin each setter's
    // alpha.
    light.SetDiffuse(1, 0, 0);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->diffuse.a, 0.0f);
    light.SetSpecular(0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->specular.a, 1.0f);
    light.SetAmbient(0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->ambient.b, 0.4f);
    light.SetRange(12);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->range, 12.0f);
    light.SetDirection(0, -1, 0);
    EXPECT_FLOAT_EQ(light.GetLightRecord()->direction.y, -1.0f);
}

TEST(Light, RecordFollowsThePosition)
{
    CFrameWorld world(0.25f);
    CLight light(&world);
    light.SetPosition(CVector3(1, 2, 3));
    EXPECT_EQ(light.GetPosition(), CVector3(1, 2, 3));
    ExpectRecordAt(light, 1, 2, 3);
    // Axis 0 is x: adding 1 moves the record from (1, 2, 3) to (2, 2, 3).
    light.AddPositionAxis(0, 1);
    ExpectRecordAt(light, 2, 2, 3);

    // Posed by its motion, as a child and as a root: the light shines from where it is.
    CNullObject parent(&world);
    parent.SetPosition(10, 0, 0);
    parent.AddChild(&light);
    light.AddMotion(PoseMotion(1.0f, {1, 0, 0, 0, 0, 0}));
    // The pose puts the light 1 along x under a parent at x 10, so the record, in world terms,
    // reads (11, 0, 0).
    light.AnimateAt(0.5f);
    ExpectRecordAt(light, 11, 0, 0);
    parent.RemoveChild(&light);
    ASSERT_TRUE(light.PlayMotion(0));
    // Once unparented, playing the same motion moves the object itself to (1, 0, 0), and the
    // record follows.
    light.Update();
    EXPECT_EQ(light.GetPosition(), CVector3(1, 0, 0));
    ExpectRecordAt(light, 1, 0, 0);
}

TEST(Light, ReadersTakeTheirMotions)
{
    TempDir dir;
    // One light with one motion and one camera with two; each motion has no envelopes.
    WriteFile(dir.Path("l.txt"), "light sun\n{\n motion a\n {\n EnvelopesNo = 0\n }\n}\n"
                                 "camera eye\n{\n motion a\n {\n EnvelopesNo = 0\n }\n motion b\n {\n EnvelopesNo = 0\n }\n}\n");
    std::unique_ptr<CEntityList> list(LoadScriptFile(dir.Path("l.txt").c_str()));
    CFrameWorld world;
    auto light = ReadLight(&world, *list->GetAt(0));
    EXPECT_EQ(light->GetMotionsCount(), 1);
    // A read light keeps the same default record position as the script constructor.
    ExpectRecordAt(*light, 0, 0, 10); // the scripts' light
    auto camera = ReadCamera(&world, *list->GetAt(1));
    EXPECT_EQ(camera->GetMotionsCount(), 2);
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 0.7853982f);
}

TEST(Light, ScriptKeysMakeALamp)
{
    TempDir dir;
    // Type names match regardless of case, since both point and Directional read. colour fills the
    // diffuse part, and pos places both the record and the object.
    WriteFile(dir.Path("l.txt"), "light lamp\n{\n type = point\n colour = 1,0.5,0.25\n pos = 1,2,3\n range = 30\n}\n"
                                 "light sun\n{\n type = Directional\n colour = 0.8,0.8,0.7\n direction = 0,-1,1\n}\n"
                                 "light plain\n{\n}\n");
    std::unique_ptr<CEntityList> list(LoadScriptFile(dir.Path("l.txt").c_str()));
    CFrameWorld world;

    auto lamp = ReadLight(&world, *list->GetAt(0));
    const Light *record = lamp->GetLightRecord();
    EXPECT_EQ(record->type, LightType::Point);
    EXPECT_FLOAT_EQ(record->diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(record->diffuse.b, 0.25f);
    EXPECT_FLOAT_EQ(record->range, 30.0f);
    // Some attenuation, so the device never divides by zero.
    EXPECT_GT(record->attenuation0 + record->attenuation1 + record->attenuation2, 0.0f);
    ExpectRecordAt(*lamp, 1, 2, 3);
    EXPECT_EQ(lamp->GetPosition(), CVector3(1, 2, 3));

    auto sun = ReadLight(&world, *list->GetAt(1));
    EXPECT_EQ(sun->GetLightRecord()->type, LightType::Directional);
    EXPECT_FLOAT_EQ(sun->GetLightRecord()->direction.y, -1.0f);
    EXPECT_FLOAT_EQ(sun->GetLightRecord()->direction.z, 1.0f);
    EXPECT_FLOAT_EQ(sun->GetLightRecord()->diffuse.r, 0.8f);

    // Without the keys: the scripts' dark light with its ambient part.
    auto plain = ReadLight(&world, *list->GetAt(2));
    // A light block with no keys keeps the script constructor's defaults.
    EXPECT_FLOAT_EQ(plain->GetLightRecord()->diffuse.r, 0.0f);
    EXPECT_FLOAT_EQ(plain->GetLightRecord()->ambient.r, 0.5f);
    EXPECT_EQ(plain->GetLightRecord()->type, LightType::Directional);
}
