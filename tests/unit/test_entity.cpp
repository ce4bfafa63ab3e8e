/*
 * Tests for CEntity and CEntityList: properties stored as text and read back through typed
 * getters, the fixed values returned for missing names, lookups of children by category and name,
 * and the exact text that Dump writes to a CLog. Entities form trees in which a parent deletes the
 * child entities added to it. The Child helper therefore hands each new node to its parent and
 * returns a pointer that stays valid only while the parent lives.
 */
#include "foundation/qim_entity.h"
#include "foundation/qim_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

CEntity *Child(CEntity &parent, const char *category, const char *name)
{
    auto *child = new CEntity(name, category);
    parent.AddEntity(child);
    return child;
}

} // namespace

TEST(Entity, TypedAddPropertyStoresTextForms)
{
    CEntity e("b1", "button");
    // Each typed overload stores text: 2.0f becomes "2." and the vector becomes "1.,2.,3.," with a
    // trailing comma.
    e.AddProperty("f", 2.0f);
    e.AddProperty("i", -3);
    e.AddProperty("c", 'q');
    e.AddProperty("s", CString("wav"));
    e.AddProperty(new CProperty("v", CVector3(1, 2, 3)));
    ASSERT_EQ(e.GetPropertiesCount(), 5);
    // Properties keep the order they were added in, read back by index.
    const char *expected[][2] = {{"f", "2."}, {"i", "-3"}, {"c", "q"}, {"s", "wav"}, {"v", "1.,2.,3.,"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e.GetPropertyName(i), expected[i][0]);
        EXPECT_EQ(e.GetPropertyValue(i), expected[i][1]);
    }
    EXPECT_EQ(e.GetName(), "b1");
    EXPECT_EQ(e.GetCategory(), "button");
    // A default-constructed entity has an empty name.
    EXPECT_EQ(CEntity().GetName(), "");
}

TEST(Entity, TypedQueriesOfPresentProperties)
{
    CEntity e("n", "c");
    e.AddProperty("int", CString("42x"));
    e.AddProperty("float", CString("0.5"));
    e.AddProperty("char", CString("Zed"));
    e.AddProperty("empty", CString(""));
    e.AddProperty("upper", CString("TRUE"));
    e.AddProperty("lower", CString("true"));
    e.AddProperty("vec", CString("1,2,3"));
    e.AddProperty("pt", CString("640,480"));
    e.AddProperty("col", CString("255,0,51"));

    EXPECT_EQ(e.GetPropertyValueAsString("int"), "42x");
    // Only the leading digits of "42x" count, giving 42.
    EXPECT_EQ(e.GetPropertyValueAsInt("int"), 42);
    EXPECT_FLOAT_EQ(e.GetPropertyValueAsFloat("float"), 0.5f);
    EXPECT_DOUBLE_EQ(e.GetPropertyValueAsDouble("float"), 0.5);
    // Only the first character is returned; an empty value gives '\0'.
    EXPECT_EQ(e.GetPropertyValueAsChar("char"), 'Z');
    EXPECT_EQ(e.GetPropertyValueAsChar("empty"), '\0');
    // Only the exact text "TRUE" counts as true here.
    EXPECT_TRUE(e.GetPropertyValueAsBool("upper"));
    // Case-sensitive here, unlike CProperty::GetValueAsBool.
    EXPECT_FALSE(e.GetPropertyValueAsBool("lower"));
    EXPECT_TRUE(e.GetProperty("lower", 0)->GetValueAsBool());
    EXPECT_EQ(e.GetPropertyValueAsVector3("vec"), CVector3(1, 2, 3));
    // Asked for two components, the three-number text gives its first two.
    EXPECT_EQ(e.GetPropertyValueAsVector2("vec"), CVector2(1, 2));
    EXPECT_EQ(e.GetPropertyValueAsPoint("pt"), CPoint(640, 480));
    // Each channel is divided by 255: 255, 0 and 51 become 1, 0 and 0.2, and alpha is 1.
    EXPECT_EQ(e.GetPropertyValueAsColor("col"), CColor(1, 0, 0.2f, 1));
}

TEST(Entity, MissingPropertiesGiveSentinels)
{
    CEntity e("n", "c");
    e.AddProperty("Present", CString("1"));
    // Names are case-sensitive: "present" is missing.
    const char *missing = "present";
    EXPECT_FALSE(e.PropertyExists(missing));
    EXPECT_TRUE(e.PropertyExists("Present"));
    EXPECT_EQ(e.GetProperty(missing, 0), nullptr);
    // A missing name gives these fixed values rather than an error. PropertyExists is the way to
    // tell a stored value equal to one of them from a missing property.
    EXPECT_EQ(e.GetPropertyValueAsString(missing), "Error!!! - CEntity::GetPropertyValueAsString( const char *propertyName )");
    EXPECT_EQ(e.GetPropertyValueAsInt(missing), -99999);
    EXPECT_EQ(e.GetPropertyValueAsFloat(missing), static_cast<float>(-99999.9));
    EXPECT_EQ(e.GetPropertyValueAsDouble(missing), -99999.9);
    // Compared as an unsigned byte, because the signedness of char varies.
    EXPECT_EQ(static_cast<unsigned char>(e.GetPropertyValueAsChar(missing)), 0x80);
    EXPECT_FALSE(e.GetPropertyValueAsBool(missing));
    EXPECT_TRUE(e.GetPropertyValueAsIntList(missing).empty());
    EXPECT_EQ(e.GetPropertyValueAsVector3(missing), CVector3(-10000, -10000, -10000));
    EXPECT_EQ(e.GetPropertyValueAsVector2(missing), CVector2(-10000, -10000));
    EXPECT_EQ(e.GetPropertyValueAsPoint(missing), CPoint(-9999, -9999));
    // A missing colour gives opaque white.
    EXPECT_EQ(e.GetPropertyValueAsColor(missing), CColor(1, 1, 1, 1));
}

TEST(Entity, RepeatedNamesFirstMatchWins)
{
    CEntity e("n", "c");
    e.AddProperty("param", CString("a"));
    e.AddProperty("other", CString("x"));
    e.AddProperty("param", CString("b"));
    // The getter returns the first match. GetProperty's second argument picks the nth occurrence,
    // and an index out of range in either direction gives null.
    EXPECT_EQ(e.GetPropertyValueAsString("param"), "a");
    EXPECT_EQ(e.GetProperty("param", 0)->GetValue(), "a");
    EXPECT_EQ(e.GetProperty("param", 1)->GetValue(), "b");
    EXPECT_EQ(e.GetProperty("param", 2), nullptr);
    EXPECT_EQ(e.GetProperty("param", -1), nullptr);
}

TEST(Entity, IntListReadsTheWholeValue)
{
    CEntity e("n", "c");
    // Spaces and tabs around the commas are accepted, as is a negative number.
    e.AddProperty("short", CString("1, 2,\t-3"));
    // Longer than the 31 characters a fixed buffer would hold: every number still counts.
    e.AddProperty("long", CString("10,20,30,40,50,60,70,80,90,100,110,120,130"));
    e.AddProperty("odd", CString("4x,,y"));
    EXPECT_EQ(e.GetPropertyValueAsIntList("short"), (std::vector<int>{1, 2, -3}));
    EXPECT_EQ(e.GetPropertyValueAsIntList("long"), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130}));
    // The malformed list gives exactly {4, 0}, which pins the handling of stray letters and an
    // empty field.
    EXPECT_EQ(e.GetPropertyValueAsIntList("odd"), (std::vector<int>{4, 0}));
}

TEST(Entity, ChildQueries)
{
    CEntity scene("intro", "scene");
    Child(scene, "sprite", "s1");
    CEntity *b1 = Child(scene, "button", "b1");
    CEntity *s2 = Child(scene, "sprite", "s2");
    // A button shares the sprite's name s2, so a lookup by category and name must use both to find
    // the right one.
    CEntity *b2 = Child(scene, "button", "s2");

    EXPECT_EQ(scene.GetChildrenCount(), 4);
    EXPECT_EQ(scene.GetChildEntity(1), b1);
    // Category matching is case-sensitive.
    EXPECT_EQ(scene.GetEntitiesCount("sprite"), 2);
    EXPECT_EQ(scene.GetEntitiesCount("Sprite"), 0);
    EXPECT_EQ(scene.GetEntity("sprite", 1), s2);
    EXPECT_EQ(scene.GetEntity("sprite", 2), nullptr);
    EXPECT_EQ(scene.GetEntity("button", CString("s2")), b2);
    EXPECT_EQ(scene.GetEntity("music", CString("s2")), nullptr);
    // A lookup by name alone takes the first match in child order: the sprite, not the button.
    EXPECT_EQ(scene.GetEntityByName("s2"), s2);
    EXPECT_EQ(scene.GetEntityByName("S2"), nullptr);
    EXPECT_TRUE(scene.EntityExists("button"));
    EXPECT_FALSE(scene.EntityExists("music"));
}

TEST(Entity, ChildEntitiesAreTheirOwnTreeNodes)
{
    auto scene = std::make_unique<CEntity>("intro", "scene");
    CEntity *group = Child(*scene, "group", "g");
    CEntity *leaf = Child(*group, "sprite", "s");
    // No node wraps a child entity; the parent deletes it (ASan sees a leak or a second delete).
    EXPECT_EQ(scene->GetChild(0), static_cast<CTreeNode<CEntity> *>(group));
    EXPECT_EQ(group->GetChildEntity(0), leaf);
    // The root entity carries no payload of its own.
    EXPECT_EQ(scene->GetData(), nullptr);
    // Deleting the root deletes the group and, through it, the leaf; ASan would report a leak or a
    // second delete.
    scene.reset();
}

TEST(EntityList, QueriesMirrorTheEntity)
{
    CEntityList list;
    EXPECT_EQ(list.GetCount(), 0);
    auto *app = new CEntity("demo", "application");
    auto *s1 = new CEntity("intro", "scene");
    auto *s2 = new CEntity("menu", "scene");
    list.Add(app);
    list.Add(s1);
    list.Add(s2);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(2), s2);
    EXPECT_EQ(list.GetEntitiesCount("scene"), 2);
    EXPECT_EQ(list.GetEntity("scene", 0), s1);
    // An index past the matches gives null.
    EXPECT_EQ(list.GetEntity("scene", 5), nullptr);
    EXPECT_EQ(list.GetEntity("scene", CString("menu")), s2);
    EXPECT_EQ(list.GetEntity("application", CString("menu")), nullptr);
    EXPECT_EQ(list.GetEntityByName("demo"), app);
    EXPECT_EQ(list.GetEntityByName("nothing"), nullptr);
    EXPECT_TRUE(list.EntityExists("application"));
    EXPECT_FALSE(list.EntityExists("episode"));
}

TEST(EntityDump, ExactLayout)
{
    TempDir dir;
    const std::string path = dir.Path("dump.log");
    CEntityList list;
    auto *scene = new CEntity("intro", "scene");
    scene->AddProperty("type", CString("wav"));
    CEntity *music = Child(*scene, "music", "m1");
    music->AddProperty("filename", CString("theme.wav"));
    Child(*music, "inner", "i1");
    Child(*scene, "sprite", "s1");
    list.Add(scene);
    list.Add(new CEntity("empty", "bare"));
    {
        // Scoped so that the log is destroyed before the file is read back.
        CLog log(path.c_str());
        list.Dump(&log);
    }
    const std::string sep = "-----------------------------\n";
    // Child blocks are framed by separator lines and numbered, and a nested child uses the same
    // indent as its parent. The Properties and Entities lines appear only when there are any, so
    // the bare entity prints just its name and category.
    EXPECT_EQ(ReadFile(path), "Entities no = 2\n"
                              "\t\tName = intro\n"
                              "\t\tCategory = scene\n"
                              "\t\tProperties no = 1\n"
                              "\t\t\ttype = wav\n"
                              "\tEntities no = 2\n"
                              "\t" + sep +
                                  "\tChild entity number 0\n"
                                  "\t" + sep +
                                  "\t\tName = m1\n"
                                  "\t\tCategory = music\n"
                                  "\t\tProperties no = 1\n"
                                  "\t\t\tfilename = theme.wav\n"
                                  "\tEntities no = 1\n"
                                  "\t" + sep +
                                  "\tChild entity number 0\n"
                                  "\t" + sep +
                                  "\t\tName = i1\n"
                                  "\t\tCategory = inner\n"
                                  "\t" + sep +
                                  "\tChild entity number 1\n"
                                  "\t" + sep +
                                  "\t\tName = s1\n"
                                  "\t\tCategory = sprite\n"
                                  "\t\tName = empty\n"
                                  "\t\tCategory = bare\n");
}

TEST(EntityDump, EmptyListWritesNothing)
{
    TempDir dir;
    const std::string path = dir.Path("empty.log");
    CEntityList list;
    CLog log(path.c_str());
    list.Dump(&log);
    // The log is still alive, yet no file exists: dumping an empty list creates no file.
    EXPECT_FALSE(std::ifstream(path).good());
}
