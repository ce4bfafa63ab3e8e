#include "foundation/qim_envelope.h"
#include "foundation/qim_log.h"
#include "foundation/qim_value.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<CKey> MakeKey(float time, float value, uint8_t span = SPAN_LINEAR)
{
    auto key = std::make_unique<CKey>();
    key->SetTime(time);
    key->SetValue(value);
    key->SetSpanType(span);
    return key;
}

std::unique_ptr<CKey> MakeKey(float time, float value, uint8_t span, std::initializer_list<std::pair<int, float>> params)
{
    auto key = MakeKey(time, value, span);
    for (const auto &[index, v] : params)
        key->SetParameter(index, v);
    return key;
}

// Piecewise linear: (0, 0) (4, 8) (10, 2), so f(t) = 2t up to 4, then 12 - t.
std::unique_ptr<CEnvelope> ZigZag(int8_t pre, int8_t post)
{
    auto envelope = std::make_unique<CEnvelope>();
    envelope->AddKey(MakeKey(0, 0));
    envelope->AddKey(MakeKey(4, 8));
    envelope->AddKey(MakeKey(10, 2));
    envelope->SetPreBehaviour(pre);
    envelope->SetPostBehaviour(post);
    return envelope;
}

} // namespace

TEST(Envelope, NewEnvelopeAndFirstKey)
{
    CEnvelope envelope;
    EXPECT_EQ(envelope.GetName(), "_NONAME_");
    EXPECT_EQ(envelope.GetFirstTime(), 1.0e30f);
    EXPECT_EQ(envelope.GetLastTime(), -1.0e30f);
    EXPECT_EQ(envelope.GetLength(), 0);
    EXPECT_EQ(envelope.GetPreBehaviour(), 1);
    EXPECT_EQ(envelope.GetPostBehaviour(), 1);

    EXPECT_TRUE(envelope.AddKey(MakeKey(2, 7)));
    EXPECT_EQ(envelope.GetFirstTime(), 2);
    EXPECT_EQ(envelope.GetLastTime(), 2);
    EXPECT_EQ(envelope.GetLength(), 0);
    EXPECT_EQ(envelope.Evaluate(2), 7);
    EXPECT_EQ(envelope.Evaluate(1), 7); // constant pre-behaviour
    EXPECT_EQ(envelope.Evaluate(3), 7);
}

TEST(Envelope, KeysOutOfOrderAreSortedAndTheirTangentsRefreshed)
{
    CEnvelope envelope;
    envelope.AddKey(MakeKey(0, 0, SPAN_TCB));
    envelope.AddKey(MakeKey(2, 4, SPAN_TCB));
    envelope.AddKey(MakeKey(1, 1, SPAN_TCB));
    ASSERT_EQ(envelope.GetKeysCount(), 3);
    EXPECT_EQ(envelope.GetKeyTime(0), 0);
    EXPECT_EQ(envelope.GetKeyTime(1), 1);
    EXPECT_EQ(envelope.GetKeyTime(2), 2);
    EXPECT_EQ(envelope.GetLength(), 2);
    // With T = C = B = 0 both tangents are the mean of the neighbouring differences; stale
    // tangents (computed before key 1 arrived) would be 2 at both ends.
    const float expected[] = {0.5f, 2.0f, 1.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(envelope.GetKey(i)->GetIncomingTangent(), expected[i]) << i;
        EXPECT_FLOAT_EQ(envelope.GetKey(i)->GetOutgoingTangent(), expected[i]) << i;
    }
}

TEST(Envelope, DuplicateTimes)
{
    CEnvelope envelope;
    envelope.AddKey(MakeKey(0, 1));
    envelope.AddKey(MakeKey(5, 2));
    // At the first key's time nothing qualifies: the key is dropped.
    EXPECT_FALSE(envelope.AddKey(MakeKey(0, 99)));
    EXPECT_EQ(envelope.GetKeysCount(), 2);
    EXPECT_EQ(envelope.GetKeyValue(0), 1);
    // At any other existing time the new key goes before the old one.
    EXPECT_TRUE(envelope.AddKey(MakeKey(5, 3)));
    ASSERT_EQ(envelope.GetKeysCount(), 3);
    EXPECT_EQ(envelope.GetKeyValue(1), 3);
    EXPECT_EQ(envelope.GetKeyValue(2), 2);
    // A time that compares with nothing is dropped as well.
    EXPECT_FALSE(envelope.AddKey(MakeKey(std::nanf(""), 4)));
    EXPECT_EQ(envelope.GetKeysCount(), 3);
}

TEST(Envelope, FirstKeyBeyondTheStartingBoundsSetsBothEnds)
{
    CEnvelope envelope;
    envelope.AddKey(MakeKey(-2.0e30f, 1));
    EXPECT_EQ(envelope.GetLastTime(), -2.0e30f);
    EXPECT_TRUE(envelope.AddKey(MakeKey(-1.0e35f, 2)));
    EXPECT_TRUE(envelope.AddKey(MakeKey(5, 3)));
    ASSERT_EQ(envelope.GetKeysCount(), 3);
    EXPECT_EQ(envelope.GetKeyValue(0), 2);
    EXPECT_EQ(envelope.GetLastTime(), 5);
}

struct SpanCase {
    const char *name;
    uint8_t span;
    std::initializer_list<std::pair<int, float>> startParams;
    std::initializer_list<std::pair<int, float>> endParams;
    uint8_t startSpan;
    float at05, at1, at2;
};

// Two keys (0, 0) and (2, 10); the span shape is the end key's.
TEST(Envelope, EverySpanShapeAtAndBetweenKeys)
{
    const SpanCase cases[] = {
        // Tangents 5 at both keys; u = 0.25 at t = 0.5.
        {"tcb", SPAN_TCB, {}, {}, SPAN_TCB, 2.03125f, 5, 10},
        // Hermite slopes: the start key's P5, the end key's P4 (zero here).
        {"hermite flat", SPAN_HERMITE, {}, {}, SPAN_LINEAR, 1.5625f, 5, 10},
        {"hermite slopes", SPAN_HERMITE, {{4, 2}}, {{3, -4}}, SPAN_LINEAR, 2.03125f, 5.75f, 10},
        {"1d bezier", SPAN_1D_BEZIER, {{4, 8}}, {}, SPAN_LINEAR, 2.6875f, 6, 10},
        {"linear", SPAN_LINEAR, {}, {}, SPAN_LINEAR, 2.5f, 5, 10},
        // Stepped holds the start value up to and including the end key's time.
        {"stepped", SPAN_STEPPED, {}, {}, SPAN_LINEAR, 0, 0, 0},
        // 2D Bezier with handles on the thirds of the span: x(s) = 2s, so t = 0.5 is s = 0.25.
        // The start key is not 2D: y1 = value + P2 / 3 = 0. The end key's incoming handle is
        // (time + P1, value + P2) = (4/3, 10).
        {"2d bezier", SPAN_2D_BEZIER, {}, {{0, -2.0f / 3}}, SPAN_LINEAR, 1.5625f, 5, 10},
        // The end key's P2 moves the second value control point: y2 = 10 - 6 = 4.
        {"2d bezier end handle", SPAN_2D_BEZIER, {}, {{0, -2.0f / 3}, {1, -6}}, SPAN_LINEAR, 0.71875f, 2.75f, 10},
        // A 2D start key uses its own outgoing handle (P3, P4) = (2/3, 3).
        {"2d bezier both handles", SPAN_2D_BEZIER, {{2, 2.0f / 3}, {3, 3}}, {{0, -2.0f / 3}}, SPAN_2D_BEZIER, 2.828125f, 6.125f, 10},
        // Without a 2D start key its P2 / 3 is the first value handle.
        {"2d bezier start P2", SPAN_2D_BEZIER, {{1, 9}}, {{0, -2.0f / 3}}, SPAN_LINEAR, 2.828125f, 6.125f, 10},
        // Unknown span types behave like the 2D Bezier.
        {"unknown type", 9, {}, {{0, -2.0f / 3}}, SPAN_LINEAR, 1.5625f, 5, 10},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.name);
        CEnvelope envelope;
        envelope.AddKey(MakeKey(0, 0, c.startSpan, c.startParams));
        envelope.AddKey(MakeKey(2, 10, c.span, c.endParams));
        EXPECT_NEAR(envelope.Evaluate(0), 0, 1e-3); // bisection stops within 1e-4 of the time
        EXPECT_NEAR(envelope.Evaluate(0.5f), c.at05, 1e-3);
        EXPECT_NEAR(envelope.Evaluate(1), c.at1, 1e-3);
        EXPECT_NEAR(envelope.Evaluate(2), c.at2, 1e-3);
    }
}

TEST(Envelope, SteppedSpanJumpsOnlyAfterTheKey)
{
    CEnvelope envelope;
    envelope.AddKey(MakeKey(0, 1));
    envelope.AddKey(MakeKey(1, 2, SPAN_STEPPED));
    envelope.AddKey(MakeKey(2, 3, SPAN_STEPPED));
    EXPECT_EQ(envelope.Evaluate(1), 1);
    EXPECT_EQ(envelope.Evaluate(1.001f), 2);
    EXPECT_EQ(envelope.Evaluate(2), 2);
    EXPECT_EQ(envelope.Evaluate(2.001f), 3); // constant post-behaviour
}

TEST(Envelope, TcbWithoutTensionIsCatmullRom)
{
    CEnvelope envelope;
    const float values[] = {0, 1, 4, 9};
    for (int i = 0; i < 4; ++i)
        envelope.AddKey(MakeKey(static_cast<float>(i), values[i], SPAN_TCB));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(envelope.Evaluate(static_cast<float>(i)), values[i]) << "key " << i;
    // Slopes are half the difference of the neighbours.
    EXPECT_FLOAT_EQ(envelope.GetKey(1)->GetOutgoingTangent(), 2);
    EXPECT_FLOAT_EQ(envelope.GetKey(2)->GetIncomingTangent(), 4);
    EXPECT_FLOAT_EQ(envelope.Evaluate(1.5f), 2.25f); // Hermite(1, 4, 2, 4, 0.5)

    // Full tension flattens the tangents: the span eases in and out.
    CEnvelope tense;
    tense.AddKey(MakeKey(0, 0, SPAN_TCB, {{0, 1}}));
    tense.AddKey(MakeKey(1, 1, SPAN_TCB, {{0, 1}}));
    tense.AddKey(MakeKey(2, 4, SPAN_TCB, {{0, 1}}));
    EXPECT_FLOAT_EQ(tense.GetKey(1)->GetIncomingTangent(), 0);
    EXPECT_FLOAT_EQ(tense.Evaluate(0.5f), 0.5f);
}

TEST(Envelope, RepeatAfterTheLastKey)
{
    CEnvelope envelope;
    envelope.AddKey(MakeKey(0, 0));
    envelope.AddKey(MakeKey(10, 10));
    envelope.SetPostBehaviour(BEHAVIOUR_REPEAT);
    EXPECT_FLOAT_EQ(envelope.Evaluate(25), 5);
    EXPECT_FLOAT_EQ(envelope.Evaluate(25), envelope.Evaluate(5));
}

struct BehaviourCase {
    const char *name;
    int8_t pre, post;
    float time, expected;
};

TEST(Envelope, BehavioursBeforeAndAfterTheKeys)
{
    const BehaviourCase cases[] = {
        {"pre reset", 0, 1, -1, 0},
        {"post reset", 1, 0, 11, 0},
        {"pre constant", 1, 1, -5, 0},
        {"post constant", 1, 1, 15, 2},
        {"pre repeat", 2, 1, -3, 5},        // f(7)
        {"pre repeat whole period", 2, 1, -10, 0},
        {"post repeat", 1, 2, 13, 6},       // f(3)
        {"post repeat two periods", 1, 2, 27, 5},
        {"pre oscillate odd", 3, 1, -3, 6},   // mirrored at the first key: f(3)
        {"pre oscillate even", 3, 1, -13, 5}, // f(7)
        {"post oscillate odd", 1, 3, 13, 5},  // mirrored at the last key: f(7)
        {"post oscillate even", 1, 3, 23, 6}, // f(3)
        {"pre offset", 4, 1, -3, 3},          // f(7) - (2 - 0)
        {"post offset", 1, 4, 13, 8},         // f(3) + (2 - 0)
        {"post offset two periods", 1, 4, 23, 10},
        {"pre linear", 5, 1, -1, -2},         // slope 2 of the first span
        {"post linear", 1, 5, 12, 0},         // slope -1 of the last span
        {"pre unknown", 6, 1, -1, 0},
        {"post unknown", 1, -3, 11, 0},
    };
    for (const BehaviourCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ZigZag(c.pre, c.post)->Evaluate(c.time), c.expected, 1e-4);
    }
}

TEST(Envelope, ReferenceValueIsAddedOnce)
{
    auto envelope = ZigZag(BEHAVIOUR_OSCILLATE, BEHAVIOUR_REPEAT);
    envelope->SetReferenceValue(100);
    EXPECT_FLOAT_EQ(envelope->Evaluate(2), 104);
    EXPECT_FLOAT_EQ(envelope->Evaluate(13), 106);  // repeated time
    EXPECT_FLOAT_EQ(envelope->Evaluate(-3), 106);  // mirrored time
    EXPECT_FLOAT_EQ(envelope->EvaluateRelative(2), 104);
}

TEST(Envelope, EndBehavioursOnAnEnvelopeOfNoLengthGiveTheKeyValue)
{
    for (int8_t behaviour = 0; behaviour <= 5; ++behaviour) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        CEnvelope envelope;
        envelope.AddKey(MakeKey(3, 5, SPAN_TCB));
        envelope.SetPreBehaviour(behaviour);
        envelope.SetPostBehaviour(behaviour);
        const float expected = behaviour == BEHAVIOUR_RESET ? 0 : 5;
        EXPECT_EQ(envelope.Evaluate(-100), expected);
        EXPECT_EQ(envelope.Evaluate(100), expected);
    }
}

TEST(Envelope, TimesFarOutsideTheKeysStayInRange)
{
    for (int8_t behaviour : {BEHAVIOUR_REPEAT, BEHAVIOUR_OSCILLATE}) {
        auto envelope = ZigZag(behaviour, behaviour);
        for (float t : {1.0e30f, -1.0e30f, 3.0e9f, -3.0e9f}) {
            const float v = envelope->Evaluate(t);
            EXPECT_GE(v, 0) << t;
            EXPECT_LE(v, 8) << t;
        }
    }
}

TEST(Envelope, BezierSpanFarFromZeroEnds)
{
    // At such times float steps are coarser than the bisection's tolerance.
    CEnvelope envelope;
    envelope.AddKey(MakeKey(100000, 0));
    envelope.AddKey(MakeKey(100010, 10, SPAN_2D_BEZIER, {{0, -3}}));
    const float v = envelope.Evaluate(100004.5f);
    EXPECT_GT(v, 0);
    EXPECT_LT(v, 10);
}

TEST(Envelope, CopyClonesTheKeys)
{
    auto original = ZigZag(BEHAVIOUR_REPEAT, BEHAVIOUR_OSCILLATE);
    original->SetName("curve");
    std::unique_ptr<CEnvelope> copy = original->Clone();
    original->GetKey(1)->SetValue(100);
    EXPECT_EQ(copy->GetName(), "CURVE");
    EXPECT_EQ(copy->GetKeysCount(), 3);
    EXPECT_EQ(copy->GetKeyValue(1), 8);
    EXPECT_NE(copy->GetKey(1), original->GetKey(1));
    EXPECT_EQ(copy->GetPreBehaviour(), BEHAVIOUR_REPEAT);
    EXPECT_EQ(copy->GetPostBehaviour(), BEHAVIOUR_OSCILLATE);
    EXPECT_EQ(copy->GetLength(), 10);
    EXPECT_FLOAT_EQ(copy->Evaluate(13), 5);

    CEnvelope assigned;
    assigned = *copy;
    EXPECT_EQ(assigned.GetKeysCount(), 3);
    EXPECT_NE(assigned.GetKey(0), copy->GetKey(0));
}

TEST(Envelope, KeyParametersAndCopy)
{
    CKey key;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(key.GetParameter(i), 0);
    EXPECT_EQ(key.GetSpanType(), SPAN_TCB);
    key.SetParameter(5, 6.5f);
    key.SetTangents(1, 2);
    std::unique_ptr<CKey> clone = key.Clone();
    EXPECT_EQ(clone->GetParameter(5), 6.5f);
    EXPECT_EQ(clone->GetIncomingTangent(), 1);
    EXPECT_EQ(clone->GetOutgoingTangent(), 2);
}

TEST(Envelope, Dump)
{
    TempDir dir;
    CLog log(dir.Path("e.log").c_str());
    CEnvelope envelope;
    envelope.SetPostBehaviour(BEHAVIOUR_REPEAT);
    envelope.AddKey(MakeKey(0.5f, 2, SPAN_HERMITE, {{0, 1}, {5, -1}}));
    envelope.AddKey(MakeKey(1, 3, 7));
    envelope.Dump(&log);
    EXPECT_EQ(ReadFile(dir.Path("e.log")),
              "Keys count = 2\nPre - Behavior = 1\nPost - Behavior = 2\nReference value = 0.000000\n"
              "Key 0\n\tValue = 2.000000\n\tTime = 0.500000\n\tSpan type = 1 [SPAN_HERMITE]\n"
              "\tP1 = 1.000000\n\tP2 = 0.000000\n\tP3 = 0.000000\n\tP4 = 0.000000\n\tP5 = 0.000000\n\tP6 = -1.000000\n"
              "Key 1\n\tValue = 3.000000\n\tTime = 1.000000\n" // no span line for type 7
              "\tP1 = 0.000000\n\tP2 = 0.000000\n\tP3 = 0.000000\n\tP4 = 0.000000\n\tP5 = 0.000000\n\tP6 = 0.000000\n");
}

TEST(Value, ConstantOrEnvelope)
{
    CValue constant(2.5f);
    EXPECT_FALSE(constant.HasEnvelope());
    EXPECT_EQ(constant.GetKeysCount(), 0);
    for (float t : {-10.0f, 0.0f, 3.0f})
        EXPECT_EQ(constant.GetValue(t), 2.5f);

    CValue animated(7, ZigZag(BEHAVIOUR_CONSTANT, BEHAVIOUR_CONSTANT));
    EXPECT_EQ(animated.GetKeysCount(), 3);
    EXPECT_EQ(animated.GetValue(), 7);
    EXPECT_FLOAT_EQ(animated.GetValue(2), 4);
    EXPECT_FLOAT_EQ(animated.GetValue(7), 5);

    // An envelope without keys (an empty record) leaves the constant in charge.
    animated.SetEnvelope(std::make_unique<CEnvelope>());
    EXPECT_TRUE(animated.HasEnvelope());
    EXPECT_EQ(animated.GetValue(2), 7);
    animated.SetEnvelope(nullptr);
    EXPECT_FALSE(animated.HasEnvelope());
}

TEST(Value, CopiesOwnTheirEnvelope)
{
    CValue original(1, ZigZag(BEHAVIOUR_CONSTANT, BEHAVIOUR_CONSTANT));
    CValue copy(original);
    std::unique_ptr<CValue> clone = original.Clone();
    ASSERT_TRUE(copy.HasEnvelope());
    ASSERT_TRUE(clone->HasEnvelope());
    EXPECT_NE(copy.GetEnvelope(), original.GetEnvelope());
    EXPECT_NE(clone->GetEnvelope(), original.GetEnvelope());
    original.GetEnvelope()->GetKey(1)->SetValue(50);
    EXPECT_FLOAT_EQ(copy.GetValue(4), 8);
    EXPECT_FLOAT_EQ(clone->GetValue(4), 8);
    EXPECT_EQ(clone->GetValue(), 1);

    CValue plain(3);
    CValue plainCopy(plain);
    EXPECT_FALSE(plainCopy.HasEnvelope());
    EXPECT_EQ(plainCopy.GetValue(9), 3);
}

TEST(Value, Dump)
{
    TempDir dir;
    CLog log(dir.Path("v.log").c_str());
    CValue(1.5f).Dump(&log);
    auto envelope = std::make_unique<CEnvelope>();
    CValue(2, std::move(envelope)).Dump(&log);
    EXPECT_EQ(ReadFile(dir.Path("v.log")),
              "Value = 1.500000\nKeys count = 0\nPre - Behavior = 1\nPost - Behavior = 1\nReference value = 0.000000\n");
}
