/*
 * Tests buttons built from scene entities: each button ties a scene sprite, up to three sounds and
 * up to three scene methods to its STD, GLOW and CLICK states. The world passes mouse moves,
 * presses and releases to the buttons manager, which also steps a keyboard focus. The fixture
 * starts a scene "menu" whose methods each request one of s_std, s_glow or s_click, so the pending
 * scene shows which method ran last. The scene's notes list the sounds started and the button
 * notifications, in order. Forget clears both before the step under test.
 */
#include "foundation/qim_entity.h"
#include "frame/qim_texture.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_wavefile.h"
#include "platform/window/qim_window_sdl.h"
#include "presentation/qim_application.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

// Each method requests one of the fixture's scenes; the expectations show the pending name in
// capitals, as "S_GLOW".
const char kMenu[] = "scene menu\n{\n"
                     " method m_std\n {\n  code c\n  {\n   APP.GOTOSCENE(s_std)\n  }\n }\n"
                     " method m_glow\n {\n  code c\n  {\n   APP.GOTOSCENE(s_glow)\n  }\n }\n"
                     " method m_click\n {\n  code c\n  {\n   APP.GOTOSCENE(s_click)\n  }\n }\n}\n";

// Enter and Leave move the mouse with no button held, EnterPressed moves in with the left button
// held, and the rest are left-button presses and releases inside or outside.
enum class Input { Enter, Leave, Press, ReleaseInside, ReleaseOutside, EnterPressed };

class ButtonTest : public ::testing::Test {
protected:
    // The script must be imported before Start so the scene's methods exist for buttons to find;
    // the WAV file is written under sounds/ so each sound's "beep.wav" can be loaded.
    void SetUp() override
    {
        world.WriteScript("menu.scn", kMenu);
        scene.SetImport("menu.scn");
        scene.Start();
        SetCurrentScene("menu");
        const std::string tone = Bytes16(Tone(440, 22050, 500));
        world.Write("sounds/beep.wav", MakeWaveFileBytes(MakePcmFormat(1, 22050, 16), tone.data(), tone.size()));
        MakeSounds();
    }
    // The sounds of the scene file; buttons take them, and they go with their buttons.
    void MakeSounds()
    {
        // ASSERT_NE in a void helper ends only MakeSounds, not the test.
        for (const char *name : {"snd_a", "snd_b", "snd_c", "snd_d"}) {
            CEntity entity(name, "sound");
            entity.AddProperty("filename", CString("beep.wav"));
            ASSERT_NE(CreateSoundFromEntity(world.World(), entity), nullptr);
        }
    }
    // A sprite of the scene at (x, y), 100 x 50, with the events `events` (one frame each).
    CSprite *SceneSprite(const char *name, float x, float y, std::vector<const char *> events = {"STD", "GLOW", "CLICK"})
    {
        // Every event shares the one 100 × 50 frame; the scene's sprite list takes the sprite, and
        // DeleteAll frees it.
        auto *sprite = new CSprite(world.World());
        auto *frame = new CSpriteFrame;
        frame->AddLayer(new CTexture(world.World(), 100, 50), 0, 0);
        sprite->AddFrame(frame);
        for (const char *event : events) {
            auto *e = new CSpriteEvent(CString(event), world.World());
            e->AddFrame(frame);
            sprite->AddEvent(e);
        }
        sprite->SetPosition(CVector2(x, y));
        sprite->SetName(name);
        scene.GetSprites().Add(sprite);
        return sprite;
    }
    CButton *Button(const char *name, std::vector<std::pair<const char *, const char *>> properties)
    {
        CEntity entity(name, "button");
        for (const auto &[key, value] : properties)
            entity.AddProperty(key, CString(value));
        // The button finds its sprite, methods and sounds by the names given; the tests show the
        // lookup ignores case.
        return CreateButton(world.World(), &scene.GetSprites(), &scene.GetMethods(), entity);
    }
    CButton *FullButton(const char *name, const char *sprite)
    {
        // Sound and method both follow the state (snd_a and m_std for STD, snd_b for GLOW, snd_c
        // for CLICK), so the notes and the pending scene tell which state was entered.
        return Button(name, {{"sprite", sprite}, {"snd_std", "snd_a"}, {"snd_glow", "snd_b"}, {"snd_click", "snd_c"},
                             {"mth_std", "m_std"}, {"mth_glow", "m_glow"}, {"mth_click", "m_click"}});
    }
    CButtonsManager &Buttons() { return *world.World()->GetButtonsManager(); }
    // Worked: a sprite at (10, 10) covers 10..110 by 10..60, so the default (50, 30) is inside,
    // and (500, 500) is outside every sprite these tests place.
    void Send(Input input, uint32_t inX = 50, uint32_t inY = 30, uint32_t outX = 500, uint32_t outY = 500)
    {
        switch (input) {
        case Input::Enter: world.World()->OnMouseMove(inX, inY, 0); break;
        case Input::EnterPressed: world.World()->OnMouseMove(inX, inY, mk::kLButton); break;
        case Input::Leave: world.World()->OnMouseMove(outX, outY, 0); break;
        case Input::Press: world.World()->OnLButtonDown(inX, inY, mk::kLButton); break;
        case Input::ReleaseInside: world.World()->OnLButtonUp(inX, inY, 0); break;
        case Input::ReleaseOutside: world.World()->OnLButtonUp(outX, outY, 0); break;
        }
    }
    // Resetting the notes and the pending request leaves only what the next input causes.
    void Forget()
    {
        scene.notes.clear();
        RequestScene("none");
    }
    // "-" stands for no pending scene.
    std::string Pending() const { return GetPendingScene() ? GetPendingScene()->GetName().Str() : "-"; }

    ScratchWorld world;
    CNotingScene scene{"menu"};
    CAppScene sStd{"s_std"}, sGlow{"s_glow"}, sClick{"s_click"};
};

// "-" when the sprite has no current event or it is not active, as for a sprite lacking the
// state's event.
std::string EventOf(const CButton *button)
{
    const CSpriteEvent *event = button->GetSprite()->GetCurrentEvent();
    return event && event->IsActive() ? event->GetName().Str() : "-";
}

} // namespace

// Every row of the state machine: the state reached, the sprite's event, what the scene heard
// (sounds and button notifications, in order) and the method that ran last.
TEST_F(ButtonTest, StateMachine)
{
    // Each row builds a new sprite and button, replays its setup inputs, forgets their effects and
    // sends one input. For "CLICK release inside", SND_C plays, the click is noted while the
    // pending scene is S_CLICK, and the button glows again; a press or release on a button the
    // mouse never entered changes nothing.
    struct Row {
        const char *name;
        std::vector<Input> setup;
        Input input;
        uint8_t state;
        const char *event;
        std::vector<std::string> notes;
        const char *method;
    } rows[] = {
        {"STD enter", {}, Input::Enter, CButton::kGlow, "GLOW", {"started SND_B"}, "S_GLOW"},
        {"GLOW leave", {Input::Enter}, Input::Leave, CButton::kStd, "STD", {"started SND_A"}, "S_STD"},
        {"GLOW press", {Input::Enter}, Input::Press, CButton::kClick, "CLICK", {"down OK"}, "-"},
        {"CLICK release inside", {Input::Enter, Input::Press}, Input::ReleaseInside, CButton::kGlow, "GLOW",
         {"started SND_C", "click OK pending=S_CLICK"}, "S_CLICK"},
        {"CLICK release outside", {Input::Enter, Input::Press}, Input::ReleaseOutside, CButton::kStd, "STD",
         {"started SND_A"}, "S_STD"},
        {"CLICK leave", {Input::Enter, Input::Press}, Input::Leave, CButton::kStd, "STD", {"started SND_A"}, "S_STD"},
        {"CLICK moved over", {Input::Enter, Input::Press}, Input::EnterPressed, CButton::kClick, "CLICK", {}, "-"},
        {"STD press without a move", {}, Input::Press, CButton::kStd, "-", {}, "-"},
        {"STD entered pressed", {}, Input::EnterPressed, CButton::kStd, "-", {}, "-"},
        {"STD release", {}, Input::ReleaseInside, CButton::kStd, "-", {}, "-"},
        {"GLOW moved over", {Input::Enter}, Input::Enter, CButton::kGlow, "GLOW", {}, "-"},
        {"STD leave", {}, Input::Leave, CButton::kStd, "-", {}, "-"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The sprite is "btn" and the button names "BTN": only matching without regard to case
        // joins them.
        SceneSprite("btn", 10, 10);
        CButton *button = FullButton("ok", "BTN");
        for (Input input : row.setup)
            Send(input);
        Forget();
        Send(row.input);
        EXPECT_EQ(button->GetState(), row.state);
        EXPECT_EQ(EventOf(button), row.event);
        EXPECT_EQ(scene.notes, row.notes);
        EXPECT_EQ(Pending(), row.method);
        // Buttons go first and take their sounds with them; then sprites and any leftover sounds
        // are deleted and the four sounds remade, so every row starts afresh.
        Buttons().Clear();
        scene.GetSprites().DeleteAll();
        DeleteUnownedSounds();
        MakeSounds();
    }
}

TEST_F(ButtonTest, RectangleEdgesCountAsInside)
{
    SceneSprite("btn", 10, 10);
    CButton *button = FullButton("ok", "btn");
    // Worked: x 10 plus width 100 gives right 110. The points that follow show that both edges,
    // 110 and 10, count as inside, while 111, 61 and 9 fall outside.
    EXPECT_EQ(button->GetRect().right, 110);
    for (auto [x, y, inside] : {std::tuple{110u, 60u, true}, {10u, 10u, true}, {111u, 30u, false}, {50u, 61u, false},
                                {9u, 30u, false}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // Leaving first makes each point a fresh entry from STD.
        Send(Input::Leave);
        Send(Input::Enter, x, y);
        EXPECT_EQ(button->IsGlow(), inside);
    }
}

// The second sprite covers 50..150 by 25..75, so (60, 30) lies in both; at each input one button
// finishes, sound and notification, before the next, in the order the buttons were made.
TEST_F(ButtonTest, OverlappingButtonsBothReactInCreationOrder)
{
    SceneSprite("first", 0, 0);
    SceneSprite("second", 50, 25);
    Button("one", {{"sprite", "first"}, {"snd_glow", "snd_a"}, {"snd_click", "snd_c"}});
    Button("two", {{"sprite", "second"}, {"snd_glow", "snd_b"}, {"snd_click", "snd_d"}});
    Send(Input::Enter, 60, 30);
    Send(Input::Press, 60, 30);
    Send(Input::ReleaseInside, 60, 30);
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"started SND_A", "started SND_B", "down ONE", "down TWO",
                                                    "started SND_C", "click ONE", "started SND_D", "click TWO"}));
}

// Pressed, dragged out and back in, released: no click.
TEST_F(ButtonTest, LeavingWhilePressedLosesTheClick)
{
    // Leaving while pressed drops to STD, and entering again with the button held stays there; the
    // release then clicks nothing, and a plain move later glows as usual.
    SceneSprite("btn", 10, 10);
    CButton *button = FullButton("ok", "btn");
    Send(Input::Enter);
    Send(Input::Press);
    Send(Input::Leave);
    EXPECT_TRUE(button->IsStd());
    Send(Input::EnterPressed);
    EXPECT_TRUE(button->IsStd()) << "no glow while the button is held";
    Forget();
    Send(Input::ReleaseInside);
    EXPECT_TRUE(scene.notes.empty());
    EXPECT_EQ(Pending(), "-");
    Send(Input::Enter);
    EXPECT_TRUE(button->IsGlow());
}

TEST_F(ButtonTest, ASpriteWithoutTheEventStillChangesStateSoundAndMethod)
{
    // The sprite has only an STD event: on entering, no event shows, but the state, the GLOW sound
    // and m_glow still follow, and the button uses the scene's sprite without owning it.
    CSprite *sprite = SceneSprite("plain", 10, 10, {"STD"});
    CButton *button = FullButton("ok", "plain");
    EXPECT_EQ(button->GetSprite(), sprite);
    EXPECT_FALSE(button->OwnsSprite());
    Send(Input::Enter);
    EXPECT_TRUE(button->IsGlow());
    EXPECT_EQ(EventOf(button), "-");
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"started SND_B"}));
    EXPECT_EQ(Pending(), "S_GLOW");
}

TEST_F(ButtonTest, UnknownNamesAreIgnored)
{
    // Names that match nothing give no sound and no method, and the button makes its own sprite
    // with three events named "_NONAME_" and an empty rectangle; the name is kept in capitals and
    // found without regard to case.
    CButton *button = Button("lost", {{"sprite", "nosuch"}, {"snd_glow", "nosuch"}, {"mth_click", "nosuch"}});
    EXPECT_EQ(button->GetName(), "LOST");
    EXPECT_TRUE(button->OwnsSprite()) << "its own empty sprite";
    EXPECT_EQ(button->GetSprite()->GetEventsCount(), 3);
    EXPECT_EQ(button->GetSprite()->GetEvent(0)->GetName(), "_NONAME_");
    EXPECT_EQ(button->GetSoundGlow(), nullptr);
    EXPECT_EQ(button->GetMethodClick(), nullptr);
    EXPECT_EQ(button->GetRect().right, 0);
    EXPECT_EQ(Buttons().FindByName("Lost"), button);
}

// Sounds named by two buttons, or by two states of one, are deleted exactly once, with their last holder.
TEST_F(ButtonTest, ButtonsOwnTheirSoundsOnce)
{
    // snd_a is named three times (one's STD and GLOW, two's CLICK), so it has 3 owners. Deleting
    // one frees snd_b, its only owner, while two still holds snd_a until Clear; snd_c was never
    // named and stays.
    CSoundBase *a = FindSound("snd_a");
    CSoundBase *b = FindSound("snd_b");
    CButton *one = Button("one", {{"snd_std", "snd_a"}, {"snd_glow", "snd_a"}, {"snd_click", "snd_b"}});
    CButton *two = Button("two", {{"snd_click", "snd_a"}});
    EXPECT_EQ(one->GetSoundStd(), a);
    EXPECT_EQ(two->GetSoundClick(), a);
    EXPECT_EQ(one->GetSoundClick(), b);
    EXPECT_EQ(a->GetOwnersCount(), 3);
    delete one; // leaves the manager by itself
    EXPECT_EQ(Buttons().GetCount(), 1);
    EXPECT_EQ(FindSound("snd_b"), nullptr) << "owned by the deleted button alone";
    EXPECT_EQ(FindSound("snd_a"), a);
    Buttons().Clear();
    EXPECT_EQ(Buttons().GetCount(), 0);
    EXPECT_EQ(FindSound("snd_a"), nullptr);
    EXPECT_NE(FindSound("snd_c"), nullptr) << "a sound no button named stays in the list";
}

TEST_F(ButtonTest, MethodsDestroyedWithTheSceneAreNotRun)
{
    SceneSprite("btn", 10, 10);
    CButton *button = FullButton("ok", "btn");
    // Finish takes the scene's methods, so the button's method reads null and running it leaves
    // nothing pending.
    scene.Finish(); // the scene's methods and sprites go; a button left behind must not run them
    EXPECT_EQ(button->GetMethodGlow(), nullptr);
    button->RunMethodGlow();
    EXPECT_EQ(Pending(), "-");
}

// Buttons are drawn inside the frame, after everything else and before the scene ends.
TEST_F(ButtonTest, EndFrameDrawsTheButtonsLast)
{
    SceneSprite("btn", 10, 10);
    FullButton("ok", "btn");
    // Clearing the calls after BeginFrame keeps only what EndFrame issues; the button's sprite
    // draw must appear before EndScene.
    world.World()->BeginFrame();
    world.calls->Clear();
    world.World()->EndFrame();
    const std::vector<std::string> &calls = world.calls->Calls();
    const auto draw = std::find(calls.begin(), calls.end(), "DrawPrimitiveUP(TriangleFan, 2, 28)");
    const auto end = std::find(calls.begin(), calls.end(), "EndScene");
    ASSERT_NE(draw, calls.end());
    ASSERT_NE(end, calls.end());
    EXPECT_LT(draw, end);
}

// Keyboard focus: reading order is rows top to bottom (overlapping vertically is one row), each left to right.
TEST_F(ButtonTest, FocusStepsInReadingOrderAndWraps)
{
    // Created out of order; "b" starts 20 px below "a" but overlaps it, so it shares a's row.
    SceneSprite("s_c", 10, 200);
    // Worked: a spans y 10..60 and b 30..80, so they share the first row, a before b by x 150 <
    // 300; d at y 100 and c at y 200 follow.
    SceneSprite("s_b", 300, 30);
    SceneSprite("s_a", 150, 10);
    SceneSprite("s_d", 10, 100);
    CButton *c = FullButton("c", "s_c");
    CButton *b = FullButton("b", "s_b");
    CButton *a = FullButton("a", "s_a");
    CButton *d = FullButton("d", "s_d");
    EXPECT_EQ(Buttons().InReadingOrder(), (std::vector<CButton *>{a, b, d, c}));
    // Stepping forward from c wraps to a, and back from a wraps to c; only the focused button
    // glows.
    const std::pair<int, CButton *> steps[] = {{1, a}, {1, b}, {1, d}, {1, c}, {1, a}, {-1, c}, {-1, d}};
    for (const auto &[step, expected] : steps) {
        Buttons().MoveFocus(step);
        EXPECT_EQ(Buttons().GetFocused(), expected);
        for (CButton *button : {a, b, c, d})
            EXPECT_EQ(button->IsGlow(), button == expected) << button->GetName().Str();
    }
    // Clearing the buttons drops the focus with them.
    Buttons().Clear();
    EXPECT_EQ(Buttons().GetFocused(), nullptr);
}

TEST_F(ButtonTest, FocusGlowsAndEnterClicksExactlyAsTheMouseDoes)
{
    SceneSprite("s_one", 10, 10);
    SceneSprite("s_two", 200, 10);
    CButton *one = FullButton("one", "s_one");
    CButton *two = FullButton("two", "s_two");
    Forget();
    // With no focus, the first button in reading order takes it, and it behaves as a mouse entry:
    // SND_B plays and m_glow runs.
    Buttons().MoveFocus(1);
    EXPECT_EQ(EventOf(one), "GLOW");
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"started SND_B"}));
    EXPECT_EQ(Pending(), "S_GLOW");
    Forget();
    Buttons().MoveFocus(1); // the first goes back to STD, the second glows
    EXPECT_TRUE(one->IsStd());
    EXPECT_TRUE(two->IsGlow());
    // "pending=S_STD" on the second note shows that one's STD method ran before two's GLOW sound,
    // and two's m_glow then leaves S_GLOW pending.
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"started SND_A", "started SND_B pending=S_STD"}));
    EXPECT_EQ(Pending(), "S_GLOW");
    Forget();
    // The key press only notes "down"; the release plays SND_C, notes the click and runs m_click,
    // as a mouse release inside does.
    Buttons().PressFocused();
    EXPECT_TRUE(two->IsClick());
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"down TWO"}));
    Buttons().ReleaseFocused();
    EXPECT_TRUE(two->IsGlow());
    EXPECT_EQ(scene.notes, (std::vector<std::string>{"down TWO", "started SND_C", "click TWO pending=S_CLICK"}));
    EXPECT_EQ(Pending(), "S_CLICK");
    // A release without a press clicks nothing.
    Forget();
    Buttons().ReleaseFocused();
    EXPECT_TRUE(scene.notes.empty());
}

TEST_F(ButtonTest, MouseAndFocusAgree)
{
    SceneSprite("s_one", 10, 10);
    SceneSprite("s_two", 200, 10);
    CButton *one = FullButton("one", "s_one");
    CButton *two = FullButton("two", "s_two");
    Buttons().MoveFocus(1);
    // The mouse enters the other button: it takes the focus, the key-focused one lets go.
    Send(Input::Enter, 250, 30);
    EXPECT_EQ(Buttons().GetFocused(), two);
    EXPECT_TRUE(one->IsStd());
    EXPECT_TRUE(two->IsGlow());
    // Tab goes on from where the mouse is.
    Buttons().MoveFocus(1);
    EXPECT_EQ(Buttons().GetFocused(), one);
    EXPECT_TRUE(two->IsStd());
    // The mouse leaving every button leaves none focused.
    Send(Input::Enter, 50, 30);
    Send(Input::Leave);
    EXPECT_EQ(Buttons().GetFocused(), nullptr);
    EXPECT_TRUE(one->IsStd());
}

TEST_F(ButtonTest, ArrowsGoToTheNearestButtonInThatDirection)
{
    // A 2 x 2 grid, plus one far to the right on the top row.
    SceneSprite("s_tl", 10, 10);
    SceneSprite("s_tr", 200, 10);
    SceneSprite("s_bl", 10, 200);
    SceneSprite("s_br", 200, 200);
    SceneSprite("s_far", 600, 10);
    CButton *tl = FullButton("tl", "s_tl");
    CButton *tr = FullButton("tr", "s_tr");
    CButton *bl = FullButton("bl", "s_bl");
    CButton *br = FullButton("br", "s_br");
    FullButton("far", "s_far");
    // Moving right from tl reaches tr at x 200 before far at 600; further moves walk the grid, and
    // a move with nothing in that direction keeps tl focused.
    Buttons().MoveFocusToward(1, 0); // no focus yet: the first in reading order
    EXPECT_EQ(Buttons().GetFocused(), tl);
    const std::tuple<int, int, CButton *> moves[] = {{1, 0, tr}, {0, 1, br}, {-1, 0, bl}, {0, -1, tl}, {-1, 0, tl}, {0, -1, tl}};
    for (const auto &[dx, dy, expected] : moves) {
        Buttons().MoveFocusToward(dx, dy);
        EXPECT_EQ(Buttons().GetFocused(), expected) << dx << "," << dy;
    }
}
