// A version 2 scene and the same scene saved as version 3, both written here from one set of
// curves, give the same positions and turns at every time.
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "test_support.h"
#include "world3d/qim_motion.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One key as both writers emit it: value (radians for turns), time in seconds, a linear flag, then
// tension, continuity and bias. Version 2 writes the flag as 1 or 0; version 3 writes it as span
// type 3 or 0.
struct Key {
    double value, time;
    bool linear;
    double tension, continuity, bias;
};

// Channels in the files' order: x, y, z, heading, pitch, bank (radians), three scales.
using Curves = std::vector<std::vector<Key>>;

Curves MakeCurves()
{
    // Nine channels with differing key counts, times not starting at zero, tension, continuity and
    // bias values, linear spans, and a single-key bank channel, so the readers are compared on
    // more than straight lines.
    Curves curves(9);
    curves[0] = {{0, 0, false, 0, 0, 0}, {4, 1, false, 0.5, 0, 0}, {1, 2.5, false, -0.5, 0.25, 0}, {6, 4, true, 0, 0, 0}};
    curves[1] = {{2, 0, false, 0, 0, 0}, {-3, 1.5, true, 0, 0, 0}, {5, 3, false, 0, -0.5, 0.5}};
    curves[2] = {{-1, 0.5, false, 0, 0, 0}, {1, 2, false, 0, 0, -0.75}};
    curves[3] = {{0, 0, false, 0, 0, 0}, {kPi / 2, 2, false, 0, 0, 0}, {kPi, 4, true, 0, 0, 0}};
    curves[4] = {{kPi / 4, 0, false, 0, 0, 0}, {-kPi / 8, 3, false, 0.25, 0, 0}};
    curves[5] = {{0.1, 1, false, 0, 0, 0}};
    for (int c = 6; c < 9; ++c)
        curves[size_t(c)] = {{1, 0, false, 0, 0, 0}, {1 + 0.5 * (c - 5), 2, false, 0, 0, 0}};
    return curves;
}

std::string Number(double value)
{
    char text[64];
    // Nine significant digits, so both files carry the same rounded text; kPi / 2 becomes
    // "1.57079633".
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Version 2: per channel its key count and one line per key; turns in degrees.
std::string Version2(const Curves &curves, int post)
{
    // Frames 1 to 120 at 30 per second, one null, then the nine-channel count that version 2
    // expects after its motion line.
    std::string text = "LWSC\n2\n\nFirstFrame 1\nLastFrame 120\nFramesPerSecond 30\n\n"
                       "AddNullObject Mover\nObjectMotion (unnamed)\n  9\n";
    for (size_t c = 0; c < curves.size(); ++c) {
        text += "  " + std::to_string(curves[c].size()) + "\n";
        // Only heading, pitch and bank (channels 3 to 5) are written in degrees: kPi / 2 becomes
        // 90.
        const double scale = c >= 3 && c <= 5 ? 180.0 / kPi : 1.0;
        for (const Key &k : curves[c])
            text += "  " + Number(k.value * scale) + " " + Number(k.time) + " " + (k.linear ? "1" : "0") + " " +
                    Number(k.tension) + " " + Number(k.continuity) + " " + Number(k.bias) + "\n";
    }
    // Version 2 has one end behaviour for the whole motion, given after every channel; version 3
    // repeats it per channel in its Behaviors line.
    return text + "EndBehavior " + std::to_string(post) + "\n";
}

// Version 3: a channel block with an envelope each; linear spans are span type 3.
std::string Version3(const Curves &curves, int post)
{
    std::string text = "LWSC\n3\n\nFirstFrame 1\nLastFrame 120\nFramesPerSecond 30\n\n"
                       "AddNullObject Mover\nObjectMotion\nNumChannels 9\n";
    for (size_t c = 0; c < curves.size(); ++c) {
        text += "Channel " + std::to_string(c) + "\n{ Envelope\n  " + std::to_string(curves[c].size()) + "\n";
        for (const Key &k : curves[c])
            text += "  Key " + Number(k.value) + " " + Number(k.time) + " " + (k.linear ? "3" : "0") + " " +
                    Number(k.tension) + " " + Number(k.continuity) + " " + Number(k.bias) + " 0 0 0\n";
        // Pre behaviour 1 and the given post behaviour, so both files end each channel the same
        // way.
        text += "  Behaviors 1 " + std::to_string(post) + "\n}\n";
    }
    return text;
}

std::unique_ptr<CScene> Load(const TempDir &dir, const std::string &name, const std::string &text)
{
    // Both scenes share one temporary directory, so names must differ; the model is used without a
    // null check.
    WriteFile(dir.Path(name), text);
    std::unique_ptr<CLwsScene> model = ReadLwsScene(CString(dir.Path(name).c_str()), CString(name.c_str()), nullptr);
    return BuildLwsScene(nullptr, *model);
}

} // namespace

TEST(LwsVersion2, AgreesWithTheSameSceneSavedAsVersion3)
{
    const Curves curves = MakeCurves();
    for (int post : {1, 2}) { // hold the last key; repeat
        TempDir dir;
        // Collects messages raised while reading and building; none are expected from either file.
        MessageCapture capture;
        const std::unique_ptr<CScene> v2 = Load(dir, "v2.lws", Version2(curves, post));
        const std::unique_ptr<CScene> v3 = Load(dir, "v3.lws", Version3(curves, post));
        EXPECT_TRUE(capture.messages.empty());
        ASSERT_EQ(v2->GetNullsCount(), 1);
        ASSERT_EQ(v3->GetNullsCount(), 1);
        const CMotion *a = v2->GetNull(0)->GetMotion(0);
        const CMotion *b = v3->GetNull(0)->GetMotion(0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->GetChannelsCount(), 9);
        ASSERT_EQ(b->GetChannelsCount(), 9);
        bool moved = false;
        // Steps of 0.05 s from -0.5 s to 6 s go past the first and last keys (times 0 and 4), so
        // pre and post behaviours are compared as well as the spans.
        for (int step = -10; step <= 120; ++step) {
            const float t = float(step) * 0.05f;
            for (int c = 0; c < 9; ++c)
                EXPECT_NEAR(a->EvaluateChannel(c, t), b->EvaluateChannel(c, t), 1e-4f)
                    << "channel " << c << " at " << t << " s, post behaviour " << post;
            // Guards against both scenes agreeing only because channel 0 is constant.
            moved = moved || a->EvaluateChannel(0, t) != a->EvaluateChannel(0, 0);
        }
        EXPECT_TRUE(moved) << "the object moves";
        // Keys at their times: the first position key, then the linear one.
        EXPECT_NEAR(a->EvaluateChannel(0, 1), 4, 1e-4f);
        // Time 4 is the linear last key of value 6.
        EXPECT_NEAR(a->EvaluateChannel(0, 4), 6, 1e-4f);
        // The engine's channel 4 is the file's heading: half a turn at 4 s, in radians.
        EXPECT_NEAR(a->EvaluateChannel(4, 4), float(kPi), 1e-4f);
    }
}

TEST(LwsVersion2, AMotionBlockCutShortKeepsWhatWasRead)
{
    const std::string full = Version2(MakeCurves(), 1);
    // Cuts midway, just before channel 1's key count "  3" (so only channel 0 is whole), and just
    // before "EndBehavior".
    for (size_t cut : {full.size() / 2, full.find("  3\n"), full.rfind("EndBehavior")}) {
        TempDir dir;
        MessageCapture capture;
        const std::unique_ptr<CScene> scene = Load(dir, "cut.lws", full.substr(0, cut));
        ASSERT_EQ(scene->GetNullsCount(), 1) << cut;
        const CMotion *motion = scene->GetNull(0)->GetMotion(0);
        ASSERT_NE(motion, nullptr) << cut;
        // At least the fully read channel must survive each cut.
        EXPECT_GE(motion->GetChannelsCount(), 1) << cut;
        // Channel 0's second key (value 4 at time 1) must be kept in every cut.
        EXPECT_NEAR(motion->EvaluateChannel(0, 1), 4, 1e-4f) << cut;
    }
}
