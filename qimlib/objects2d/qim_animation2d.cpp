/*
 * Reads "animate" entities into a CAnimationSpec and plays them. ReadAnimationSpec checks each key
 * on its own, collecting problems and keeping defaults. CreateAnimationFromEntity builds an
 * animation from the spec and binds its end method. Play fixes the start value and resets the
 * time. Each Update advances the elapsed time, computes the eased value with ValueAt, and writes
 * it through Apply to the target, which CAnimTargets finds by name at every step. CAnimations2D
 * owns a scene's animations, plays those that start automatically, and updates them all in order.
 */
#include "objects2d/qim_animation2d.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_methodsmanager.h"
#include "objects2d/qim_anim_target2d.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The longest duration or delay an animation takes, in seconds (an hour).
constexpr float kMaxSeconds = 3600.0f;

// Succeeds only when the whole text, less surrounding spaces and tabs, is one finite float. "1.5 "
// passes, while "1.5x", an empty or blank text, "inf" and values out of float range fail. On
// failure out is left as it was.
bool WholeFloat(const std::string &text, float &out)
{
    size_t start = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (start == std::string::npos)
        return false;
    // end is valid here, since at least one character is neither space nor tab.
    const std::string word = text.substr(start, end - start + 1);
    char *stop = nullptr;
    // Cleared first, since strtof only sets errno on a range error.
    errno = 0;
    const float value = std::strtof(word.c_str(), &stop);
    if (errno != 0 || stop != word.c_str() + word.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// "X" for single values, "X,Y" for positions.
bool ReadValue(const std::string &text, bool pair, CVector2 &out)
{
    // A single value leaves out.y as it was.
    if (!pair)
        return WholeFloat(text, out.x);
    // Split at the first comma: "3,4" gives x 3 and y 4, while "3,4,5" fails because "4,5" is not
    // one number.
    const size_t comma = text.find(',');
    return comma != std::string::npos && WholeFloat(text.substr(0, comma), out.x) &&
           WholeFloat(text.substr(comma + 1), out.y);
}

} // namespace

// Exact, case-sensitive match against the five words; out is untouched when none matches.
bool AnimPropertyOf(const std::string &name, AnimProperty &out)
{
    static constexpr std::pair<const char *, AnimProperty> kNames[] = {
        {"alpha", AnimProperty::Alpha}, {"x", AnimProperty::X}, {"y", AnimProperty::Y},
        {"pos", AnimProperty::Pos},     {"scale", AnimProperty::Scale}};
    for (const auto &[word, property] : kNames)
        if (name == word) {
            out = property;
            return true;
        }
    return false;
}

// Same rule as AnimPropertyOf, over the three loop words.
bool AnimLoopOf(const std::string &name, AnimLoop &out)
{
    static constexpr std::pair<const char *, AnimLoop> kNames[] = {
        {"none", AnimLoop::None}, {"repeat", AnimLoop::Repeat}, {"pingpong", AnimLoop::PingPong}};
    for (const auto &[word, loop] : kNames)
        if (name == word) {
            out = loop;
            return true;
        }
    return false;
}

// One bad value adds one problem line and keeps that field's default while the other keys are
// still read; problems may be null. A missing from, duration, delay, ease, loop, start or mth_end
// is no problem.
CAnimationSpec ReadAnimationSpec(const CEntity &entity, std::vector<std::string> *problems)
{
    CAnimationSpec spec;
    auto problem = [problems](const std::string &text) {
        if (problems)
            problems->push_back(text);
    };
    auto text = [&entity](const char *key) { return std::string(entity.GetPropertyValueAsString(key).Str()); };
    auto has = [&entity](const char *key) { return entity.PropertyExists(key); };

    if (has("target"))
        spec.target = entity.GetPropertyValueAsString("target");
    else
        problem("no target");
    if (!has("property"))
        problem("no property");
    else if (!AnimPropertyOf(text("property"), spec.property))
        problem("property '" + text("property") + "' is none of alpha, x, y, pos, scale");
    // The form of from and to follows the property read above; an unreadable property leaves
    // Alpha, so both are read as single numbers.
    const bool pair = spec.property == AnimProperty::Pos;
    const char *form = pair ? "X,Y" : "a number";
    if (has("from")) {
        // hasFrom stays false when from cannot be read, so Play then starts from the object's
        // current value.
        spec.hasFrom = ReadValue(text("from"), pair, spec.from);
        if (!spec.hasFrom)
            problem("from '" + text("from") + "' is not " + form);
    }
    if (!has("to"))
        problem("no to");
    else if (!ReadValue(text("to"), pair, spec.to))
        problem("to '" + text("to") + "' is not " + form);
    // Duration must be above 0 and delay may be 0; both may be at most kMaxSeconds. A duration of
    // "0", "-1" or "4000" is reported, and the default of 1 second stays.
    auto seconds = [&](const char *key, float &out, bool zero) {
        if (!has(key))
            return;
        float value = 0;
        if (!WholeFloat(text(key), value) || value < 0.0f || (!zero && value == 0.0f) || value > kMaxSeconds)
            problem(std::string(key) + " '" + text(key) + "' is not " + (zero ? "0 or more" : "above 0") +
                    " seconds, at most 3600");
        else
            out = value;
    };
    seconds("duration", spec.duration, false);
    seconds("delay", spec.delay, true);
    if (has("ease") && !EaseOf(text("ease"), spec.ease))
        problem("ease '" + text("ease") +
                "' is none of linear, in_quad, out_quad, in_out_quad, in_cubic, out_cubic, in_out_cubic, "
                "in_out_sine, out_back");
    if (has("loop") && !AnimLoopOf(text("loop"), spec.loop))
        problem("loop '" + text("loop") + "' is none of none, repeat, pingpong");
    if (has("start")) {
        const std::string start = text("start");
        // Only the exact words auto and manual are taken.
        if (start == "auto" || start == "manual")
            spec.autoStart = start == "auto";
        else
            problem("start '" + start + "' is neither auto nor manual");
    }
    if (has("mth_end"))
        spec.methodEnd = entity.GetPropertyValueAsString("mth_end");
    return spec;
}

CAnimation2D::CAnimation2D(const CAnimationSpec &spec, CAnimTargets *targets) : spec_(spec), targets_(targets)
{
    // Holds the spec's from until Play picks the real start.
    from_ = spec_.from;
}

CVector2 CAnimation2D::CurrentValue() const
{
    // The target is looked up anew on each call; with no targets or no match, the spec's from is
    // returned. Single values come back in x with y 0.
    CAnimTarget2D *target = targets_ ? targets_->FindAnimTarget(spec_.target) : nullptr;
    if (!target)
        return spec_.from;
    switch (spec_.property) {
    case AnimProperty::Alpha:
        return {target->GetDrawAlpha(), 0.0f};
    case AnimProperty::X:
        return {target->GetDrawPosition().x, 0.0f};
    case AnimProperty::Y:
        return {target->GetDrawPosition().y, 0.0f};
    case AnimProperty::Pos:
        return target->GetDrawPosition();
    case AnimProperty::Scale:
        return {target->GetDrawScale(), 0.0f};
    }
    return spec_.from;
}

void CAnimation2D::Play()
{
    // Without a from, the start is whatever the object shows at Play, so playing again after Stop
    // moves on from where it halted.
    from_ = spec_.hasFrom ? spec_.from : CurrentValue();
    elapsed_ = 0.0f;
    playing_ = true;
    // fresh_ makes the next Update apply time 0 without adding its seconds, so time that passed
    // before Play is not counted.
    fresh_ = true;
}

void CAnimation2D::Stop() { playing_ = false; }

// With delay 1 and duration 2, elapsed 2 gives local 1, 0.5 cycles and t 0.5. Anything up to the
// delay gives t 0, and a duration of 0 or less gives t 1 at once.
CVector2 CAnimation2D::ValueAt(float elapsed) const
{
    const float local = elapsed - spec_.delay;
    float t = 1.0f;
    if (local <= 0.0f) {
        t = 0.0f;
    } else if (spec_.duration > 0.0f) {
        // Repeat at 2.25 cycles gives t 0.25, jumping back to the start at each cycle. PingPong at
        // 1.25 cycles has an odd whole count, so t is 0.75 on the way back.
        const float cycles = local / spec_.duration;
        switch (spec_.loop) {
        case AnimLoop::None:
            t = std::min(cycles, 1.0f);
            break;
        case AnimLoop::Repeat:
            t = cycles - std::floor(cycles);
            break;
        case AnimLoop::PingPong: {
            // There and back: odd cycles run backwards.
            const float whole = std::floor(cycles);
            const float part = cycles - whole;
            t = std::fmod(whole, 2.0f) == 0.0f ? part : 1.0f - part;
            break;
        }
        }
    }
    const float e = EaseValue(spec_.ease, t);
    // Both components are interpolated even for single values, whose y is then ignored.
    return {from_.x + (spec_.to.x - from_.x) * e, from_.y + (spec_.to.y - from_.y) * e};
}

// Alpha is clamped to 0..255 and scale kept at 0 or more, whatever the eased value. X and Y each
// replace one coordinate and keep the other as the target has it.
void CAnimation2D::Apply(const CVector2 &value) const
{
    CAnimTarget2D *target = targets_ ? targets_->FindAnimTarget(spec_.target) : nullptr;
    if (!target)
        return;
    switch (spec_.property) {
    case AnimProperty::Alpha:
        target->SetDrawAlpha(std::clamp(value.x, 0.0f, 255.0f));
        break;
    case AnimProperty::X:
        target->SetDrawPosition({value.x, target->GetDrawPosition().y});
        break;
    case AnimProperty::Y:
        target->SetDrawPosition({target->GetDrawPosition().x, value.x});
        break;
    case AnimProperty::Pos:
        target->SetDrawPosition(value);
        break;
    case AnimProperty::Scale:
        target->SetDrawScale(std::max(value.x, 0.0f));
        break;
    }
}

void CAnimation2D::Update(float seconds)
{
    if (!playing_)
        return;
    if (fresh_)
        fresh_ = false;
    else if (seconds > 0.0f)
        elapsed_ += seconds;
    // A looping animation never ends by itself. With delay 0.5 and duration 1, the end comes once
    // elapsed reaches 1.5, and ValueAt caps t at 1 there, so the last step applies exactly the to
    // value.
    const bool ended = spec_.loop == AnimLoop::None && elapsed_ >= spec_.delay + spec_.duration;
    Apply(ValueAt(elapsed_));
    if (!ended)
        return;
    // Cleared before the end method runs, so that method may Play this animation again and the
    // restart stands.
    playing_ = false;
    methodEnd_.Run();
}

void CAnimations2D::Add(std::unique_ptr<CAnimation2D> animation)
{
    // A null animation is ignored.
    if (animation)
        animations_.push_back(std::move(animation));
}

CAnimation2D *CAnimations2D::FindByName(const CString &name) const
{
    // The search name is upper-cased and compared exactly with each animation's Name(); the first
    // match wins.
    CString key(name);
    key.MakeUpper();
    for (const auto &animation : animations_)
        if (animation->Name() == key)
            return animation.get();
    return nullptr;
}

void CAnimations2D::StartAuto()
{
    for (const auto &animation : animations_)
        if (animation->GetSpec().autoStart)
            animation->Play();
}

void CAnimations2D::UpdateAll(float seconds)
{
    // By index: an end method may play or stop others, never add or remove one.
    for (size_t i = 0; i < animations_.size(); ++i)
        animations_[i]->Update(seconds);
}

// Problems are dropped here, so a faulty entity still yields an animation with defaults where it
// could not be read. The end method is bound only when methods is given and the spec names one.
std::unique_ptr<CAnimation2D> CreateAnimationFromEntity(const CEntity &entity, CAnimTargets *targets,
                                                        const CMethodsManager *methods)
{
    auto animation = std::make_unique<CAnimation2D>(ReadAnimationSpec(entity, nullptr), targets);
    animation->SetName(entity.Name());
    if (methods && !animation->GetSpec().methodEnd.IsEmpty())
        animation->SetMethodEnd(methods->FindByName(animation->GetSpec().methodEnd));
    return animation;
}
