// Scene files of versions 2, 4 and 5: items, ids and parents, envelope blocks, skipped blocks,
// hostile text, and the same motion read from a version 3 and a version 5 file.
#include "foundation/qim_envelope.h"
#include "foundation/qim_log.h"
#include "foundation/qim_value.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_build.h"
#include "importers/lightwave/qim_lws_reader.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "lws_test_support.h"
#include "test_support.h"
#include "world3d/qim_camera.h"
#include "world3d/qim_light.h"
#include "world3d/qim_motion.h"
#include "world3d/qim_object3d.h"
#include "world3d/qim_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// An envelope block of the given "Key" lines, with their count.
std::string Envelope(const std::string &keys, const std::string &behaviours = "1 1")
{
    size_t count = 0;
    // Counts each "Key " occurrence, searching again from one past the last hit; two key lines
    // give "  2".
    for (size_t at = keys.find("Key "); at != std::string::npos; at = keys.find("Key ", at + 1))
        ++count;
    return "{ Envelope\n  " + std::to_string(count) + "\n" + keys + "  Behaviors " + behaviours + "\n}\n";
}

// A motion block of `count` channels whose channel c holds one key of value c.
std::string Motion(int count)
{
    // Channel c's single key has value c at time 0, so a value shows which file channel it came
    // from.
    std::string text = "NumChannels " + std::to_string(count) + "\n";
    for (int c = 0; c < count; ++c)
        text += "Channel " + std::to_string(c) + "\n" + Envelope("  Key " + std::to_string(c) + " 0 0 0 0 0 0 0 0\n");
    return text;
}

const CLwsKey &KeyOf(const CLwsItem &item, int channel, int key = 0)
{
    // at() throws when the key index is past the channel's keys; the channel itself is
    // dereferenced unchecked.
    return *item.motion->GetChannel(channel)->keys.at(static_cast<size_t>(key));
}

constexpr float kPi = 3.14159265358979f;

} // namespace

TEST(LwsVersions, Version5SceneGivesItemsByIdAndResolvesParents)
{
    // Reads a stored test file and returns the model with its messages and log.
    const LoadedLws m = LoadLwsPath(kLwsData + "scene_v5.lws");
    EXPECT_TRUE(m.messages.empty());
    const CLwsScene &s = *m.scene;
    EXPECT_EQ(s.format, 5);
    EXPECT_FLOAT_EQ(s.framesPerSecond, 30);
    EXPECT_FLOAT_EQ(s.ambientBlue, 0.125f);
    EXPECT_FLOAT_EQ(s.ambientIntensity, 0.75f);
    // The plug-in block's lines ("AddLight", "LoadObjectLayer", "ObjectMotion") made nothing.
    ASSERT_EQ(s.meshes.size(), 1u);
    ASSERT_EQ(s.nulls.size(), 2u);
    ASSERT_EQ(s.lights.size(), 1u);
    ASSERT_EQ(s.cameras.size(), 1u);

    const CLwsMesh &mesh = *s.meshes[0];
    EXPECT_EQ(mesh.filePath, CString("Objects/Box Model.lwo"));
    // Item ids are read from their hexadecimal tokens.
    EXPECT_EQ(mesh.itemId, 0x10000000u);
    ASSERT_EQ(mesh.motion->GetChannelsCount(), 3);
    // Key 1 of channel 0 is a linear span (type 3) at time 2; the channel's post behaviour is 2.
    EXPECT_EQ(KeyOf(mesh, 0, 1).spanType, 3);
    EXPECT_FLOAT_EQ(KeyOf(mesh, 0, 1).time, 2);
    EXPECT_EQ(mesh.motion->GetChannel(0)->postBehaviour, 2);

    // Expected parent index and parent type for each item, checked against what the reader
    // resolved from the ParentItem ids.
    struct Parent {
        const CLwsItem *item;
        int32_t index;
        uint32_t type;
    };
    const Parent parents[] = {
        {&mesh, 2, CLwsItem::kParentMesh},          // "Root", named before it appears
        {s.nulls[0].get(), 0, CLwsItem::kParentMesh}, // the box
        {s.nulls[1].get(), -1, CLwsItem::kParentNone}, // an id no item holds
        {s.lights[0].get(), 1, CLwsItem::kParentMesh}, // "Pivot Null"
        {s.cameras[0].get(), 0, CLwsItem::kParentLight},
    };
    for (const Parent &p : parents) {
        EXPECT_EQ(p.item->parentIndex, p.index) << p.item->itemNumber;
        EXPECT_EQ(p.item->parentType, p.type) << p.item->itemNumber;
    }

    EXPECT_EQ(s.nulls[0]->name, CString("Pivot Null"));
    EXPECT_EQ(s.nulls[1]->name, CString("Root"));
    const CLwsLight &light = *s.lights[0];
    EXPECT_EQ(light.name, CString("Key Light"));
    EXPECT_EQ(light.itemId, 0x20000000u);
    EXPECT_EQ(light.type, 2);
    EXPECT_FLOAT_EQ(light.green, 0.5f);
    EXPECT_FLOAT_EQ(light.intensity, 0.8f); // the first key of its envelope
    ASSERT_EQ(light.motion->GetChannelsCount(), 9);
    EXPECT_FLOAT_EQ(KeyOf(light, 3).value, 0.25f); // pitch and heading exchanged
    EXPECT_FLOAT_EQ(KeyOf(light, 4).value, 0.5f);

    const CLwsCamera &camera = *s.cameras[0];
    EXPECT_EQ(camera.name, CString("Main Camera"));
    ASSERT_EQ(camera.motion->GetChannelsCount(), 6);
    EXPECT_FLOAT_EQ(KeyOf(camera, 3).value, 0.2f);
    // The zoom envelope is kept apart from the camera's motion.
    ASSERT_TRUE(camera.zoomMotion);
    ASSERT_EQ(camera.zoomMotion->GetChannel(0)->keys.size(), 2u);
    EXPECT_FLOAT_EQ(camera.zoomMotion->GetChannel(0)->keys[1]->value, 1.6f);

    EXPECT_TRUE(HasLogLine(m.log, "Format = LWS 5"));
    EXPECT_TRUE(HasLogLine(m.log, "\tParent item is 1 mesh"));

    // Built: every item an object, linked to the parent its id named.
    std::unique_ptr<CScene> built = BuildLwsScene(nullptr, s);
    // One mesh, two nulls, one light and one camera give five objects.
    ASSERT_EQ(built->GetObjectsCount(), 5);
    const CObject3D *shape = built->GetShape(0);
    ASSERT_NE(shape->GetParent(), nullptr);
    EXPECT_EQ(shape->GetParent()->GetName(), CString("ROOT"));
    // The links form the chain mesh, null, light, camera, while the second null stays at the root.
    EXPECT_EQ(built->GetNull(0)->GetParent(), shape);
    EXPECT_EQ(built->GetNull(1)->GetParent(), nullptr);
    EXPECT_EQ(built->GetLight(0)->GetParent(), built->GetNull(0));
    EXPECT_EQ(built->GetCamera(0)->GetParent(), built->GetLight(0));
}

TEST(LwsVersions, ChannelCountsOneToNine)
{
    for (int version : {4, 5})
        for (int count = 1; count <= 9; ++count) {
            // Each motion is followed by a ParentItem line, which must still be read as a keyword
            // once the channels end.
            const LoadedLws m = LoadLwsText("LWSC\n" + std::to_string(version) + "\nAddNullObject 10000000 N\nObjectMotion\n" +
                                      Motion(count) + "ParentItem 10000000\n");
            const CLwsNull &null = *m.scene->nulls.at(0);
            ASSERT_TRUE(null.motion) << count;
            ASSERT_EQ(null.motion->GetChannelsCount(), count) << count;
            for (int c = 0; c < count; ++c) {
                // Channels 3 and 4 change places once there are five.
                const int fileChannel = count >= 5 && (c == 3 || c == 4) ? 7 - c : c;
                // The channel's index holds its number in the file, not its place in the motion.
                EXPECT_EQ(null.motion->GetChannel(c)->index, fileChannel) << count << " " << c;
                EXPECT_FLOAT_EQ(KeyOf(null, c).value, static_cast<float>(fileChannel)) << count << " " << c;
            }
            // The line after the motion is read as a keyword again.
            EXPECT_EQ(null.parentType, CLwsItem::kParentMesh) << count;
        }
}

TEST(LwsVersions, EverySpanTypeAndBehaviourReachesTheEnvelope)
{
    for (int behaviour = 0; behaviour <= 5; ++behaviour) {
        std::string keys;
        // Key `span` has value span * 10, time span and span type span, then six parameters 0.1 to
        // 0.6.
        for (int span = 0; span <= 5; ++span)
            keys += "  Key " + std::to_string(span * 10) + " " + std::to_string(span) + " " + std::to_string(span) +
                    " 0.1 0.2 0.3 0.4 0.5 0.6\n";
        // Behaviour 2 gives "2 3": pre behaviour 2 and post behaviour 3.
        const std::string behaviours = std::to_string(behaviour) + " " + std::to_string(5 - behaviour);
        const LoadedLws m = LoadLwsText("LWSC\n4\nAddNullObject 10000000 N\nObjectMotion\nNumChannels 1\nChannel 0\n" +
                                  Envelope(keys, behaviours));
        // Converts the reader's motion into the engine's motion, where the envelope accessors are
        // checked.
        std::unique_ptr<CMotion> motion = ConvertLwsMotion(*m.scene->nulls.at(0)->motion);
        const CEnvelope &envelope = *motion->GetChannel(0)->GetEnvelope();
        EXPECT_EQ(envelope.GetPreBehaviour(), behaviour);
        EXPECT_EQ(envelope.GetPostBehaviour(), 5 - behaviour);
        ASSERT_EQ(envelope.GetKeysCount(), 6);
        for (int span = 0; span <= 5; ++span) {
            EXPECT_EQ(envelope.GetKeySpanType(span), span);
            EXPECT_FLOAT_EQ(envelope.GetKeyTime(span), static_cast<float>(span));
            EXPECT_FLOAT_EQ(envelope.GetKeyValue(span), static_cast<float>(span * 10));
            // Parameter index i holds the (i + 1)-th field after the span type: index 3 is 0.4 and
            // index 5 is 0.6.
            EXPECT_FLOAT_EQ(envelope.GetKeyParameter(span, 3), 0.4f);
            EXPECT_FLOAT_EQ(envelope.GetKeyParameter(span, 5), 0.6f);
        }
    }
}

namespace {

// One scene in version 3 or 5 form: a box moving along x with behaviours and every span shape,
// turning, under a null that moves too.
std::string OrbitScene(int version)
{
    // Versions from 4 on write item ids on the item lines; version 3 writes names only.
    const bool v5 = version >= 4;
    // Six keys of span types 0 to 5, the last at time 3, with pre behaviour 3 and post behaviour 2
    // (repeat).
    const std::string x = Envelope("  Key 0 0 0 0 0 0 0 0 0\n  Key 2 0.5 1 0 0 0 0 1.5 0\n  Key 1 1 2 0 0 0 -1 0 0\n"
                                   "  Key 4 1.5 3 0 0 0 0 0 0\n  Key 3 2 4 0 0 0 0 0 0\n  Key 0 3 5 0.2 0.5 0.3 0.1 0 0\n",
                                   "3 2");
    std::string box = "NumChannels 9\n";
    for (int c = 0; c < 9; ++c) {
        std::string envelope = x;
        // Channel 1 has tension, continuity and bias on its first key and behaviours 4 and 5.
        if (c == 1)
            envelope = Envelope("  Key 1 0 0 0.5 -0.5 0.2 0 0 0\n  Key -1 1 0 0 0 0 0 0 0\n  Key 2 2 0 1 0 0 0 0 0\n", "4 5");
        else if (c == 3)
            envelope = Envelope("  Key 0 0 0 0 0 0 0 0 0\n  Key 1.5 2 0 0 0 0 0 0 0\n", "1 3");
        else if (c == 4)
            envelope = Envelope("  Key 0.25 0 4 0 0 0 0 0 0\n  Key -0.5 1 4 0 0 0 0 0 0\n", "0 0");
        else if (c >= 5)
            envelope = Envelope("  Key " + std::to_string(c - 4) + " 0 0 0 0 0 0 0 0\n");
        box += "Channel " + std::to_string(c) + "\n" + envelope;
    }
    std::string pivot = "NumChannels 3\nChannel 0\n" +
                        Envelope("  Key 0 0 0 0 0 0 0 0 0\n  Key 10 3 3 0 0 0 0 0 0\n", "0 4") + "Channel 1\n" +
                        Envelope("  Key 5 0 0 0 0 0 0 0 0\n") + "Channel 2\n" + Envelope("  Key 0 0 0 0 0 0 0 0 0\n");
    // The final ParentItem follows the box's motion, so it parents the box, the last item read;
    // both forms must link it to Pivot.
    return "LWSC\n" + std::to_string(version) + "\nFirstFrame 0\nLastFrame 90\nFramesPerSecond 30\n" +
           (v5 ? "AddNullObject 10000000 Pivot\n" : "AddNullObject Pivot\n") + "ObjectMotion\n" + pivot +
           (v5 ? "LoadObjectLayer 1 10000001 box.lwo\n" : "LoadObjectLayer 1 box.lwo\n") + "ObjectMotion\n" + box +
           "ParentItem 10000000\n";
}

} // namespace

TEST(LwsVersions, Version3AndVersion5OfOneSceneEvaluateAlike)
{
    const LoadedLws v3 = LoadLwsText(OrbitScene(3));
    const LoadedLws v5 = LoadLwsText(OrbitScene(5));
    std::unique_ptr<CScene> a = BuildLwsScene(nullptr, *v3.scene);
    std::unique_ptr<CScene> b = BuildLwsScene(nullptr, *v5.scene);
    ASSERT_EQ(a->GetObjectsCount(), 2);
    ASSERT_EQ(b->GetObjectsCount(), 2);
    EXPECT_EQ(a->GetShape(0)->GetParent(), a->GetNull(0));
    EXPECT_EQ(b->GetShape(0)->GetParent(), b->GetNull(0));
    // Counts comparisons so the test fails if the loops never ran.
    int compared = 0;
    for (int i = 0; i < 2; ++i) {
        const CMotion &ma = *a->GetObject(i)->GetMotion(0);
        const CMotion &mb = *b->GetObject(i)->GetMotion(0);
        ASSERT_EQ(ma.GetChannelsCount(), mb.GetChannelsCount());
        // Steps of 0.125 are exact in binary, so both motions see identical times and are compared
        // with exact equality, not a tolerance.
        for (float t = -7.0f; t <= 13.0f; t += 0.125f)
            for (int c = 0; c < ma.GetChannelsCount(); ++c) {
                EXPECT_EQ(ma.EvaluateChannel(c, t), mb.EvaluateChannel(c, t)) << i << " " << c << " at " << t;
                ++compared;
            }
    }
    EXPECT_GT(compared, 0);
    // The x channel repeats after its last key and the box's heading (file channel 3) sits at 3.
    const CMotion &box = *b->GetShape(0)->GetMotion(0);
    // With keys from 0 to 3 and post behaviour repeat, 7.5 s falls on the same point as 1.5 s (7.5
    // - 6).
    EXPECT_FLOAT_EQ(box.EvaluateChannel(0, 7.5f), box.EvaluateChannel(0, 1.5f));
    EXPECT_FLOAT_EQ(box.EvaluateChannel(4, 2.0f), 1.5f);
}

TEST(LwsVersions, UnknownBlocksAreSkippedByTheirBraces)
{
    // The NodeGraph block holds a nested block and a quoted "}", and the loose envelope holds an
    // AddCamera line; nothing inside either may make an item.
    const LoadedLws m = LoadLwsText("LWSC\n5\nAddNullObject 10000000 A\n"
                              "NodeGraph {\n  AddNullObject 10000009 Inside\n  { Nested\n    AddLight 20000000\n  }\n"
                              "  Comment \"a } inside quotes\"\n}\n"
                              "{ Envelope\n  1\n  Key 1 0 0 0 0 0 0 0 0\n  AddCamera 30000000\n}\n"
                              "AddNullObject 10000001 B\n");
    ASSERT_EQ(m.scene->nulls.size(), 2u);
    EXPECT_EQ(m.scene->nulls[1]->name, CString("B"));
    EXPECT_TRUE(m.scene->lights.empty());
    EXPECT_TRUE(m.scene->cameras.empty());
}

TEST(LwsVersions, HostileFilesStayWithinTheModel)
{
    // Each case gives the text, the expected null count, and the channel and key counts of the
    // first null's motion.
    struct Case {
        const char *what;
        std::string text;
        size_t nulls;
        int channels; // of the first null's motion, -1 when it has none
        size_t keys;  // of that motion's first channel
    };
    const Case cases[] = {
        {"block never closed", "LWSC\n5\nAddNullObject 10000000 A\nPlugin {\n{\nAddNullObject 10000001 B\n", 1, -1, 0},
        {"envelope never closed",
         "LWSC\n5\nAddNullObject 10000000 A\nObjectMotion\nNumChannels 2\nChannel 0\n{ Envelope\n  9\n"
         "  Key 1 0 0 0 0 0 0 0 0\nAddNullObject 10000001 B\n",
         1, 1, 1},
        {"counts beyond the keys",
         "LWSC\n4\nAddNullObject 10000000 A\nObjectMotion\nNumChannels 2000000000\nChannel 0\n{ Envelope\n"
         "  2000000000\n  Key 1 2 3\n  Behaviors 300 -7\n}\nAddNullObject 10000001 B\n",
         2, 1, 1},
        {"closing braces with no block", "LWSC\n5\n}\n}}\nAddNullObject 10000000 A\n}\nAddNullObject 10000001 B\n", 2, -1, 0},
        {"channel without envelope",
         "LWSC\n5\nAddNullObject 10000000 A\nObjectMotion\nNumChannels 3\nChannel 0\nChannel 999\n"
         "AddNullObject 10000001 B\nParentItem zz\nParentItem 123456789\nParentItem 0\n",
         2, 2, 0},
        {"motion and parent before any item",
         "LWSC\n5\nObjectMotion\nNumChannels 1\nChannel 0\n" + Envelope("  Key 1 0 0 0 0 0 0 0 0\n") +
             "ParentItem 10000000\nLightMotion\nCameraMotion\nBoneMotion\nAddBone 40000000\nAddNullObject 10000000 A\n",
         1, -1, 0},
    };
    for (const Case &c : cases) {
        const LoadedLws m = LoadLwsText(c.text);
        ASSERT_EQ(m.scene->nulls.size(), c.nulls) << c.what;
        const CLwsNull &first = *m.scene->nulls[0];
        EXPECT_EQ(first.name, CString("A")) << c.what;
        if (c.channels < 0) {
            EXPECT_FALSE(first.motion) << c.what;
            continue;
        }
        ASSERT_TRUE(first.motion) << c.what;
        ASSERT_EQ(first.motion->GetChannelsCount(), c.channels) << c.what;
        EXPECT_EQ(first.motion->GetChannel(0)->keys.size(), c.keys) << c.what;
        for (const auto &null : m.scene->nulls)
            EXPECT_EQ(null->parentIndex, -1) << c.what;
        // Whatever was read builds and evaluates.
        std::unique_ptr<CScene> built = BuildLwsScene(nullptr, *m.scene);
        // Every null of the model becomes one built object.
        EXPECT_EQ(built->GetObjectsCount(), static_cast<int>(c.nulls)) << c.what;
    }
}

TEST(LwsVersions, Version2SceneReadsItsChannelBlocksInSecondsAndRadians)
{
    const LoadedLws m = LoadLwsPath(kLwsData + "scene_v2.lws");
    EXPECT_TRUE(m.messages.empty());
    const CLwsScene &s = *m.scene;
    EXPECT_EQ(s.format, 2);
    EXPECT_TRUE(HasLogLine(m.log, "Format = LWS 2"));
    EXPECT_FLOAT_EQ(s.ambientRed, 1);
    EXPECT_FLOAT_EQ(s.ambientIntensity, 0.25f);
    ASSERT_EQ(s.meshes.size(), 1u);
    ASSERT_EQ(s.nulls.size(), 1u);
    ASSERT_EQ(s.lights.size(), 1u); // "AddLight" and its motion make one light
    ASSERT_EQ(s.cameras.size(), 1u);

    const CLwsMesh &mesh = *s.meshes[0];
    // The path keeps its backslash as written.
    EXPECT_EQ(mesh.filePath, CString("Objects\\Box Model.lwo"));
    ASSERT_EQ(mesh.motion->GetChannelsCount(), 9);
    EXPECT_FLOAT_EQ(KeyOf(mesh, 0, 1).value, 3);
    EXPECT_FLOAT_EQ(KeyOf(mesh, 0, 1).time, 1); // seconds, as written
    // File channel 3 (heading) in degrees lands in engine channel 4 in radians: 90 degrees becomes
    // kPi / 2.
    EXPECT_FLOAT_EQ(KeyOf(mesh, 4, 0).value, kPi / 2); // heading 90 degrees
    EXPECT_FLOAT_EQ(KeyOf(mesh, 3, 0).value, kPi / 4); // pitch 45 degrees
    EXPECT_FLOAT_EQ(KeyOf(mesh, 4, 1).value, kPi);
    EXPECT_EQ(KeyOf(mesh, 0, 0).spanType, 0);
    EXPECT_EQ(KeyOf(mesh, 0, 1).spanType, 3); // the linear flag
    for (int c = 0; c < 9; ++c) {
        // Every channel gets pre behaviour 1 and the single end behaviour 2.
        EXPECT_EQ(mesh.motion->GetChannel(c)->preBehaviour, 1);
        EXPECT_EQ(mesh.motion->GetChannel(c)->postBehaviour, 2); // "EndBehavior 2"
    }

    const CLwsNull &null = *s.nulls[0];
    EXPECT_EQ(null.name, CString("Pivot Null"));
    // The null's parent is mesh index 0, and the mesh has none.
    EXPECT_EQ(null.parentIndex, 0);
    EXPECT_EQ(mesh.parentIndex, -1);
    EXPECT_FLOAT_EQ(KeyOf(null, 1).value, 5);

    const CLwsLight &light = *s.lights[0];
    EXPECT_EQ(light.name, CString("Light"));
    ASSERT_TRUE(light.motion);
    EXPECT_FLOAT_EQ(KeyOf(light, 1).value, 10);
    EXPECT_FLOAT_EQ(light.green, 0.2f);
    EXPECT_FLOAT_EQ(light.intensity, 0.8f);
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(s.cameras[0]->zoomFactor, 3.2f);

    // The built box repeats its one-second move.
    std::unique_ptr<CScene> built = BuildLwsScene(nullptr, s);
    const CMotion &box = *built->GetShape(0)->GetMotion(0);
    EXPECT_FLOAT_EQ(box.EvaluateChannel(0, 0.5f), 1.5f);
    // At 1.5 s the box is where it was at 0.5 s.
    EXPECT_FLOAT_EQ(box.EvaluateChannel(0, 1.5f), 1.5f);
    // The parent index read above links the built null to the shape.
    EXPECT_EQ(built->GetNull(0)->GetParent(), built->GetShape(0));
}

TEST(LwsVersions, ItemIds)
{
    struct Case {
        const char *token;
        bool valid;
        uint32_t id;
    };
    // Up to eight hexadecimal digits in either case are accepted; an empty token, nine digits, a
    // non-hex character or a sign is rejected.
    const Case cases[] = {
        {"10000000", true, 0x10000000u}, {"4002000f", true, 0x4002000Fu}, {"FFFFFFFF", true, 0xFFFFFFFFu},
        {"3", true, 3},                  {"", false, 0},                   {"100000000", false, 0},
        {"1000000g", false, 0},          {"-1", false, 0},
    };
    for (const Case &c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(LwsItemId(c.token, id), c.valid) << c.token;
        // The id is checked only on success, since nothing is expected of it after a rejection.
        if (c.valid) {
            EXPECT_EQ(id, c.id) << c.token;
        }
    }
}
