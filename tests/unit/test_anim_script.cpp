/*
 * Checks how script text becomes envelopes and motions. Each test writes a small script to a
 * temporary file, parses it, and hands the first entity to ReadEnvelope or ReadMotion. The
 * assertions cover key order, span-type truncation, defaults for absent or out-of-range values,
 * and how a motion's envelope count limits what it reads.
 */
#include "foundation/qim_script.h"
#include "test_support.h"
#include "world3d/qim_anim_script.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes the text to m.txt in dir and loads it back, taking ownership of the returned list. A
// second call with the same dir overwrites the file.
std::unique_ptr<CEntityList> Parse(const TempDir &dir, const std::string &text)
{
    WriteFile(dir.Path("m.txt"), text);
    return std::unique_ptr<CEntityList>(LoadScriptFile(dir.Path("m.txt").c_str()));
}

} // namespace

TEST(AnimScript, EnvelopeKeysAndBehaviours)
{
    TempDir dir;
    // The keys are given with k1 before k0, so the first key read back shows whether keys are
    // ordered by time.
    auto list = Parse(dir, "envelope e\n{\n behaviour_pre = 4\n behaviour_post = 2\n"
                           " key k1\n {\n time = 1\n value = 10\n spantype = 3.9\n }\n"
                           " key k0\n {\n time = 0\n value = 0\n spantype = 3\n }\n}\n");
    ASSERT_EQ(list->GetCount(), 1);
    auto envelope = ReadEnvelope(*list->GetAt(0));
    EXPECT_EQ(envelope->GetPreBehaviour(), BEHAVIOUR_OFFSET);
    EXPECT_EQ(envelope->GetPostBehaviour(), BEHAVIOUR_REPEAT);
    ASSERT_EQ(envelope->GetKeysCount(), 2);
    EXPECT_FLOAT_EQ(envelope->GetKeyTime(0), 0.0f); // sorted by time, not file order
    EXPECT_EQ(envelope->GetKeySpanType(1), SPAN_LINEAR); // 3.9 truncates to 3
    // Halfway between keys (0, 0) and (1, 10) on a linear span gives 5.
    EXPECT_FLOAT_EQ(envelope->Evaluate(0.5f), 5.0f);
}

TEST(AnimScript, MissingPropertiesKeepTheDefaults)
{
    TempDir dir;
    auto list = Parse(dir, "envelope e\n{\n behaviour_post = 9\n key k\n {\n value = 3\n }\n}\n");
    auto envelope = ReadEnvelope(*list->GetAt(0));
    EXPECT_EQ(envelope->GetPreBehaviour(), BEHAVIOUR_CONSTANT);
    EXPECT_EQ(envelope->GetPostBehaviour(), BEHAVIOUR_CONSTANT); // 9 is no behaviour
    ASSERT_EQ(envelope->GetKeysCount(), 1);
    EXPECT_FLOAT_EQ(envelope->GetKeyTime(0), 0.0f);
    EXPECT_FLOAT_EQ(envelope->GetKeyParameter(0, 0), 0.0f);
    // A single key of value 3 gives 3 even at time 7, well past it.
    EXPECT_FLOAT_EQ(envelope->Evaluate(7.0f), 3.0f);
}

TEST(AnimScript, MotionTakesAsManyEnvelopesAsItHolds)
{
    TempDir dir;
    // EnvelopesNo says 5, but only two envelopes follow, with another child between them. Two
    // channels result, and channel 1 is envelope y, whose value is 2.
    auto list = Parse(dir, "motion m\n{\n EnvelopesNo = 5\n"
                           " envelope x\n {\n key a\n {\n value = 1\n }\n }\n"
                           " other o\n {\n }\n"
                           " envelope y\n {\n key a\n {\n value = 2\n }\n }\n}\n");
    auto motion = ReadMotion(*list->GetAt(0));
    ASSERT_EQ(motion->GetChannelsCount(), 2);
    EXPECT_FLOAT_EQ(motion->EvaluateChannel(1, 0.0f), 2.0f);

    auto none = Parse(dir, "motion m\n{\n envelope x\n {\n }\n}\n");
    EXPECT_EQ(ReadMotion(*none->GetAt(0))->GetChannelsCount(), 0); // no count: nothing read
}
