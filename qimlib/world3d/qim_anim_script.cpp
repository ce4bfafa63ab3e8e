/*
 * Builds envelope and motion objects from entity-script trees. ReadEnvelope copies the pre and
 * post behaviours and each "key" child into a fresh envelope. Any property the script leaves out
 * keeps the envelope's or key's own default. ReadMotion reads one envelope per "envelope" child
 * and adds each as a channel of a new motion.
 */
#include "world3d/qim_anim_script.h"

#include "foundation/qim_entity.h"

namespace {

// A property the author left out keeps the object's own default, not the entity's error sentinel:
// a TCB key with a tension of -99999.9 would fling the curve away.
float FloatOr(const CEntity &entity, const char *name, float fallback)
{
    return entity.PropertyExists(name) ? entity.GetPropertyValueAsFloat(name) : fallback;
}

// Only codes from BEHAVIOUR_RESET to BEHAVIOUR_LINEAR inclusive are kept; an out-of-range code
// gives the fallback, the same as an absent property.
int8_t BehaviourOr(const CEntity &entity, const char *name, int8_t fallback)
{
    if (!entity.PropertyExists(name))
        return fallback;
    const int value = entity.GetPropertyValueAsInt(name);
    return value >= BEHAVIOUR_RESET && value <= BEHAVIOUR_LINEAR ? static_cast<int8_t>(value) : fallback;
}

} // namespace

std::unique_ptr<CEnvelope> ReadEnvelope(const CEntity &entity)
{
    auto envelope = std::make_unique<CEnvelope>();
    envelope->SetPreBehaviour(BehaviourOr(entity, "behaviour_pre", envelope->GetPreBehaviour()));
    envelope->SetPostBehaviour(BehaviourOr(entity, "behaviour_post", envelope->GetPostBehaviour()));
    const int keys = entity.GetEntitiesCount("key");
    for (int i = 0; i < keys; ++i) {
        const CEntity &keyEntity = *entity.GetEntity("key", i);
        auto key = std::make_unique<CKey>();
        key->SetValue(FloatOr(keyEntity, "value", 0.0f));
        key->SetTime(FloatOr(keyEntity, "time", 0.0f));
        // The span type is read as a float and truncated through int, so 2.7 becomes 2; an absent
        // property gives SPAN_TCB.
        key->SetSpanType(static_cast<uint8_t>(static_cast<int>(FloatOr(keyEntity, "spantype", SPAN_TCB))));
        static const char *const kParameters[] = {"p0", "p1", "p2", "p3", "p4", "p5"};
        for (int p = 0; p < 6; ++p)
            key->SetParameter(p, FloatOr(keyEntity, kParameters[p], 0.0f));
        envelope->AddKey(std::move(key));
    }
    return envelope;
}

std::unique_ptr<CMotion> ReadMotion(const CEntity &entity)
{
    auto motion = std::make_unique<CMotion>();
    // A count of zero or less yields a motion with no channels, and the loop also ends early at
    // the first missing child.
    const int count = entity.GetPropertyValueAsInt("EnvelopesNo");
    for (int i = 0; i < count; ++i) {
        const CEntity *child = entity.GetEntity("envelope", i);
        if (!child)
            break; // the count names more envelopes than the motion holds
        motion->AddChannel(std::make_unique<CValue>(ReadEnvelope(*child)));
    }
    return motion;
}
