/*
 * Builds motions in code for the tests. LinearMotion gives each paired value its own CValue
 * channel, an envelope with two linear keys at time 0 and at `length`. PoseMotion uses the same
 * pose as both ends, so every channel holds its value.
 */
#include "world3d_test_support.h"

#include "foundation/qim_envelope.h"
#include "foundation/qim_key.h"
#include "foundation/qim_value.h"

std::unique_ptr<CMotion> LinearMotion(float length, const std::vector<float> &from, const std::vector<float> &to)
{
    auto motion = std::make_unique<CMotion>();
    // Only as many channels as the shorter vector has values; extra values are ignored.
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        auto envelope = std::make_unique<CEnvelope>();
        for (auto [t, v] : {std::pair{0.0f, from[i]}, std::pair{length, to[i]}}) {
            auto key = std::make_unique<CKey>();
            key->SetTime(t);
            key->SetValue(v);
            key->SetSpanType(SPAN_LINEAR);
            envelope->AddKey(std::move(key));
        }
        motion->AddChannel(std::make_unique<CValue>(std::move(envelope)));
    }
    return motion;
}

std::unique_ptr<CMotion> PoseMotion(float length, const std::vector<float> &pose) { return LinearMotion(length, pose, pose); }
