/*
 * Checks that a slideshow built from an entity steps through its image list when one of its two
 * named buttons is pressed, showing each image as the world's background. The fixture writes three
 * 4x4 single-colour bitmaps and makes two named buttons in a scratch world. Make wraps property
 * pairs and an images child into an entity. Shown reads back the background's first pixel to tell
 * which image is displayed. The cases cover wrap-around in both directions, empty or absent lists,
 * one button named for both directions, and when preloading happens.
 */
#include "foundation/qim_entity.h"
#include "frame/qim_surface_image.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_slideshow.h"
#include "platform/files/qim_fs.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qim::platform;

namespace {

class SlideshowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(world.Dir().Path("images"));
        // Shown masks off the top byte, so these read back as kA, kB and kC.
        const uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        const char *names[] = {"a.bmp", "b.bmp", "c.bmp"};
        for (int i = 0; i < 3; ++i)
            WriteBmp(world.Dir().Path(std::string("images/") + names[i]), CImage(4, 4, colors[i]));
        // Called after the files are written, so no earlier cached path lookup stands in the way
        // of finding them.
        ClearPathCache();
        next = new CButton(world.World());
        next->SetName("next");
        prev = new CButton(world.World());
        prev->SetName("prev");
    }
    // "slideshow" with the given images and properties.
    std::unique_ptr<CSlideshow> Make(std::vector<const char *> images, std::vector<std::pair<const char *, const char *>> props)
    {
        CEntity entity("show", "slideshow");
        for (const auto &[key, value] : props)
            entity.AddProperty(key, CString(value));
        auto *list = new CEntity("pictures", "images");
        // Every image goes under the same key; the tests expect the slideshow to step through them
        // in the order added.
        for (const char *image : images)
            list->AddProperty("any", CString(image));
        entity.AddEntity(list);
        return std::make_unique<CSlideshow>(world.World(), entity);
    }
    // The colour of the background's first pixel; 0 without a background.
    uint32_t Shown()
    {
        CSurfaceImage *image = world.World()->GetBackgroundImage();
        if (!image || !image->GetSurface())
            return 0;
        LockedRect locked;
        if (!Succeeded(image->GetSurface()->LockRect(locked, nullptr, 0)))
            return 0;
        // One pixel is enough because each bitmap is a single colour.
        const uint32_t pixel = *static_cast<const uint32_t *>(locked.bits) & 0xFFFFFF;
        image->GetSurface()->UnlockRect();
        return pixel;
    }

    ScratchWorld world;
    CButton *next = nullptr;
    CButton *prev = nullptr;
};

constexpr uint32_t kA = 0xFF0000, kB = 0x00FF00, kC = 0x0000FF;

} // namespace

TEST_F(SlideshowTest, NextAndPreviousWrapAround)
{
    // Button names match whatever their case: NEXT and Prev still find the buttons named next and
    // prev.
    auto show = Make({"a.bmp", "b.bmp", "c.bmp"}, {{"but_next", "NEXT"}, {"but_prev", "Prev"}});
    EXPECT_EQ(show->GetNextButton(), next);
    EXPECT_EQ(show->GetPrevButton(), prev);
    EXPECT_EQ(Shown(), 0u) << "nothing shown when built";
    std::vector<uint32_t> seen;
    for (int i = 0; i < 3; ++i) {
        show->OnButton(next);
        seen.push_back(Shown());
    }
    // The show starts on index 0 without displaying it, so three presses show images 1 and 2, then
    // wrap to 0.
    EXPECT_EQ(seen, (std::vector<uint32_t>{kB, kC, kA}));
    EXPECT_TRUE(world.World()->OwnsBackground());

    auto fresh = Make({"a.bmp", "b.bmp", "c.bmp"}, {{"but_next", "next"}, {"but_prev", "prev"}});
    // Previous from index 0 wraps to the last index, 2.
    fresh->OnButton(prev);
    EXPECT_EQ(fresh->GetCurrent(), 2);
    EXPECT_EQ(Shown(), kC);
    fresh->OnButton(prev);
    EXPECT_EQ(Shown(), kB);
    CButton other(world.World());
    // A button that is neither next nor prev, and a null pointer, both leave the index at 1.
    fresh->OnButton(&other);
    fresh->OnButton(nullptr);
    EXPECT_EQ(fresh->GetCurrent(), 1);
}

TEST_F(SlideshowTest, WithoutImagesTheButtonsDoNothing)
{
    auto show = Make({}, {{"but_next", "next"}, {"but_prev", "prev"}});
    show->OnButton(next);
    show->OnButton(prev);
    EXPECT_EQ(show->GetCurrent(), 0);
    EXPECT_EQ(world.World()->GetBackgroundImage(), nullptr);

    // An entity with no images child at all still shows nothing when next is pressed.
    CEntity bare("show", "slideshow");
    bare.AddProperty("but_next", CString("next"));
    CSlideshow noList(world.World(), bare);
    noList.OnButton(next);
    EXPECT_EQ(world.World()->GetBackgroundImage(), nullptr);
}

TEST_F(SlideshowTest, OneButtonAsBothStepsForward)
{
    // Both properties name next, and a press steps forward from 0 to 1; the unrelated but_other
    // property has no effect.
    auto show = Make({"a.bmp", "b.bmp", "c.bmp"}, {{"but_next", "next"}, {"but_prev", "next"}, {"but_other", "x"}});
    show->OnButton(next);
    EXPECT_EQ(show->GetCurrent(), 1);
    EXPECT_EQ(Shown(), kB);
}

TEST_F(SlideshowTest, PreloadOnlyForTheExactWordTrue)
{
    // Only the exact word TRUE preloads both images; lowercase true preloads none.
    EXPECT_EQ(Make({"a.bmp", "b.bmp"}, {{"preload", "TRUE"}})->GetPreloadedCount(), 2);
    EXPECT_EQ(Make({"a.bmp", "b.bmp"}, {{"preload", "true"}})->GetPreloadedCount(), 0);
    auto show = Make({"a.bmp", "b.bmp"}, {{"preload", "TRUE"}, {"but_next", "next"}});
    EXPECT_TRUE(show->IsPreload());
    show->OnButton(next);
    EXPECT_EQ(Shown(), kB) << "stepping loads the image by name all the same";
    EXPECT_EQ(show->GetImage(0), "a.bmp");
}
