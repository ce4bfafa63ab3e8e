/*
 * Tests the software mixer on an offline device that nothing drives, so Render is pulled by hand.
 * Buffers are created from PCM formats, filled through Lock and Unlock, then played. The output is
 * read back as 16-bit stereo, or as 8-bit in one test, to check conversion, resampling, looping,
 * notifications, volume, pan and clipping. Event polling is tested alongside.
 */
#include "audio_test_support.h"
#include "platform/audio/qim_audio.h"
#include "platform/system/qim_event.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qim::platform;

namespace {

// Each output frame takes 4 bytes, which holds for 16-bit stereo output only. The samples come
// back interleaved, left then right.
std::vector<int16_t> Pull(CAudioDevice &device, uint32_t frames)
{
    std::string bytes(size_t(frames) * 4, '\0');
    device.Render(reinterpret_cast<uint8_t *>(bytes.data()), uint32_t(bytes.size()));
    return Samples16(bytes);
}

// Locking (0, 0) must give the whole buffer in one region, which the test checks against the byte
// count. Returns null when the device refuses the buffer.
std::unique_ptr<CAudioBuffer> Filled(CAudioDevice &device, const PcmFormat &format, const std::string &bytes)
{
    auto buffer = device.CreateBuffer(format, uint32_t(bytes.size()));
    if (!buffer)
        return nullptr;
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    EXPECT_TRUE(buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes));
    EXPECT_EQ(firstBytes, bytes.size());
    std::memcpy(first, bytes.data(), bytes.size());
    buffer->Unlock();
    return buffer;
}

} // namespace

// Every PCM layout the WAV reader accepts becomes 16-bit stereo at the output rate.
TEST(AudioMixer, ConvertsEachPcmLayoutToTheOutputFormat)
{
    struct Case {
        const char *name;
        uint16_t channels, bits;
        std::string bytes;
        std::vector<int16_t> expected; // left, right of the first two frames
    } cases[] = {
        {"8-bit mono", 1, 8, std::string("\x80\xC0", 2), {0, 0, 64 * 256, 64 * 256}},
        {"8-bit stereo", 2, 8, std::string("\x00\xFF\x80\x40", 4), {-32768, 127 * 256, 0, -64 * 256}},
        {"16-bit mono", 1, 16, Bytes16({1000, -2000}), {1000, 1000, -2000, -2000}},
        {"16-bit stereo", 2, 16, Bytes16({1000, -1000, 32767, -32768}), {1000, -1000, 32767, -32768}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto device = CAudioDevice::CreateOffline(22050, 16);
        auto buffer = Filled(*device, MakePcmFormat(c.channels, 22050, c.bits), c.bytes);
        ASSERT_TRUE(buffer);
        buffer->Play(false);
        // Three frames are pulled from a two-frame buffer, so out[4] is the third frame's left
        // sample.
        std::vector<int16_t> out = Pull(*device, 3);
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4), c.expected);
        EXPECT_EQ(out[4], 0) << "a buffer played once falls silent at its end";
        EXPECT_FALSE(buffer->IsPlaying());
        EXPECT_EQ(buffer->GetCurrentPosition(), 0u);
    }
}

TEST(AudioMixer, TonesKeepTheirPitchAtAnyRate)
{
    for (uint32_t rate : {8000u, 11025u, 22050u, 44100u}) {
        SCOPED_TRACE(rate);
        auto device = CAudioDevice::CreateOffline(22050, 16);
        // One second of tone at each source rate is resampled to 22050. 11025 output frames is
        // half a second.
        auto buffer = Filled(*device, MakePcmFormat(1, rate, 16), Bytes16(Tone(440.0, rate, rate)));
        ASSERT_TRUE(buffer);
        buffer->Play(false);
        std::vector<int16_t> out = Pull(*device, 11025);
        EXPECT_NEAR(MeasureFrequency(out, 0, 2, 22050), 440.0, 2.0);
        EXPECT_NEAR(MeasureFrequency(out, 1, 2, 22050), 440.0, 2.0);
    }
    // A frequency of its own changes the pitch.
    auto device = CAudioDevice::CreateOffline(22050, 16);
    auto buffer = Filled(*device, MakePcmFormat(1, 22050, 16), Bytes16(Tone(440.0, 22050, 22050)));
    // 22050 Hz data played at 44100 runs twice as fast, so 440 Hz becomes 880 Hz. The refused 50
    // leaves the earlier frequency in place.
    ASSERT_TRUE(buffer->SetFrequency(44100));
    EXPECT_FALSE(buffer->SetFrequency(50));
    EXPECT_EQ(buffer->GetFrequency(), 44100u);
    buffer->Play(false);
    EXPECT_NEAR(MeasureFrequency(Pull(*device, 5000), 0, 2, 22050), 880.0, 4.0);
}

TEST(AudioMixer, LockGivesOneRegionOrTwoAcrossTheEnd)
{
    auto device = CAudioDevice::CreateOffline(22050, 16);
    auto buffer = device->CreateBuffer(MakePcmFormat(2, 22050, 16), 400);
    ASSERT_TRUE(buffer);
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;

    ASSERT_TRUE(buffer->Lock(100, 200, &first, &firstBytes, &second, &secondBytes));
    EXPECT_EQ(firstBytes, 200u);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(secondBytes, 0u);
    EXPECT_FALSE(buffer->Lock(0, 4, &first, &firstBytes, &second, &secondBytes)) << "already locked";
    buffer->Unlock();

    // From 300, only 100 bytes remain before the 400-byte end, so the other 100 come from the
    // start. The second region is the buffer start, and the first region lies 300 bytes past it.
    ASSERT_TRUE(buffer->Lock(300, 200, &first, &firstBytes, &second, &secondBytes));
    EXPECT_EQ(firstBytes, 100u);
    EXPECT_EQ(secondBytes, 100u);
    EXPECT_EQ(static_cast<uint8_t *>(second) + 300, static_cast<uint8_t *>(first));
    buffer->Unlock();

    // A lock starting at the size, or longer than the whole buffer, is refused.
    EXPECT_FALSE(buffer->Lock(400, 4, &first, &firstBytes, &second, &secondBytes));
    EXPECT_FALSE(buffer->Lock(0, 401, &first, &firstBytes, &second, &secondBytes));
    // Without room for a second part, a wrapping lock is refused.
    EXPECT_FALSE(buffer->Lock(300, 200, &first, &firstBytes, nullptr, nullptr));
    buffer->Unlock(); // nothing locked: harmless
}

TEST(AudioMixer, RefusesFormatsAndSizesItCannotPlay)
{
    auto device = CAudioDevice::CreateOffline(22050, 16);
    PcmFormat odd = MakePcmFormat(2, 22050, 16);
    // Two 16-bit channels need a block of 4 bytes, not 3.
    odd.blockAlign = 3;
    EXPECT_FALSE(device->CreateBuffer(odd, 300));
    EXPECT_FALSE(device->CreateBuffer(MakePcmFormat(3, 22050, 16), 600));
    EXPECT_FALSE(device->CreateBuffer(MakePcmFormat(2, 22050, 24), 600));
    EXPECT_FALSE(device->CreateBuffer(MakePcmFormat(2, 0, 16), 600));
    EXPECT_FALSE(device->CreateBuffer(MakePcmFormat(2, 22050, 16), 0));
    // 6 bytes is one and a half 4-byte frames.
    EXPECT_FALSE(device->CreateBuffer(MakePcmFormat(2, 22050, 16), 6)) << "not whole blocks";
    PcmFormat adpcm = MakePcmFormat(1, 22050, 16);
    // The tag is not PCM's, so the buffer is refused.
    adpcm.formatTag = 2;
    EXPECT_FALSE(device->CreateBuffer(adpcm, 600));
}

TEST(AudioMixer, LoopingWrapsAndNotificationsFireWhenPlayPassesThem)
{
    auto device = CAudioDevice::CreateOffline(22050, 16);
    std::vector<int16_t> ramp;
    for (int i = 1; i <= 4; ++i)
        ramp.push_back(int16_t(i * 100));
    auto buffer = Filled(*device, MakePcmFormat(1, 22050, 16), Bytes16(ramp));
    CEvent start, end;
    // Offsets are in bytes within the 8-byte buffer of four mono 16-bit samples, so 7 is the last
    // valid one.
    ASSERT_TRUE(buffer->SetNotifications({{0, &start}, {7, &end}}));
    EXPECT_FALSE(buffer->SetNotifications({{8, &end}})) << "past the end";

    buffer->Play(true);
    EXPECT_FALSE(buffer->SetNotifications({})) << "not while playing";
    // The samples are 100, 200, 300 and 400, and out[2i] is frame i's left channel. The second
    // pull plays 400 and then wraps to 100.
    std::vector<int16_t> out = Pull(*device, 3);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[4], 300);
    EXPECT_TRUE(start.TryWait());
    EXPECT_FALSE(end.IsSignaled());
    out = Pull(*device, 3);
    EXPECT_EQ(out[0], 400);
    EXPECT_EQ(out[2], 100) << "wrapped";
    EXPECT_TRUE(end.TryWait());
    EXPECT_TRUE(start.TryWait());
    // Six source samples of 2 bytes each have played. Six mod four leaves the position at sample
    // 2, which is byte 4.
    EXPECT_EQ(buffer->GetPlayedBytes(), 12u);
    EXPECT_TRUE(buffer->IsPlaying());
    buffer->Stop();
    EXPECT_EQ(buffer->GetCurrentPosition(), 4u) << "stopping keeps the position";
    EXPECT_EQ(Pull(*device, 1)[0], 0);
}

TEST(AudioMixer, VolumeAndPanAttenuate)
{
    auto device = CAudioDevice::CreateOffline(22050, 16);
    auto buffer = Filled(*device, MakePcmFormat(1, 22050, 16), Bytes16({10000, 10000, 10000, 10000}));
    // Read as −6 dB, this gives 10000 × 10^(−6/20) ≈ 5012 on the right.
    buffer->SetVolume(-600); // about half
    buffer->SetPan(kPanRight);
    EXPECT_EQ(buffer->GetPan(), kPanRight);
    buffer->Play(false);
    std::vector<int16_t> out = Pull(*device, 1);
    EXPECT_EQ(out[0], 0) << "left silent";
    EXPECT_NEAR(out[1], 5012, 2);
    // Volumes below the minimum are clamped to kVolumeMin.
    buffer->SetVolume(-20000);
    EXPECT_EQ(buffer->GetVolume(), kVolumeMin);
    EXPECT_EQ(Pull(*device, 1)[1], 0);
}

TEST(AudioMixer, TwoBuffersAddAndClip)
{
    auto device = CAudioDevice::CreateOffline(22050, 16);
    auto a = Filled(*device, MakePcmFormat(1, 22050, 16), Bytes16({30000, 1000}));
    auto b = Filled(*device, MakePcmFormat(1, 22050, 16), Bytes16({30000, 2000}));
    a->Play(false);
    b->Play(false);
    std::vector<int16_t> out = Pull(*device, 2);
    // 30000 + 30000 clips to 32767, and 1000 + 2000 is 3000 in the second frame.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], 3000);
    // A buffer destroyed while playing simply leaves the mix.
    a->SetCurrentPosition(0);
    a->Play(true);
    a.reset();
    EXPECT_EQ(Pull(*device, 1)[0], 0);
}

TEST(AudioMixer, EightBitOutput)
{
    auto device = CAudioDevice::CreateOffline(22050, 8);
    EXPECT_EQ(device->GetPrimaryFormat().bitsPerSample, 8);
    auto buffer = Filled(*device, MakePcmFormat(1, 22050, 16), Bytes16({0x4000}));
    buffer->Play(false);
    uint8_t out[4];
    device->Render(out, 4);
    // A 16-bit sample of 0x4000 becomes (16384 >> 8) + 128 = 0xC0. Each 8-bit stereo frame is 2
    // bytes, so out[2] is the second frame's left, which is silence at 0x80.
    EXPECT_EQ(out[0], 0xC0);
    EXPECT_EQ(out[2], 0x80);
    EXPECT_TRUE(device->SetPrimaryFormat(22050, 16));
    EXPECT_FALSE(device->SetPrimaryFormat(22050, 12));
    // Back at 16-bit stereo, a block is 4 bytes.
    EXPECT_EQ(device->GetPrimaryFormat().blockAlign, 4);
}

TEST(Events, PollTakesTheFirstSignalledEventOnce)
{
    CEvent a, b, c;
    // Null entries are skipped. Poll answers by position in the list, not by signal order, and
    // clears each event it returns.
    std::vector<CEvent *> list = {&a, nullptr, &b, &c};
    EXPECT_EQ(PollEvents(list), -1);
    c.Signal();
    b.Signal();
    EXPECT_EQ(PollEvents(list), 2);
    EXPECT_EQ(PollEvents(list), 3);
    EXPECT_EQ(PollEvents(list), -1);
}
