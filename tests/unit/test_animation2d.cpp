// 2D animations: easing curves, delays and loops, the statements that play and stop them, and the
// objects they move (a moved or scaled button is hit where it is drawn).

#include "foundation/qim_entity.h"
#include "objects2d/qim_anim_target2d.h"
#include "objects2d/qim_animation2d.h"
#include "objects2d/qim_text.h"
#include "objects2d/qim_textsmanager.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_easing.h"
#include "objects2d/qim_sprite.h"
#include "presentation/qim_application.h"
#include "presentation/qim_runtime.h"
#include "scene_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

using namespace qim::platform;

namespace {

// An object that only holds what animations give it.
class FakeTarget : public CAnimTarget2D, public CAnimTargets {
public:
    // These accessors store and return values unchanged, so each check reads exactly what an
    // animation wrote.
    float GetDrawAlpha() const override { return alpha; }
    void SetDrawAlpha(float value) override { alpha = value; }
    CVector2 GetDrawPosition() const override { return position; }
    void SetDrawPosition(const CVector2 &value) override { position = value; }
    float GetDrawScale() const override { return scale; }
    void SetDrawScale(float value) override { scale = value; }
    // Answers only to "THING" or "thing", returning itself. Any other name gives nullptr, which
    // the "nobody" case relies on.
    CAnimTarget2D *FindAnimTarget(const CString &name) override { return name == "THING" || name == "thing" ? this : nullptr; }

    // These starting values are what an animation without "from" begins at.
    float alpha = 255.0f;
    CVector2 position;
    float scale = 1.0f;
};

// Builds a one-second animation of "thing" with an explicit start. The value goes in the x
// component of from and to, with y left at 0, and callers change other fields as each case needs.
CAnimationSpec Spec(AnimProperty property, float from, float to, AnimLoop loop = AnimLoop::None, float delay = 0.0f)
{
    CAnimationSpec spec;
    spec.target = "thing";
    spec.property = property;
    spec.hasFrom = true;
    spec.from = {from, 0.0f};
    spec.to = {to, 0.0f};
    spec.duration = 1.0f;
    spec.delay = delay;
    spec.loop = loop;
    return spec;
}

} // namespace

// Each named curve must map its name to the Ease and back. It must match the reference formula
// within 1e-5 at five times and land on 0 and 1 at the ends.
TEST(Easing, EachCurveFollowsItsFormula)
{
    const float pi = std::numbers::pi_v<float>;
    // These two values are used only by the out_back reference formula below.
    const float c1 = 1.70158f, c3 = c1 + 1.0f;
    const std::pair<const char *, std::function<float(float)>> curves[] = {
        {"linear", [](float t) { return t; }},
        {"in_quad", [](float t) { return t * t; }},
        {"out_quad", [](float t) { return 1 - (1 - t) * (1 - t); }},
        {"in_out_quad", [](float t) { return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2; }},
        {"in_cubic", [](float t) { return t * t * t; }},
        {"out_cubic", [](float t) { return 1 - std::pow(1 - t, 3.0f); }},
        {"in_out_cubic", [](float t) { return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2; }},
        {"in_out_sine", [pi](float t) { return -(std::cos(pi * t) - 1) / 2; }},
        {"out_back", [c1, c3](float t) { return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f); }},
    };
    for (const auto &[name, formula] : curves) {
        Ease ease = Ease::Linear;
        ASSERT_TRUE(EaseOf(name, ease)) << name;
        EXPECT_STREQ(EaseName(ease), name);
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            EXPECT_NEAR(EaseValue(ease, t), formula(t), 1e-5f) << name << " at " << t;
        EXPECT_NEAR(EaseValue(ease, 0.0f), 0.0f, 1e-6f) << name;
        EXPECT_NEAR(EaseValue(ease, 1.0f), 1.0f, 1e-6f) << name;
    }
    Ease none = Ease::Linear;
    // A name outside the table is refused.
    EXPECT_FALSE(EaseOf("ease_in", none));
    // At t = 0.75, t - 1 = -0.25, giving 1 + 2.70158 × (-0.015625) + 1.70158 × 0.0625 ≈ 1.064.
    EXPECT_GT(EaseValue(Ease::OutBack, 0.75f), 1.0f) << "out_back overshoots before it settles";
    // A time of 2 is treated as 1, and NaN as 0, so in_quad returns exactly 1 and 0.
    EXPECT_EQ(EaseValue(Ease::InQuad, 2.0f), 1.0f) << "times beyond the ends are held";
    EXPECT_EQ(EaseValue(Ease::InQuad, std::nanf("")), 0.0f);
}

TEST(Animation2D, DelaysRepeatsAndPingPongs)
{
    struct Case {
        const char *what;
        AnimLoop loop;
        float delay;
        float elapsed;
        float value;
    };
    // Each row gives the value of x going from 0 to 100 over one second. With delay 0.5 and 0.75
    // elapsed, 0.25 s has run, giving 25. With repeat, delay 0.5 and 2.0 elapsed, 1.5 s has run,
    // which wraps to 0.5 and gives 50. Pingpong at 1.25 is 0.25 s into the return pass, giving 75.
    const Case cases[] = {
        {"before the delay ends the start holds", AnimLoop::None, 0.5f, 0.25f, 0.0f},
        {"the delay is waited first", AnimLoop::None, 0.5f, 0.75f, 25.0f},
        {"after the end the end holds", AnimLoop::None, 0.5f, 3.0f, 100.0f},
        {"repeat starts over", AnimLoop::Repeat, 0.0f, 1.25f, 25.0f},
        {"repeat after a delay", AnimLoop::Repeat, 0.5f, 2.0f, 50.0f},
        {"pingpong comes back", AnimLoop::PingPong, 0.0f, 1.25f, 75.0f},
        {"pingpong goes out again", AnimLoop::PingPong, 0.0f, 2.25f, 25.0f},
    };
    for (const Case &c : cases) {
        FakeTarget thing;
        CAnimation2D animation(Spec(AnimProperty::X, 0.0f, 100.0f, c.loop, c.delay), &thing);
        animation.Play();
        // The step length passed here is ignored for this update, so the quarter steps below count
        // from time 0.
        animation.Update(1.0f); // the first step after playing shows time 0
        EXPECT_EQ(thing.position.x, 0.0f) << c.what;
        // Steps of a quarter second up to the time.
        for (float t = 0.0f; t < c.elapsed; t += 0.25f)
            animation.Update(0.25f);
        EXPECT_NEAR(thing.position.x, c.value, 1e-3f) << c.what;
        // Only a non-looping animation stops, and only once delay plus its one-second duration has
        // passed. Looping ones keep playing.
        EXPECT_EQ(animation.IsPlaying(), c.loop != AnimLoop::None || c.elapsed < c.delay + 1.0f) << c.what;
    }
}

TEST(Animation2D, EachPropertyReachesItsObjectInRange)
{
    FakeTarget thing;
    thing.position = {5.0f, 7.0f};
    // Pos moves both components. Halfway from (10, 20) to (30, 60) is (20, 40).
    CAnimationSpec pos = Spec(AnimProperty::Pos, 0, 0);
    pos.from = {10.0f, 20.0f};
    pos.to = {30.0f, 60.0f};
    CAnimation2D move(pos, &thing);
    move.Play();
    move.Update(0.0f);
    move.Update(0.5f);
    EXPECT_FLOAT_EQ(thing.position.x, 20.0f);
    EXPECT_FLOAT_EQ(thing.position.y, 40.0f);

    // A quarter of the way through 0 to 100 gives y = 25. The x left by the pos animation stays at
    // 20.
    CAnimation2D y(Spec(AnimProperty::Y, 0.0f, 100.0f), &thing);
    y.Play();
    y.Update(0.0f);
    y.Update(0.25f);
    EXPECT_FLOAT_EQ(thing.position.x, 20.0f) << "y leaves x alone";
    EXPECT_FLOAT_EQ(thing.position.y, 25.0f);

    // An overshooting curve is held to what the object can take.
    CAnimationSpec fade = Spec(AnimProperty::Alpha, 0.0f, 255.0f);
    // At 0.75 OutBack gives about 1.064, which would push alpha above 255 and scale below 0: 1 +
    // (0 - 1) × 1.064 ≈ -0.064. Both are held at the end of the target's range.
    fade.ease = Ease::OutBack;
    CAnimation2D alpha(fade, &thing);
    alpha.Play();
    alpha.Update(0.0f);
    alpha.Update(0.75f);
    EXPECT_FLOAT_EQ(thing.alpha, 255.0f);
    CAnimationSpec shrink = Spec(AnimProperty::Scale, 1.0f, 0.0f);
    shrink.ease = Ease::OutBack;
    CAnimation2D scale(shrink, &thing);
    scale.Play();
    scale.Update(0.0f);
    scale.Update(0.75f);
    EXPECT_FLOAT_EQ(thing.scale, 0.0f);

    // Without "from" the value the object has when played is the start.
    CAnimationSpec fromHere = Spec(AnimProperty::X, 0.0f, 0.0f);
    // The start is read from the target at Play, when x is 20. Halfway to 0 gives 20 + (0 - 20) ×
    // 0.5 = 10.
    fromHere.hasFrom = false;
    CAnimation2D slide(fromHere, &thing);
    slide.Play();
    slide.Update(0.0f);
    slide.Update(0.5f);
    EXPECT_FLOAT_EQ(thing.position.x, 10.0f);

    // A target that names nothing moves nothing and does not stop the animation.
    CAnimationSpec lost = Spec(AnimProperty::X, 0.0f, 100.0f);
    // The lookup finds nothing, so no value is written, yet the animation still reports playing.
    lost.target = "nobody";
    CAnimation2D nowhere(lost, &thing);
    nowhere.Play();
    nowhere.Update(0.0f);
    nowhere.Update(0.5f);
    EXPECT_TRUE(nowhere.IsPlaying());
    EXPECT_FLOAT_EQ(thing.position.x, 10.0f);
}

TEST(Animation2D, EntriesAreReadWithTheirProblemsTold)
{
    struct Case {
        std::vector<std::pair<const char *, const char *>> keys;
        size_t problems;
    };
    // Each row lists the entity's properties and how many problems must be reported. A missing
    // target, property or to is one problem each. So are an unknown property, a pos given one
    // number, a non-numeric value and a zero duration. A negative duration and delay are two, and
    // an unknown ease, loop and start are three.
    const Case cases[] = {
        {{{"target", "t"}, {"property", "pos"}, {"from", "1,2"}, {"to", "3,4"}, {"duration", "2"}, {"delay", "0"},
          {"ease", "in_out_sine"}, {"loop", "pingpong"}, {"start", "manual"}, {"mth_end", "done"}},
         0},
        {{{"target", "t"}, {"property", "alpha"}, {"to", "255"}}, 0},
        {{{"property", "alpha"}, {"to", "255"}}, 1},
        {{{"target", "t"}, {"to", "255"}}, 1},
        {{{"target", "t"}, {"property", "alpha"}}, 1},
        {{{"target", "t"}, {"property", "rotation"}, {"to", "1"}}, 1},
        {{{"target", "t"}, {"property", "pos"}, {"to", "10"}}, 1},
        {{{"target", "t"}, {"property", "x"}, {"to", "ten"}}, 1},
        {{{"target", "t"}, {"property", "x"}, {"to", "1"}, {"duration", "0"}}, 1},
        {{{"target", "t"}, {"property", "x"}, {"to", "1"}, {"duration", "-1"}, {"delay", "-1"}}, 2},
        {{{"target", "t"}, {"property", "x"}, {"to", "1"}, {"ease", "bounce"}, {"loop", "forever"}, {"start", "now"}}, 3},
    };
    for (const Case &c : cases) {
        CEntity entity("a", "animate");
        for (const auto &[key, value] : c.keys)
            entity.AddProperty(key, CString(value));
        std::vector<std::string> problems;
        const CAnimationSpec spec = ReadAnimationSpec(entity, &problems);
        EXPECT_EQ(problems.size(), c.problems) << (problems.empty() ? std::string() : problems[0]);
        // Only the first row has more than three keys and no problems, so these field checks apply
        // to it alone.
        if (c.problems == 0 && c.keys.size() > 3) {
            EXPECT_EQ(spec.property, AnimProperty::Pos);
            EXPECT_FLOAT_EQ(spec.from.y, 2.0f);
            EXPECT_FLOAT_EQ(spec.to.x, 3.0f);
            EXPECT_FLOAT_EQ(spec.duration, 2.0f);
            EXPECT_EQ(spec.ease, Ease::InOutSine);
            EXPECT_EQ(spec.loop, AnimLoop::PingPong);
            // start = manual turns autoStart off.
            EXPECT_FALSE(spec.autoStart);
            EXPECT_EQ(spec.methodEnd, "done");
        }
    }
}

namespace {

// A page with the button sprite at (100,200), 64 x 32, the button over it and the animations given.
std::string Page(const std::string &animations)
{
    // The go method switches to the other scene, start plays Slide, and halt stops it. The
    // animations are placed inside the scene, before its closing brace.
    return "scene page\n{\n"
           " method go\n {\n  code c\n  {\n   APP.GOTOSCENE(other)\n  }\n }\n"
           " method start\n {\n  code c\n  {\n   Slide.PLAY()\n  }\n }\n"
           " method halt\n {\n  code c\n  {\n   Slide.STOP()\n  }\n }\n"
           " sprite Btn\n {\n  filename = btn.spr\n  pos = 100,200\n }\n"
           " button Ok\n {\n  sprite = BTN\n  mth_click = go\n }\n" +
           animations + "}\n";
}

class AnimatedSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 64 × 32 button sprite, with a clock of 0.125 s a frame, so four frames make half a
        // second in the tests below.
        ASSERT_TRUE(world.WriteButtonSprite({{64, 32, 0}}));
        world.World()->SimulateClock(0.125f);
        // The other scene exists so that a click on Ok, whose mth_click is go, leaves it pending
        // for Clicks to compare.
        world.WriteScript("other.scn", "scene other\n{\n}\n");
        other.SetImport("other.scn");
    }

    void Start(const std::string &animations)
    {
        world.WriteScript("page.scn", Page(animations));
        page.SetImport("page.scn");
        SetCurrentScene("page");
        page.Start();
        // The clock's first two ticks give no time: run past them, as a switch would be.
        RunFrame();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            RunFrame();
    }

    // Clears any pending scene, then moves, presses and releases at (x, y) and moves away to (0,
    // 0). It reports whether go ran, then clears the pending scene again so later checks start
    // clean.
    bool Clicks(uint32_t x, uint32_t y)
    {
        GetApplication().pendingScene = nullptr;
        CWorld *w = GetWorld();
        w->OnMouseMove(x, y, 0);
        w->OnLButtonDown(x, y, mk::kLButton);
        w->OnLButtonUp(x, y, 0);
        w->OnMouseMove(0, 0, 0);
        const bool clicked = GetPendingScene() == &other;
        GetApplication().pendingScene = nullptr;
        return clicked;
    }

    // Found as "btn" though the script names it Btn.
    CSprite *Sprite() const { return page.GetSprites().FindByName("btn"); }

    ScratchWorld world;
    CAppScene page{"page"};
    CAppScene other{"other"};
};

} // namespace

TEST_F(AnimatedSceneTest, AMovingButtonIsHitWhereItIsDrawn)
{
    // Half a second from (100, 200) to (500, 400) is (300, 300).
    Start(" animate Slide\n {\n  target = ok\n  property = pos\n  from = 100,200\n  to = 500,400\n  duration = 1\n }\n");
    RunFrame(); // the clock's first tick
    Frames(4);  // half a second
    ASSERT_FLOAT_EQ(Sprite()->GetPosition().x, 300.0f);
    ASSERT_FLOAT_EQ(Sprite()->GetPosition().y, 300.0f);
    // The drawn rectangle is now (300, 300) to (364, 332). The point (310, 310) lies inside it,
    // and (110, 210) is only in the old one.
    EXPECT_TRUE(Clicks(310, 310)) << "where the button is drawn now";
    EXPECT_FALSE(Clicks(110, 210)) << "where it was";
    // The quad drawn is where the button answers.
    const CSpriteVertex *quad = Sprite()->GetQuad();
    EXPECT_FLOAT_EQ(quad[0].x, 300.0f);
    // The bottom is 300 plus the sprite's height of 32.
    EXPECT_FLOAT_EQ(quad[2].y, 332.0f);
}

TEST_F(AnimatedSceneTest, AScaledButtonAnswersOverItsScaledRectangle)
{
    Start(" animate Grow\n {\n  target = btn\n  property = scale\n  from = 1\n  to = 3\n  duration = 1\n }\n");
    RunFrame();
    Frames(4); // scale 2: (100,200)-(164,232) about its centre (132,216) grows to (68,184)-(196,248)
    EXPECT_FLOAT_EQ(Sprite()->GetDrawScale(), 2.0f);
    const Rect drawn = Sprite()->GetDrawnRect();
    EXPECT_EQ(drawn.left, 68);
    EXPECT_EQ(drawn.top, 184);
    EXPECT_EQ(drawn.right, 196);
    EXPECT_EQ(drawn.bottom, 248);
    EXPECT_TRUE(Clicks(80, 190)) << "outside the sprite's own rectangle, inside the drawn one";
    EXPECT_EQ(Sprite()->GetScale().x, 1.0f) << "the stored scale of the sprite entry is its own";
}

TEST_F(AnimatedSceneTest, APausedPresentationHoldsItsAnimations)
{
    // After the first tick and two frames, 0.25 s has run, so x = 200. Frames while paused add no
    // time, and one frame after resuming gives 0.375 s, so x = 300.
    Start(" animate Slide\n {\n  target = btn\n  property = x\n  from = 0\n  to = 800\n  duration = 1\n }\n");
    RunFrame();
    Frames(2);
    const float before = Sprite()->GetPosition().x;
    EXPECT_FLOAT_EQ(before, 200.0f);
    TogglePause();
    Frames(6);
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, before);
    TogglePause();
    RunFrame();
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, 300.0f);
}

TEST_F(AnimatedSceneTest, StatementsPlayAndStopAndTheEndRunsItsMethod)
{
    Start(" animate Slide\n {\n  target = btn\n  property = x\n  from = 0\n  to = 100\n  duration = 0.5\n"
          "  start = manual\n  mth_end = go\n }\n");
    RunFrame();
    Frames(2);
    // Until the statement plays it, the sprite keeps its script position, x = 100.
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, 100.0f) << "a manual animation waits for its statement";
    page.GetMethods().FindByName("start")->Execute();
    RunFrame();
    // The first frame after Play shows time 0, so x = 0. The next frame is 0.125 of 0.5 s, so x =
    // 25.
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, 0.0f);
    RunFrame();
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, 25.0f);
    page.GetMethods().FindByName("halt")->Execute();
    Frames(3);
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, 25.0f) << "stopped where it was";
    EXPECT_EQ(GetPendingScene(), nullptr) << "a stopped animation does not run its end";
    page.GetMethods().FindByName("start")->Execute();
    // Playing again starts over from 0. The first frame shows time 0 and three more give 0.375 s,
    // so x = 75. One more frame reaches the end, x = 100, and go runs.
    Frames(4);
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, 75.0f);
    EXPECT_EQ(GetPendingScene(), nullptr);
    RunFrame();
    EXPECT_FLOAT_EQ(Sprite()->GetPosition().x, 100.0f);
    EXPECT_EQ(GetPendingScene(), &other) << "at its end mth_end ran";
}

TEST_F(AnimatedSceneTest, AFadedSpriteBlendsByItsAlpha)
{
    Start(" animate Fade\n {\n  target = btn\n  property = alpha\n  from = 0\n  to = 255\n  duration = 1\n }\n");
    auto &recorder = *static_cast<CRecordingDevice *>(GetWorld()->GetDevice()->GetDevice());
    // Start has already run a frame at time 0, where alpha is 0.
    EXPECT_TRUE(recorder.Draws().empty()) << "at alpha 0 nothing is drawn";
    RunFrame();
    Frames(4);
    // Half of 255 is 127.5, and the quad's top colour byte holds 128. While partly transparent,
    // alpha blending is switched on.
    EXPECT_EQ(Sprite()->GetQuad()[0].color >> 24, 128u);
    EXPECT_TRUE(world.calls->Calls().end() !=
                std::find(world.calls->Calls().begin(), world.calls->Calls().end(), "SetRenderState(AlphaBlendEnable, 1)"));
    Frames(4);
    // At full alpha the colour is back to all ones, and the next frame no longer turns blending
    // on.
    EXPECT_EQ(Sprite()->GetQuad()[0].color, 0xFFFFFFFFu) << "at its end it draws as before";
    world.calls->Clear();
    RunFrame();
    EXPECT_TRUE(world.calls->CallsStartingWith("SetRenderState(AlphaBlendEnable, 1)").empty());
}

TEST_F(AnimatedSceneTest, ATextRollsAndFadesAsSpritesDo)
{
    Start(" text Credits\n {\n  string = Roll\n  pos = 100,500\n }\n"
          " animate Roll\n {\n  target = credits\n  property = y\n  from = 500\n  to = 100\n  duration = 1\n }\n"
          " animate Fade\n {\n  target = credits\n  property = alpha\n  from = 0\n  to = 255\n  duration = 1\n }\n");
    RunFrame();
    Frames(4); // half a second
    CText *text = page.GetTexts().FindByName("credits");
    ASSERT_NE(text, nullptr);
    // Halfway from y = 500 to y = 100 is 300.
    EXPECT_FLOAT_EQ(text->GetPosition().y, 300.0f);
    text->Render();
    ASSERT_FALSE(text->GetVertices().empty());
    // Half faded: the fill's opacity halved, every glyph quad below the anchor it moved to.
    EXPECT_NEAR(double(text->GetVertices()[0].color >> 24), 128.0, 1.0);
    for (const CTextVertex &v : text->GetVertices())
        EXPECT_LT(std::abs(v.y - 300.0f), 40.0f);
}
