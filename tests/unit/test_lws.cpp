/*
 * Tests the LightWave scene (LWS) text reader. The tests cover how IsLWS detects the version and
 * what it logs. They cover how unreadable or unsupported files give a message and an empty scene.
 * They cover how version 1 and version 3 keyword lines become meshes, nulls, lights, cameras,
 * bones, morphs and motion channels, and how ParentItem identifiers are split. They also cover the
 * scene dump written to the log and the number conversions. LoadLwsPath and LoadLwsText return the
 * scene together with the shown messages and the log text.
 */
#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_reader.h"
#include "lws_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns one key's value from one channel; item.motion and the channel are dereferenced
// unchecked, and keys.at throws if the key is missing.
float KeyValue(const CLwsItem &item, int channel, int key = 0)
{
    return item.motion->GetChannel(channel)->keys.at(static_cast<size_t>(key))->value;
}

TEST(Lws, IsLwsReadsTheVersion)
{
    TempDir dir;
    struct Case {
        const char *name;
        const char *text; // null: no file
        int version;
        const char *log;
    };
    // Expected results: -1 when the file cannot be opened, 0 for a wrong header or a version that
    // is not a positive number ("three" and "-1" alike), otherwise the version. CR LF line ends
    // are accepted, and the missing-file log line has no final newline.
    const Case cases[] = {
        {"missing.lws", nullptr, -1, "IsLWS: Can't open %s file."},
        {"text.lws", "LWOB\n3\n", 0, "IsLWS: File %s is not Lightwave mesh.\n"},
        {"short.lws", "LWS", 0, "IsLWS: File %s is not Lightwave mesh.\n"},
        {"v3.lws", "LWSC\n3\n\nFirstFrame 1\n", 3, "IsLWS: File %s is in version %d.\n"},
        {"v1crlf.lws", "LWSC\r\n1\r\n", 1, "IsLWS: File %s is in version %d.\n"},
        {"v5.lws", "LWSC\n5\n", 5, "IsLWS: File %s is in version %d.\n"},
        {"v0.lws", "LWSC\nthree\n", 0, "IsLWS: File %s is not Lightwave mesh.\n"},
        {"vneg.lws", "LWSC\n-1\n", 0, "IsLWS: File %s is not Lightwave mesh.\n"},
    };
    for (const Case &c : cases) {
        const std::string path = dir.Path(c.name);
        // The missing-file case writes nothing; every case uses its own file name, so none is left
        // over from another.
        if (c.text)
            WriteFile(path, c.text);
        const std::string logPath = path + ".log";
        {
            CLog log(logPath.c_str());
            EXPECT_EQ(IsLWS(CString(path), &log), c.version) << c.name;
        }
        char expected[512];
        // The expected line is the case's format filled with the path and version, and a format
        // without %d simply leaves the version unused.
        std::snprintf(expected, sizeof expected, c.log, path.c_str(), c.version);
        EXPECT_EQ(ReadFile(logPath), expected) << c.name;
    }
}

TEST(Lws, FilesThatCannotBeReadAreShownAndGiveAnEmptyScene)
{
    TempDir dir;
    struct Case {
        const char *text; // null: no file
        std::string message;
    };
    const std::string path = dir.Path("s.lws");
    const Case cases[] = {
        {nullptr, "Can't open " + path + "!"},
        {"LWOB\n", path + " is not Lightwave scene!"},
        {"LWSC\n6\nLoadObject a.lwo\n", "File Scenes\\s.lws is in version 6\nThis is not supported type yet!"},
        {"LWSC\n12\nLoadObjectLayer 1 a.lwo\n", "File Scenes\\s.lws is in version 12\nThis is not supported type yet!"},
    };
    for (const Case &c : cases) {
        // All cases share s.lws, so the file is removed first; otherwise the no-file case would
        // find the previous case's file.
        std::remove(path.c_str());
        if (c.text)
            WriteFile(path, c.text);
        // The second argument is the name shown in the version messages, which is why they say
        // Scenes\s.lws rather than the full path.
        const LoadedLws m = LoadLwsPath(path, "Scenes\\s.lws");
        EXPECT_EQ(m.messages, std::vector<std::string>{c.message});
        // Even a failed read still dumps an empty scene to the log ("Meshes count = 0"), but never
        // the format line.
        EXPECT_EQ(m.scene->format, 0);
        EXPECT_TRUE(m.scene->meshes.empty());
        EXPECT_TRUE(HasLogLine(m.log, "Meshes count = 0"));
        EXPECT_EQ(m.log.find("Format = LWS"), std::string::npos);
    }
}

TEST(Lws, Version1Scene)
{
    const LoadedLws m = LoadLwsPath(kLwsData + "scene_v1.lws");
    EXPECT_TRUE(m.messages.empty());
    const CLwsScene &s = *m.scene;
    EXPECT_EQ(s.format, 1);
    EXPECT_EQ(s.firstFrame, 1.0f);
    EXPECT_EQ(s.lastFrame, 60.0f);
    EXPECT_EQ(s.previewFirstFrame, 0.0f);
    EXPECT_EQ(s.previewFrameStep, 2.0f);
    EXPECT_EQ(s.framesPerSecond, 25.0f);

    ASSERT_EQ(s.meshes.size(), 2u);
    ASSERT_EQ(s.nulls.size(), 1u);
    ASSERT_EQ(s.lights.size(), 1u);
    ASSERT_EQ(s.cameras.size(), 1u);
    const CLwsMesh &box = *s.meshes[0];
    EXPECT_EQ(box.filePath, "Objects\\My Box.lwo");
    // Item numbers count every item in file order across kinds: mesh 0, null 1, mesh 2, light 3,
    // camera 4.
    EXPECT_EQ(box.itemNumber, 0);
    EXPECT_EQ(s.nulls[0]->itemNumber, 1);
    EXPECT_TRUE(s.nulls[0]->name.IsEmpty());
    EXPECT_EQ(s.meshes[1]->itemNumber, 2);
    EXPECT_EQ(s.lights[0]->itemNumber, 3);
    EXPECT_EQ(s.cameras[0]->itemNumber, 4);

    ASSERT_EQ(box.motion->GetChannelsCount(), 9);
    ASSERT_EQ(box.motion->GetChannel(0)->keys.size(), 2u);
    // The fourth and fifth values change places.
    const float expected[2][9] = {{0, 0, 0, 20, 10, 30, 1, 1, 1}, {1, 2, 3, 50, 40, 60, 2, 2, 2}};
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(KeyValue(box, c, k), expected[k][c]) << k << " " << c;
    // Channel 7's second key is checked as well: time 30, span type 0 and parameters 0..2 from the
    // file, while parameter 5 stays 0.
    const CLwsKey &second = *box.motion->GetChannel(7)->keys[1];
    EXPECT_EQ(second.time, 30.0f);
    EXPECT_EQ(second.spanType, 0);
    EXPECT_EQ(second.GetParameter(0), 0.5f);
    EXPECT_EQ(second.GetParameter(1), -0.5f);
    EXPECT_EQ(second.GetParameter(2), 0.25f);
    EXPECT_EQ(second.GetParameter(5), 0.0f);
    // Version 1 channels all get index 255.
    EXPECT_EQ(box.motion->GetChannel(0)->index, 255);

    // A key written on one line takes the next line too.
    const CLwsNull &pivot = *s.nulls[0];
    EXPECT_EQ(KeyValue(pivot, 2), 7.0f);
    EXPECT_EQ(pivot.motion->GetChannel(2)->keys[0]->time, 12.0f);
    // This mesh has no motion, but its parent fields were set: index 0 with type 0.
    EXPECT_EQ(s.meshes[1]->motion, nullptr);
    EXPECT_EQ(s.meshes[1]->parentIndex, 0);
    EXPECT_EQ(s.meshes[1]->parentType, 0u);

    EXPECT_EQ(KeyValue(*s.lights[0], 3), 90.0f);
    EXPECT_EQ(KeyValue(*s.cameras[0], 2), -5.0f);
    EXPECT_EQ(s.cameras[0]->zoomFactor, 3.2f);
    EXPECT_EQ(s.cameras[0]->targetIndex, 2);
    EXPECT_TRUE(HasLogLine(m.log, "Format = LWS 1"));
    EXPECT_TRUE(HasLogLine(m.log, "\tLight type - Distant."));
}

TEST(Lws, Version1ObjectMotionBeforeAnyObjectIsPassedOver)
{
    // ObjectMotion comes before any object, so its numbers are not taken as a motion. PARENTOBJECT
    // 3 also precedes the only object and changes nothing, so that mesh keeps parent index -1.
    const LoadedLws m = LoadLwsText("LWSC\n1\nObjectMotion (unnamed)\n9\n1\nLastFrame 7\n0 0 0 0 0\nPARENTOBJECT 3\n"
                              "LoadObject a.lwo\nTargetObject 5\n");
    const CLwsScene &s = *m.scene;
    EXPECT_EQ(s.lastFrame, 7.0f); // a line of the skipped block read as a keyword line
    ASSERT_EQ(s.meshes.size(), 1u);
    EXPECT_EQ(s.meshes[0]->motion, nullptr);
    EXPECT_EQ(s.meshes[0]->parentIndex, -1);
}

TEST(Lws, KeywordsMatchWhateverTheirCase)
{
    // The later FirstFrame 6 overrides firstframe 5. Leading blanks and a tab separator are
    // accepted. The zoomfactor before any camera is ignored, and "(Envelope)" gives the camera
    // zoom factor 0 plus a one-channel zoom motion. The object path keeps its spaces whole after
    // the layer number.
    const LoadedLws m = LoadLwsText("LWSC\n3\nfirstframe 5\nFirstFrame 6\nLASTFRAME 9\n  framesPerSecond\t24\n"
                              "addnullobject MixedCase\nzoomfactor 2\naddcamera\nZoomFactor (Envelope)\n"
                              "loadobjectlayer 2 dir\\with space\\m.lwo\n");
    const CLwsScene &s = *m.scene;
    EXPECT_EQ(s.firstFrame, 6.0f);
    EXPECT_EQ(s.lastFrame, 9.0f);
    EXPECT_EQ(s.framesPerSecond, 24.0f);
    ASSERT_EQ(s.nulls.size(), 1u);
    EXPECT_EQ(s.nulls[0]->name, "MixedCase");
    ASSERT_EQ(s.cameras.size(), 1u);
    EXPECT_EQ(s.cameras[0]->zoomFactor, 0.0f);
    ASSERT_NE(s.cameras[0]->zoomMotion, nullptr);
    EXPECT_EQ(s.cameras[0]->zoomMotion->GetChannelsCount(), 1);
    ASSERT_EQ(s.meshes.size(), 1u);
    EXPECT_EQ(s.meshes[0]->filePath, "dir\\with space\\m.lwo");
}

TEST(Lws, Version3Scene)
{
    TempDir dir;
    const LoadedLws m = LoadLwsPath(kLwsData + "scene_v3.lws");
    EXPECT_TRUE(m.messages.empty());
    const CLwsScene &s = *m.scene;
    EXPECT_EQ(s.format, 3);
    EXPECT_EQ(s.lastFrame, 90.0f);
    EXPECT_EQ(s.ambientRed, 0.5f);
    EXPECT_EQ(s.ambientBlue, 0.125f);
    EXPECT_EQ(s.ambientIntensity, 0.75f);

    ASSERT_EQ(s.meshes.size(), 2u);
    const CLwsMesh &box = *s.meshes[0];
    EXPECT_EQ(box.filePath, "Objects/Box Model.lwo");
    ASSERT_EQ(box.motion->GetChannelsCount(), 9);
    // Channels 3 and 4 change places; each keeps its own index.
    const int fileChannel[9] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    for (int c = 0; c < 9; ++c) {
        const CLwsChannel &channel = *box.motion->GetChannel(c);
        EXPECT_EQ(channel.index, fileChannel[c]);
        ASSERT_EQ(channel.keys.size(), 2u);
        EXPECT_EQ(channel.keys[1]->value, static_cast<float>(fileChannel[c] + 2));
        EXPECT_EQ(channel.keys[1]->time, 2.0f);
        EXPECT_EQ(channel.preBehaviour, 1);
        EXPECT_EQ(channel.postBehaviour, 1);
    }

    ASSERT_EQ(box.bones.size(), 1u);
    const CLwsBone &bone = *box.bones[0];
    // Bones take item numbers in the same sequence as other items: the bone is 1 between box 0 and
    // pivot 2.
    EXPECT_EQ(bone.itemNumber, 1);
    EXPECT_EQ(bone.name, "Root");
    EXPECT_EQ(bone.active, 0);
    EXPECT_EQ(bone.restPosition, CVector3(0, 1, 0));
    EXPECT_EQ(bone.restDirection, CVector3(0, 90, 0));
    EXPECT_EQ(bone.restLength, 1.5f);
    EXPECT_EQ(bone.strength, 2.0f);
    EXPECT_EQ(bone.scaleStrength, 1.0f);
    // Three channels: nothing to exchange.
    ASSERT_EQ(bone.motion->GetChannelsCount(), 3);
    EXPECT_EQ(KeyValue(bone, 1), 0.5f);
    // Bone parent fields come from a ParentItem identifier: type 4, index 2 and mesh number 1, as
    // in the 40020001 case below.
    EXPECT_EQ(bone.parentIndex, 2);
    EXPECT_EQ(bone.meshNumber, 1);
    EXPECT_EQ(bone.parentType, 4u);

    ASSERT_NE(box.morph, nullptr);
    EXPECT_NE(box.morph->channel, nullptr);
    EXPECT_EQ(box.morph->target, 2);
    EXPECT_EQ(box.morph->surfaces, 1);

    const CLwsNull &pivot = *s.nulls.at(0);
    EXPECT_EQ(pivot.itemNumber, 2);
    EXPECT_EQ(pivot.motion->GetChannelsCount(), 1);
    EXPECT_EQ(pivot.parentIndex, 0);
    EXPECT_EQ(pivot.parentType, 1u);
    EXPECT_EQ(s.meshes[1]->itemNumber, 3);
    EXPECT_EQ(s.meshes[1]->parentIndex, 2);

    const CLwsLight &sun = *s.lights.at(0);
    EXPECT_EQ(sun.itemNumber, 4);
    EXPECT_EQ(sun.name, "Sun");
    EXPECT_EQ(sun.type, 2);
    EXPECT_EQ(sun.green, 0.5f);
    EXPECT_EQ(sun.intensity, 0.8f);
    EXPECT_EQ(sun.targetIndex, 3);
    EXPECT_EQ(sun.parentIndex, 3);
    EXPECT_EQ(KeyValue(sun, 3), 0.25f);
    EXPECT_EQ(KeyValue(sun, 4), 0.5f);

    const CLwsCamera &camera = *s.cameras.at(0);
    EXPECT_EQ(camera.itemNumber, 5);
    EXPECT_EQ(camera.targetIndex, 2);
    EXPECT_EQ(KeyValue(camera, 2), -8.0f);
    ASSERT_NE(camera.zoomMotion, nullptr);

    for (const char *line : {"Bone found!", "Bone name: Root", "Format = LWS 3", "Ambient color green component = 0.250000",
                             "Cameras count = 1", "Lights count = 1", "Meshes count = 2", "\tName = Sun",
                             "\tParent item is 3 mesh", "\tLight type - Spot.", "\tTarget object(item) index = 3",
                             "\t\tParent item is 2 bone", "\t\tBone belongs to mesh nr 1", "\t\tActive = false",
                             "\t\tRest Direction = 0.000000,90.000000,0.000000"})
        EXPECT_TRUE(HasLogLine(m.log, line)) << line;
}

TEST(Lws, ParentItemIdentifiers)
{
    struct Case {
        const char *item; // lines that make the item
        const char *identifier;
        int32_t parentIndex;
        uint32_t parentType;
        int32_t meshNumber; // bones only
    };
    // Identifiers are hex: the first digit gives the type and the rest the index, for example
    // 2000001a gives type 2, index 26 and lowercase is accepted. For a bone parent, 40020001 gives
    // index 2 and mesh number 1. Characters that are not hex digits add nothing, so 1zz0000F gives
    // 15.
    const Case cases[] = {
        {"AddLight", "10000003", 3, 1, 0},
        {"AddCamera", "2000001a", 26, 2, 0},
        {"LoadObjectLayer 1 a.lwo", "3FFFFFFF", 0xFFFFFFF, 3, 0},
        {"AddNullObject N", "10000010", 16, 1, 0},
        {"LoadObjectLayer 1 a.lwo\nAddBone", "40020001", 2, 4, 1},
        {"LoadObjectLayer 1 a.lwo\nAddBone", "10000005", 5, 1, 0},
        {"AddLight", "50000003", 0, 0, 0}, // another kind: index 0, type kept
        {"AddLight", "1", 0, 1, 0},        // short identifier: the missing digits are 0
        {"AddLight", "1zz0000F", 15, 1, 0},
    };
    for (const Case &c : cases) {
        const LoadedLws m = LoadLwsText(std::string("LWSC\n3\n") + c.item + "\nParentItem " + c.identifier + "\n");
        const CLwsScene &s = *m.scene;
        // The item to check is whichever one the case made: a light, camera or null first, then
        // the mesh's bone, else the mesh itself.
        const CLwsItem *item = nullptr;
        if (!s.lights.empty())
            item = s.lights[0].get();
        else if (!s.cameras.empty())
            item = s.cameras[0].get();
        else if (!s.nulls.empty())
            item = s.nulls[0].get();
        else if (!s.meshes.at(0)->bones.empty())
            item = s.meshes[0]->bones[0].get();
        else
            item = s.meshes[0].get();
        EXPECT_EQ(item->parentIndex, c.parentIndex) << c.identifier;
        EXPECT_EQ(item->parentType, c.parentType) << c.identifier;
        if (const auto *bone = dynamic_cast<const CLwsBone *>(item)) {
            EXPECT_EQ(bone->meshNumber, c.meshNumber) << c.identifier;
        }
    }
    // Before the first item nothing changes.
    const LoadedLws none = LoadLwsText("LWSC\n3\nParentItem 10000001\nAddLight\n");
    EXPECT_EQ(none.scene->lights.at(0)->parentIndex, -1);
}

TEST(Lws, KeywordsNamingAMissingItemAreIgnored)
{
    // Every keyword here names a light, bone, morph or camera that does not exist yet, so all are
    // ignored. The light added last keeps its defaults: an empty name, red 1, item number 0 and no
    // motion.
    const LoadedLws m = LoadLwsText("LWSC\n3\nLightName X\nLightColor 0 0 0\nBoneName B\nAddBone\nMorphTarget 4\n"
                              "CameraMotion\nNumChannels 1\nChannel 0\nAddLight\n");
    ASSERT_EQ(m.scene->lights.size(), 1u);
    EXPECT_TRUE(m.scene->lights[0]->name.IsEmpty());
    EXPECT_EQ(m.scene->lights[0]->red, 1.0f);
    EXPECT_EQ(m.scene->lights[0]->itemNumber, 0);
    EXPECT_EQ(m.scene->lights[0]->motion, nullptr);
}

TEST(Lws, CountsBeyondTheFileEndStopAtIt)
{
    // The counts of 2000000000 stop at the file's end, giving one channel with one key. "Key 1 2
    // 3" reads value 1, time 2 and span type 3.
    const LoadedLws v3 = LoadLwsText("LWSC\n3\nAddNullObject N\nObjectMotion\nNumChannels 2000000000\nChannel 0\n{ Envelope\n"
                               "  2000000000\n  Key 1 2 3 0 0 0 0 0 0\n");
    const CLwsMotion &motion = *v3.scene->nulls.at(0)->motion;
    ASSERT_EQ(motion.GetChannelsCount(), 1);
    EXPECT_EQ(motion.GetChannel(0)->keys.size(), 1u);
    EXPECT_EQ(motion.GetChannel(0)->keys[0]->spanType, 3);

    // A version 1 motion line holds one value for each of the 9 channels followed by the key
    // fields, so a key count of INT32_MAX still yields exactly one key per channel.
    const LoadedLws v1 = LoadLwsText("LWSC\n1\nCameraMotion\n9\n2147483647\n1 2 3 4 5 6 7 8 9 10 0 0 0 0\n");
    ASSERT_EQ(v1.scene->cameras.size(), 1u);
    EXPECT_EQ(v1.scene->cameras[0]->motion->GetChannel(8)->keys.size(), 1u);
}

TEST(Lws, LongLinesAreReadInPieces)
{
    // A line longer than the buffer continues as the next line: its tail is read as a keyword line.
    const LoadedLws m = LoadLwsText("LWSC\n3\nAddNullObject " + std::string(1023 - 14, 'x') + "LastFrame 42\n");
    ASSERT_EQ(m.scene->nulls.size(), 1u);
    EXPECT_EQ(m.scene->nulls[0]->name.GetLength(), 1023 - 14);
    EXPECT_EQ(m.scene->lastFrame, 42.0f);
}

TEST(Lws, DumpOfASmallScene)
{
    // The light's motion key reads as value 2, time 0.5 and span type 1 with six parameters, and
    // "Behaviors 2 3" sets pre 2 and post 3. The mesh's ParentItem 10000000 is dumped as "Parent
    // item is 0 mesh". The camera without motion dumps an empty block, while the light prints "No
    // Motion!!!" and rejects type 7.
    const LoadedLws m = LoadLwsText("LWSC\n3\nLoadObjectLayer 1 m.lwo\nParentItem 10000000\nObjectMotion\nNumChannels 1\n"
                              "Channel 4\n{ Envelope\n  1\n  Key 2 0.5 1 0.1 0.2 0.3 0.4 0.5 0.6\n  Behaviors 2 3\n}\n"
                              "AddCamera\nAddLight\nLightType 7\n");
    const std::string rule = "+------------------------------------------------------+\n";
    auto section = [&rule](const char *title) { return "\n" + rule + "\t" + title + "\n" + rule + "\n"; };
    const std::string expected = section("Global") + "Format = LWS 3\nAmbient color red component = 1.000000\n"
                                 "Ambient color green component = 1.000000\nAmbient color blue component = 1.000000\n"
                                 "Ambient color intensity = 1.000000\n" +
                                 section("Cameras") + "Cameras count = 1\nCamera nr 0\n{\n}\n" + section("Lights") +
                                 "Lights count = 1\nLight nr 0\n{\n\tName = \n\tNo Motion!!!\n\tLight type not supported!\n"
                                 "\tLight color red component = 1.000000\n\tLight color green component = 1.000000\n"
                                 "\tLight color blue component = 1.000000\n\tLight intensity = 1.000000\n}\n" +
                                 section("Meshes") +
                                 "Meshes count = 1\nMesh nr 0\n{\n\tName = \n\tParent item is 0 mesh\n\tIndex:\t4\n"
                                 "\tPre:\t2\n\tPost:\t3\n\tKeys:\n\tTime:\t0.500000\n\tValue:\t2.000000\n\tSpantype:\t1\n"
                                 "\tParam 0: 0.100000\n\tParam 1: 0.200000\n\tParam 2: 0.300000\n\tParam 3: 0.400000\n"
                                 "\tParam 4: 0.500000\n\tParam 5: 0.600000\n\t\n}\n";
    EXPECT_EQ(m.log, expected);
}

TEST(Lws, NumberConversions)
{
    // LwsToInt reads a leading integer and clamps it to the int32 range; empty or non-numeric text
    // gives 0.
    EXPECT_EQ(LwsToInt(""), 0);
    EXPECT_EQ(LwsToInt("(ENVELOPE)"), 0);
    EXPECT_EQ(LwsToInt("12abc"), 12);
    EXPECT_EQ(LwsToInt("99999999999"), INT32_MAX);
    EXPECT_EQ(LwsToInt("-99999999999"), INT32_MIN);
    // LwsToFloat reads the leading number, exponent included, and ignores the rest; text with no
    // number gives 0.
    EXPECT_EQ(LwsToFloat("2.5e1x"), 25.0f);
    EXPECT_EQ(LwsToFloat("junk"), 0.0f);
}

} // namespace
