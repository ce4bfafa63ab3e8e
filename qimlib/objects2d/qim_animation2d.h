#pragma once
// CAnimation2D: an "animate" entity of a scene: one property of a 2D object (alpha, x, y, pos,
// scale) moved from one value to another over a time, eased, once or looping; and CAnimations2D,
// a scene's animations.

#include "foundation/qim_method.h"
#include "foundation/qim_named.h"
#include "foundation/qim_vector.h"
#include "objects2d/qim_easing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnimTargets;
class CEntity;
class CMethodsManager;

enum class AnimProperty : uint8_t { Alpha, X, Y, Pos, Scale };
enum class AnimLoop : uint8_t { None, Repeat, PingPong };

bool AnimPropertyOf(const std::string &name, AnimProperty &out);
bool AnimLoopOf(const std::string &name, AnimLoop &out);

struct CAnimationSpec {
    CString target;
    AnimProperty property = AnimProperty::Alpha;
    // Single values use x alone. Without a "from" the value the object has when played is the start.
    bool hasFrom = false;
    CVector2 from;
    CVector2 to;
    float duration = 1.0f;
    float delay = 0.0f;
    Ease ease = Ease::Linear;
    AnimLoop loop = AnimLoop::None;
    bool autoStart = true;
    CString methodEnd;
};

// Reads an "animate" entity. What it cannot read keeps its default and is told in `problems` (one
// line each, when given): unknown words, values that are not numbers, a missing target, property or to.
CAnimationSpec ReadAnimationSpec(const CEntity &entity, std::vector<std::string> *problems);

class CAnimation2D : public CNamed2 {
public:
    // `targets` finds the object by name at each step (and must outlive the animation).
    CAnimation2D(const CAnimationSpec &spec, CAnimTargets *targets);

    const CAnimationSpec &GetSpec() const { return spec_; }
    // A method of the scene run when a non-looping animation ends.
    void SetMethodEnd(CScriptMethod *method) { methodEnd_.Set(method); }

    // From the start: its delay, then the movement. The first step after it shows time 0.
    void Play();
    // Stops where it is; the object keeps the value it has.
    void Stop();
    bool IsPlaying() const { return playing_; }
    // Seconds since played (the delay included).
    float GetElapsed() const { return elapsed_; }

    // Moves on by `seconds` while playing and gives the object the value of that moment; a
    // non-looping animation that reaches its end stops there and runs its end method.
    void Update(float seconds);
    // The value `elapsed` seconds after playing (x alone for single values).
    CVector2 ValueAt(float elapsed) const;

private:
    void Apply(const CVector2 &value) const;
    CVector2 CurrentValue() const;

    CAnimationSpec spec_;
    CAnimTargets *targets_;
    CMethodHook methodEnd_;
    CVector2 from_;
    float elapsed_ = 0.0f;
    bool playing_ = false;
    bool fresh_ = false;
};

class CAnimations2D {
public:
    // Takes ownership.
    void Add(std::unique_ptr<CAnimation2D> animation);
    // The first animation of that name, any case; null when none.
    CAnimation2D *FindByName(const CString &name) const;
    // Plays every animation that starts with its scene.
    void StartAuto();
    void UpdateAll(float seconds);
    void DeleteAll() { animations_.clear(); }
    int GetCount() const { return int(animations_.size()); }
    CAnimation2D *GetAt(int index) const { return animations_[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<CAnimation2D>> animations_;
};

// The animation of an "animate" entity, named after it; its end method is looked up in `methods`
// (which may be null).
std::unique_ptr<CAnimation2D> CreateAnimationFromEntity(const CEntity &entity, CAnimTargets *targets,
                                                        const CMethodsManager *methods);
