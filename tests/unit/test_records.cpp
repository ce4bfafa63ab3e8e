/*
 * Tests the binary records for keys, values, envelopes and motions. Writers take a FILE*, readers
 * return an owned object or null, and the key and envelope files add a four-byte tag at the front.
 * Bytes and ReadFrom run writers and readers through a temporary file, so tests can compare exact
 * bytes built with Le32 and F32. From the checks: a key record is 36 bytes (value, time, span
 * byte, three padding bytes, six parameters); a value record is a flag byte and a float, followed
 * by an envelope body when the flag is 1; an envelope body is a pre-behaviour byte, a
 * post-behaviour byte, a 16-bit key count and the keys; a motion record is a length float and a
 * 32-bit channel count, followed by value records.
 */
#include "platform/system/qim_message_sink.h"
#include "test_support.h"
#include "world3d/qim_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The parameters are time + 0.25, + 0.5, and so on up to + 1.5, so each key's six parameters
// differ from each other and from other keys', and a misplaced field shows up.
std::unique_ptr<CKey> MakeKey(float time, float value, uint8_t span = SPAN_LINEAR)
{
    auto key = std::make_unique<CKey>();
    key->SetTime(time);
    key->SetValue(value);
    key->SetSpanType(span);
    for (int i = 0; i < 6; ++i)
        key->SetParameter(i, time + 0.25f * static_cast<float>(i + 1));
    return key;
}

// Runs a writer into memory and returns the bytes.
template <class Write>
std::string Bytes(Write write)
{
    // The writer starts at offset 0, so ftell after writing is the record size. The file is
    // rewound before reading it back.
    std::FILE *file = std::tmpfile();
    EXPECT_TRUE(write(file));
    std::string bytes(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// Runs a reader over the bytes.
template <class Read>
auto ReadFrom(const std::string &bytes, Read read)
{
    // Rewinds so the reader starts at the first byte, as it would right after opening a file.
    std::FILE *file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    auto result = read(file);
    std::fclose(file);
    return result;
}

// Lowest byte first, which is the byte order the records are compared in.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::string F32(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}

} // namespace

TEST(Records, KeyRecordLayout)
{
    std::unique_ptr<CKey> key = MakeKey(2, -1.5f, SPAN_STEPPED);
    const std::string bytes = Bytes([&](std::FILE *f) { return WriteKeyRecord(f, *key); });
    // After the value and time comes the span byte, followed by three padding bytes as written.
    std::string expected = F32(-1.5f) + F32(2) + std::string("\x04\xCC\xCC\xCC", 4);
    for (int i = 0; i < 6; ++i)
        expected += F32(key->GetParameter(i));
    EXPECT_EQ(bytes, expected);
    ASSERT_EQ(bytes.size(), kKeyRecordSize);

    // The padding is ignored on reading.
    std::string other = bytes;
    // Bytes 9 to 11 are the padding (value 0 to 3, time 4 to 7, span byte 8).
    other[9] = other[10] = other[11] = 0;
    std::unique_ptr<CKey> back = ReadFrom(other, ReadKeyRecord);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTime(), 2);
    EXPECT_EQ(back->GetValue(), -1.5f);
    EXPECT_EQ(back->GetSpanType(), SPAN_STEPPED);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back->GetParameter(i), key->GetParameter(i));
}

TEST(Records, ValueRecordSizes)
{
    const CValue constant(3.5f);
    const std::string plain = Bytes([&](std::FILE *f) { return WriteValueRecord(f, constant); });
    EXPECT_EQ(plain, std::string(1, '\0') + F32(3.5f));

    auto envelope = std::make_unique<CEnvelope>();
    envelope->SetPreBehaviour(BEHAVIOUR_OSCILLATE);
    envelope->SetPostBehaviour(BEHAVIOUR_REPEAT);
    envelope->AddKey(MakeKey(1, 2));
    const CValue animated(7, std::move(envelope));
    const std::string withEnvelope = Bytes([&](std::FILE *f) { return WriteValueRecord(f, animated); });
    // 5 bytes for the flag and value, 4 for the envelope header and 36 for the one key.
    ASSERT_EQ(withEnvelope.size(), 45u);
    // After the flag and value come the pre-behaviour byte, the post-behaviour byte and the key
    // count 1 as a 16-bit little-endian number.
    EXPECT_EQ(withEnvelope.substr(0, 9), std::string(1, '\1') + F32(7) + std::string("\x03\x02\x01\x00", 4));

    std::unique_ptr<CValue> back = ReadFrom(withEnvelope, ReadValueRecord);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetValue(), 7);
    ASSERT_TRUE(back->HasEnvelope());
    EXPECT_EQ(back->GetEnvelope()->GetPreBehaviour(), BEHAVIOUR_OSCILLATE);
    EXPECT_EQ(back->GetEnvelope()->GetPostBehaviour(), BEHAVIOUR_REPEAT);
    EXPECT_EQ(back->GetKeysCount(), 1);
    EXPECT_EQ(back->GetValue(1), 2);

    std::unique_ptr<CValue> constantBack = ReadFrom(plain, ReadValueRecord);
    ASSERT_TRUE(constantBack);
    EXPECT_FALSE(constantBack->HasEnvelope());
    EXPECT_EQ(constantBack->GetValue(), 3.5f);
}

TEST(Records, MotionRecordRoundTrip)
{
    CMotion motion;
    auto envelope = std::make_unique<CEnvelope>();
    envelope->AddKey(MakeKey(0, 1));
    envelope->AddKey(MakeKey(4, 5));
    motion.AddChannel(std::make_unique<CValue>(0, std::move(envelope)));
    motion.AddChannel(std::make_unique<CValue>(9.0f));
    motion.SetLength(2.5f); // shorter than the envelope: reading lengthens it again
    const std::string bytes = Bytes([&](std::FILE *f) { return WriteMotionRecord(f, motion); });
    // Header: the length as written, then the channel count 2.
    EXPECT_EQ(bytes.substr(0, 8), F32(2.5f) + Le32(2));
    // Header 8, channel 0 (value 5 + envelope header 4 + two keys of 36), channel 1 (value 5).
    EXPECT_EQ(bytes.size(), 8 + (5 + 4 + 2 * 36) + 5u);

    std::unique_ptr<CMotion> back = ReadFrom(bytes, ReadMotionRecord);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetChannelsCount(), 2);
    // Reading raises the length to the last key's time, 4.
    EXPECT_EQ(back->GetLength(), 4);
    // Halfway between the keys (0, 1) and (4, 5) at time 2 gives 3.
    EXPECT_FLOAT_EQ(back->EvaluateChannel(0, 2), 3);
    EXPECT_EQ(back->EvaluateChannel(1, 2), 9);
}

TEST(Records, EnvelopeFileRoundTripIsSorted)
{
    TempDir dir;
    CEnvelope envelope;
    envelope.SetPostBehaviour(BEHAVIOUR_OSCILLATE);
    for (float t : {2.0f, 0.0f, 1.0f})
        envelope.AddKey(MakeKey(t, t * 10, SPAN_TCB));
    ASSERT_TRUE(WriteEnvelopeFile(dir.Path("curve.e3d"), envelope));
    const std::string bytes = ReadFile(dir.Path("curve.e3d"));
    // The "E3D1" tag followed by the envelope body header: two behaviour bytes and the count 3.
    EXPECT_EQ(bytes.substr(0, 8), std::string("E3D1\x01\x03\x03\x00", 8));
    EXPECT_EQ(bytes.size(), 8 + 3 * 36u);

    std::unique_ptr<CEnvelope> back = ReadEnvelopeFile(dir.Path("curve.e3d"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetKeysCount(), 3);
    // Keys added at times 2, 0, 1 come back in time order.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->GetKeyTime(i), static_cast<float>(i));
        EXPECT_EQ(back->GetKeyValue(i), static_cast<float>(i * 10));
        EXPECT_EQ(back->GetKeyParameter(i, 5), envelope.GetKeyParameter(i, 5));
    }
    EXPECT_EQ(back->GetPostBehaviour(), BEHAVIOUR_OSCILLATE);
    EXPECT_FLOAT_EQ(back->Evaluate(0.5f), envelope.Evaluate(0.5f));
}

TEST(Records, KeyFileRoundTrip)
{
    TempDir dir;
    std::unique_ptr<CKey> key = MakeKey(3, 4, SPAN_2D_BEZIER);
    ASSERT_TRUE(WriteKeyFile(dir.Path("k.k3d"), *key));
    EXPECT_EQ(ReadFile(dir.Path("k.k3d")).substr(0, 4), "K3D1");
    std::unique_ptr<CKey> back = ReadKeyFile(dir.Path("k.k3d"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTime(), 3);
    EXPECT_EQ(back->GetSpanType(), SPAN_2D_BEZIER);
}

TEST(Records, FixtureFileReads)
{
    std::unique_ptr<CEnvelope> envelope = ReadEnvelopeFile(QIM_TEST_DATA "/anim/ramp.e3d");
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->GetKeysCount(), 2);
    EXPECT_EQ(envelope->Evaluate(5), 5);
    EXPECT_EQ(envelope->Evaluate(25), 5); // repeats after the last key
}

TEST(Records, WrongTagAndMissingFiles)
{
    TempDir dir;
    std::unique_ptr<CKey> key = MakeKey(1, 1);
    ASSERT_TRUE(WriteKeyFile(dir.Path("k.k3d"), *key));
    {
        MessageCapture catcher;
        // A file with the wrong tag, or only a tag, gives null without any message. Only files
        // that cannot be opened are reported, as the second half shows.
        EXPECT_EQ(ReadEnvelopeFile(dir.Path("k.k3d")), nullptr);
        WriteFile(dir.Path("e.e3d"), "E3D1");
        EXPECT_EQ(ReadKeyFile(dir.Path("e.e3d")), nullptr);
        EXPECT_TRUE(catcher.messages.empty());
    }
    MessageCapture catcher;
    const std::string missing = dir.Path("none.e3d");
    EXPECT_EQ(ReadEnvelopeFile(missing), nullptr);
    EXPECT_EQ(ReadKeyFile(missing), nullptr);
    const std::string unwritable = dir.Path("no/such/dir/x.e3d");
    EXPECT_FALSE(WriteEnvelopeFile(unwritable, CEnvelope()));
    EXPECT_FALSE(WriteKeyFile(unwritable, *key));
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{
                                    "Can't open " + missing + " envelope file for read!",
                                    "Can't open " + missing + " key file for read!",
                                    "Can't open " + unwritable + " envelope file for write!",
                                    "Can't open " + unwritable + " key file for write!",
                                }));
}

TEST(Records, RecordsCutShortYieldNothing)
{
    CMotion motion;
    auto envelope = std::make_unique<CEnvelope>();
    envelope->AddKey(MakeKey(0, 1));
    envelope->AddKey(MakeKey(1, 2));
    motion.AddChannel(std::make_unique<CValue>(0, std::move(envelope)));
    motion.AddChannel(std::make_unique<CValue>(5.0f));
    const std::string bytes = Bytes([&](std::FILE *f) { return WriteMotionRecord(f, motion); });
    // Every prefix shorter than the whole record, including the empty one, gives null.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_EQ(ReadFrom(bytes.substr(0, size), ReadMotionRecord), nullptr) << size;
    EXPECT_NE(ReadFrom(bytes, ReadMotionRecord), nullptr);

    // Skips the motion header (8 bytes) and channel 0's flag and value (5 bytes), leaving the
    // four-byte envelope header and its two keys.
    const std::string body = bytes.substr(8 + 5); // the envelope body of channel 0
    for (size_t size = 0; size < 4 + 2 * kKeyRecordSize; ++size)
        EXPECT_EQ(ReadFrom(body.substr(0, size), ReadEnvelopeBody), nullptr) << size;
}

TEST(Records, CountsBeyondTheFileAreNotBelieved)
{
    // 32767 keys announced, one present; a negative count; two billion channels.
    const std::string key(kKeyRecordSize, '\0');
    // Each record announces more than the bytes that follow, so the reader must fail on the data
    // rather than on an allocation.
    EXPECT_EQ(ReadFrom(std::string("\1\1\xFF\x7F", 4) + key, ReadEnvelopeBody), nullptr);
    EXPECT_EQ(ReadFrom(std::string("\1\1\xFF\xFF", 4) + key, ReadEnvelopeBody), nullptr);
    EXPECT_EQ(ReadFrom(F32(1) + Le32(0x7FFFFFFF) + std::string(10, '\0'), ReadMotionRecord), nullptr);
    EXPECT_EQ(ReadFrom(F32(1) + Le32(0xFFFFFFFF), ReadMotionRecord), nullptr);
    // An empty envelope is a valid record.
    std::unique_ptr<CEnvelope> empty = ReadFrom(std::string("\0\0\0\0", 4), ReadEnvelopeBody);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetKeysCount(), 0);
}

TEST(Records, EnvelopeTooLongForItsCountIsNotWritten)
{
    CEnvelope envelope;
    // Keys at distinct times, so the count really reaches kMaxEnvelopeRecordKeys + 1, one more
    // than the 16-bit count field allows.
    for (int i = 0; i <= kMaxEnvelopeRecordKeys; ++i)
        envelope.AddKey(MakeKey(static_cast<float>(i), 0));
    ASSERT_EQ(envelope.GetKeysCount(), kMaxEnvelopeRecordKeys + 1);
    std::FILE *file = std::tmpfile();
    EXPECT_FALSE(WriteEnvelopeBody(file, envelope));
    // The value writer refuses for the same reason, before it writes its flag byte.
    EXPECT_FALSE(WriteValueRecord(file, CValue(0, envelope.Clone())));
    EXPECT_EQ(std::ftell(file), 0); // nothing half-written
    std::fclose(file);
}
