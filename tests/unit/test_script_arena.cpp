#include "foundation/qim_script.h"
#include "foundation/qim_script_arena.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

std::unique_ptr<CEntityList> Load(const std::string &text)
{
    TempDir dir;
    const std::string path = dir.Path("arena.scn");
    WriteFile(path, text);
    return std::unique_ptr<CEntityList>(LoadScriptFile(path.c_str()));
}

} // namespace

TEST(ScriptArena, AnEntityKeptPastItsListStaysWhole)
{
    // The arena of a load lives until its last object is freed: a child kept after the list is
    // gone still reads (the sanitizers catch memory given back too early).
    std::unique_ptr<CEntityList> list = Load("s n\n{\nc kept\n{\nk = a value longer than a short string\nv = 1,2,3\n}\n}\n");
    ASSERT_EQ(list->GetCount(), 1);
    CEntity *parent = list->GetAt(0);
    parent->SetOwnsChildren(false);
    std::unique_ptr<CEntity> kept(parent->GetChildEntity(0));
    list.reset();
    EXPECT_EQ(kept->GetName(), "kept");
    EXPECT_EQ(kept->GetPropertyValueAsString("k"), "a");
    EXPECT_EQ(kept->GetPropertyValueAsVector3("v"), CVector3(1, 2, 3));
}

TEST(ScriptArena, LoadedEntitiesMixWithMadeOnesAndGrow)
{
    std::unique_ptr<CEntityList> list = Load("s n\n{\na = 1\nb = 2\n}\n");
    ASSERT_EQ(list->GetCount(), 1);
    CEntity *loaded = list->GetAt(0);
    // Properties added after the load outgrow the loaded array and move to the heap.
    for (int i = 0; i < 40; ++i)
        loaded->AddProperty(CString("p"), i);
    ASSERT_EQ(loaded->GetPropertiesCount(), 42);
    EXPECT_EQ(loaded->GetPropertyValueAsInt("a"), 1);
    EXPECT_EQ(loaded->GetPropertyValue(41), "39");
    // A child made in code joins a loaded parent and is deleted with it.
    auto *made = new CEntity("made", "child");
    made->AddProperty("x", CString("y"));
    loaded->AddEntity(made);
    EXPECT_EQ(loaded->GetEntityByName("made")->GetPropertyValueAsString("x"), "y");
    // And the list may go on another thread.
    std::thread([&] { list.reset(); }).join();
}

TEST(ScriptArena, LoadsOnTwoThreadsKeepTheirOwnEntities)
{
    std::unique_ptr<CEntityList> first, second;
    std::thread one([&] { first = Load("a one\n{\nk = 1\n}\n"); });
    std::thread two([&] { second = Load("b two\n{\nk = 2\n}\n"); });
    one.join();
    two.join();
    ASSERT_EQ(first->GetCount(), 1);
    ASSERT_EQ(second->GetCount(), 1);
    EXPECT_EQ(first->GetAt(0)->GetPropertyValueAsInt("k"), 1);
    EXPECT_EQ(second->GetAt(0)->GetPropertyValueAsInt("k"), 2);
    // Freed crosswise: each arena goes when its own entities do.
    std::thread([&] { first.reset(); }).join();
    second.reset();
}
