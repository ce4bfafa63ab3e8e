/*
 * Unit tests for the foundation containers: how CArray grows, removes and copies, how CArrayPtr,
 * COwnedPtr and CTreeNode delete what they hold, and how CManager, CNamed and FindNamed look up
 * names. A file-wide counter rises in each Counted constructor and falls in its destructor, so a
 * test reads it to prove exactly which objects were deleted. The tests expect it to be zero when
 * they begin, so each one that raises it brings it back to zero before it ends.
 */
#include "foundation/qim_array.h"
#include "foundation/qim_arrayptr.h"
#include "foundation/qim_manager.h"
#include "foundation/qim_named.h"
#include "foundation/qim_ownedptr.h"
#include "foundation/qim_trees.h"

#include <gtest/gtest.h>

namespace {

int g_alive = 0;

struct Counted {
    Counted() { ++g_alive; }
    virtual ~Counted() { --g_alive; }
};

// A concrete CNamed2 subclass, so that named lookups have something to hold and the constructor's
// name reaches CNamed2.
struct Item : CNamed2 {
    explicit Item(const char *name) : CNamed2(name) {}
    ~Item() override = default;
};

} // namespace

TEST(Array, GrowsFrom15InStepsOf150)
{
    CArray<int> a;
    EXPECT_EQ(a.GetCapacity(), 15);
    // Each pair is (elements added so far, expected capacity): 15 fit the initial capacity, the
    // 16th grows it by 150 to 165, and the 166th grows it again to 315.
    const std::pair<int, int> steps[] = {{15, 15}, {16, 165}, {165, 165}, {166, 315}};
    int added = 0;
    for (auto [count, capacity] : steps) {
        while (added < count)
            a.Add(added++);
        EXPECT_EQ(a.GetCapacity(), capacity) << count;
    }
    // Each element equals its index, so this checks that values survived two regrowths.
    EXPECT_EQ(a.GetAt(165), 165);
    // Shrinking the capacity to zero also drops the elements.
    a.SetCapacity(0);
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(Array, RemoveTakesTheFirstMatchAndKeepsOrder)
{
    CArray<int> a;
    for (int v : {1, 2, 3, 2})
        a.Add(v);
    EXPECT_FALSE(a.Remove(9));
    EXPECT_EQ(a.GetCount(), 4);
    // Only the 2 at index 1 goes; the 3 and the later 2 shift down in order.
    EXPECT_TRUE(a.Remove(2));
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(a.Remove(2));
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_TRUE(a.Contains(3));
}

TEST(Array, CopiesAreDeep)
{
    CArray<CString> a;
    a.Add("one");
    CArray<CString> b(a);
    // The copy must own its own strings, so changing b's element leaves a's alone.
    b.GetAt(0).Append("!");
    EXPECT_EQ(a.GetAt(0), "one");
    EXPECT_EQ(b.GetAt(0), "one!");
}

#if defined(QIM_DEBUG_ASSERTS)
TEST(ArrayDeathTest, IndexOutOfRangeAsserts)
{
    CArray<int> a;
    a.Add(1);
    EXPECT_DEATH(a.GetAt(1), "index >= 0 && index < GetCount");
}
#endif

TEST(ArrayPtr, DeleteAllSkipsNullsAndKeepsCapacity)
{
    CArrayPtr<Counted> a;
    a.Add(new Counted);
    // The null entry counts as an element but DeleteAll must skip it. The 17 entries pass 15, so
    // capacity grows to 165, and DeleteAll keeps that capacity.
    a.Add(nullptr);
    for (int i = 0; i < 15; ++i)
        a.Add(new Counted);
    EXPECT_EQ(g_alive, 16);
    a.DeleteAll();
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 165);
}

TEST(OwnedPtr, DeletesOnlyWhatItOwns)
{
    Counted shared;
    {
        COwnedPtr<Counted> holder;
        holder.Set(new Counted);
        EXPECT_EQ(g_alive, 2);
        // The false argument marks the new pointer as not owned, so only the earlier owned Counted
        // is deleted.
        holder.Set(&shared, false); // deletes the owned one, keeps the shared one
        EXPECT_EQ(g_alive, 1);
        EXPECT_FALSE(holder.Owns());
    }
    // Leaving the holder's scope does not delete the shared object it pointed to.
    EXPECT_EQ(g_alive, 1);
}

TEST(TreeNode, DeletesPayloadsAndChildrenWithTheRoot)
{
    {
        CTreeNode<Counted> root;
        // AddChild returns the new node, so a grandchild can hang under it: three payloads in all.
        CTreeNode<Counted> *child = root.AddChild(new Counted);
        child->AddChild(new Counted);
        root.AddChild(new Counted);
        EXPECT_EQ(root.GetChildrenCount(), 2);
        EXPECT_TRUE(child->HasChildren());
        EXPECT_NE(root.GetChild(1)->GetData(), nullptr);
        EXPECT_EQ(g_alive, 3);
    }
    // Destroying the root deletes every payload, the grandchild's included.
    EXPECT_EQ(g_alive, 0);
}

TEST(Manager, FindsByNameIgnoringCaseAndRefusesDuplicates)
{
    Item intro("intro"), other("Other"), twin("INTRO");
    CManager<Item> m;
    m.Add(&intro);
    m.Add(&intro);
    m.Add(&other);
    // The second add of the same pointer is refused, but twin is kept although its name differs
    // from intro's only in case, so the count is 3.
    m.Add(&twin);
    EXPECT_EQ(m.GetCount(), 3);
    EXPECT_EQ(m.FindByName("intro"), &intro);
    EXPECT_EQ(m.FindByName("OTHER"), &other);
    EXPECT_EQ(m.FindByName("none"), nullptr);
    m.Remove(&intro);
    // With intro gone, the case-insensitive search reaches twin.
    EXPECT_EQ(m.FindByName("Intro"), &twin);
}

TEST(Named, NamesAreUpperCaseAndFoundFirstRegisteredFirst)
{
    Item a("Intro"), b("intro"), c("menu");
    EXPECT_EQ(a.GetName(), "INTRO");
    std::vector<Item *> items{&a, &b, &c};
    // a and b fold to the same name, and the first one in the range wins.
    EXPECT_EQ(FindNamed(items, "iNtRo"), &a);
    EXPECT_EQ(FindNamed(items, "MENU"), &c);
    EXPECT_EQ(FindNamed(items, "exit"), nullptr);

    struct Plain : CNamed {
        ~Plain() override = default;
    } plain;
    // A CNamed given no name reports this default.
    EXPECT_EQ(plain.GetName(), "_NONAME_");
    plain.SetName("scene one");
    EXPECT_EQ(plain.GetName(), "SCENE ONE");
}

TEST(Named, KeysFoldWindows1250LettersAsStoredNamesDo)
{
    // Nulls in the range are passed over.
    Item city("\xB3\xF3" "d\x9F"); // stored as "\xA3\xD3" "D\x8F"
    const std::vector<Item *> cities{nullptr, &city};
    EXPECT_EQ(FindNamed(cities, CString("\xB3\xF3" "d\x9F")), &city);
    EXPECT_EQ(FindNamed(cities, CString("\xA3\xD3" "D\x8F")), &city);
    EXPECT_EQ(FindNamed(cities, CString("lodz")), nullptr);
}
