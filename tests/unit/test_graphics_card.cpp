/*
 * Tests of the graphics-card registry over a recording display. StartRecordingDisplay turns each
 * recording adapter into a card and makes the first one current. Each test then asks the current
 * card for a display mode, a capability report or a depth-format match. The fixture stops Direct3D
 * after every test, so no test sees the cards left by another.
 */
#include "display_test_support.h"
#include "foundation/qim_log.h"
#include "frame/qim_graphics_card.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace qim::platform;

namespace {

class GraphicsCardTest : public ::testing::Test {
protected:
    void TearDown() override { StopDirect3D(); }
};

} // namespace

TEST_F(GraphicsCardTest, StartBuildsOneCardPerAdapterAndTheFirstIsCurrent)
{
    RecordingAdapter second = DefaultRecordingAdapter();
    second.identifier.description = "second";
    // The two adapters differ only in description, so the checks below tell card 1 from card 0 by
    // that text.
    StartRecordingDisplay({DefaultRecordingAdapter(), second});
    ASSERT_TRUE(IsDirect3DAvailable());
    ASSERT_EQ(GetGraphicsCardsCount(), 2);
    EXPECT_EQ(GetCurrentGraphicsCard(), GetGraphicsCard(0));
    EXPECT_EQ(GetGraphicsCard(1)->GetIdentifier().description, "second");
    // A card's HAL caps carry its adapter's index, and its reference caps report the Ref device
    // kind.
    EXPECT_EQ(GetGraphicsCard(1)->GetHalCaps().adapterOrdinal, 1u);
    EXPECT_EQ(GetGraphicsCard(1)->GetRefCaps().deviceType, DeviceKind::Ref);
    // An index past the last card gives null.
    EXPECT_EQ(GetGraphicsCard(2), nullptr);
    StopDirect3D();
    EXPECT_FALSE(IsDirect3DAvailable());
    EXPECT_EQ(GetGraphicsCardsCount(), 0);
    EXPECT_EQ(GetCurrentGraphicsCard(), nullptr);
}

TEST_F(GraphicsCardTest, DisplayModeFormatFollowsTheBitDepth)
{
    RecordingAdapter adapter = DefaultRecordingAdapter();
    // Five 800 x 600 modes: one at 15 bits, two 16-bit modes with 60 Hz listed before 85 Hz, one
    // X8R8G8B8 and one A8R8G8B8.
    adapter.modes = {{800, 600, 75, Format::X1R5G5B5}, {800, 600, 60, Format::R5G6B5}, {800, 600, 85, Format::R5G6B5},
                     {800, 600, 70, Format::X8R8G8B8}, {800, 600, 72, Format::A8R8G8B8}};
    StartRecordingDisplay({adapter});
    // Depths 0 and 8 match no listed depth, and they get the same A8R8G8B8 mode at 72 Hz as 32
    // bits does. For 16 bits the search returns R5G6B5 at 60 Hz, the earlier of the two entries,
    // not the one at 85 Hz.
    const struct {
        int bits;
        Format format;
        uint32_t refresh;
    } cases[] = {{15, Format::X1R5G5B5, 75}, {16, Format::R5G6B5, 60}, {24, Format::X8R8G8B8, 70},
                 {32, Format::A8R8G8B8, 72}, {0, Format::A8R8G8B8, 72},  {8, Format::A8R8G8B8, 72}};
    for (const auto &c : cases) {
        DisplayMode mode;
        ASSERT_TRUE(GetCurrentGraphicsCard()->FindDisplayMode(mode, 800, 600, c.bits)) << c.bits;
        EXPECT_EQ(mode.format, c.format) << c.bits;
        // The first mode of the size wins.
        EXPECT_EQ(mode.refreshRate, c.refresh) << c.bits;
    }
    DisplayMode mode;
    // No 1024 x 768 mode was recorded, so the search fails.
    EXPECT_FALSE(GetCurrentGraphicsCard()->FindDisplayMode(mode, 1024, 768, 16));
}

TEST_F(GraphicsCardTest, ReportWritesIdentifierCapabilitiesAndSixteenBitModes)
{
    RecordingAdapter adapter = DefaultRecordingAdapter();
    // Values that differ from the defaults show that the report prints the adapter's own caps, as
    // 64.000000 and 3.0.
    adapter.halCaps.maxPointSize = 64.0f;
    adapter.halCaps.vertexShaderVersion = {3, 0};
    StartRecordingDisplay({adapter});
    TempDir dir;
    CLog log(dir.Path("Configuration.log").c_str());
    GetCurrentGraphicsCard()->WriteReport(&log);
    const std::string text = ReadFile(dir.Path("Configuration.log"));

    // Each piece must appear somewhere in the log, in any order. The filter caps are followed by
    // the names of their set flags, and the mode list holds the default adapter's 16-bit modes
    // numbered from 1.
    const char *expected[] = {
        "\nD3DADAPTER_IDENTIFIER9\n{\n\tDescription       = Recording adapter\n\tDriver            = recording\n"
        "\tDriver Product    = 1\n\tDriver Version    = 2\n\tDriver SubVersion = 3\n\tDriver Build      = 4\n}\n",
        "\nD3DCAPS9\n{\n\tDeviceType                 = HAL\n\tAdapterOrdinal             = 0\n\t\n\tCaps                       = 0\n",
        "\tDeviceType                 = REF\n",
        "\tTextureFilterCaps          = 0xc63\n\tD3DPTFILTERCAPS_MAGFPOINT\n\tD3DPTFILTERCAPS_MAGFLINEAR\n"
        "\tD3DPTFILTERCAPS_MINFPOINT\n\tD3DPTFILTERCAPS_MINFLINEAR\n\tD3DPTFILTERCAPS_MIPFPOINT\n"
        "\tD3DPTFILTERCAPS_MIPFLINEAR\n\tCubeTextureFilterCaps      = 0x0\n",
        "\tMaxPointSize               = 64.000000\n\t\n",
        "\tVertexShaderVersion        = 3.0\n",
        "\tStretchRectFilterCaps      = 0\n\t\n\t---VS20Caps---\n\tCaps                     = 0\n",
        "\t---PS20Caps---\n",
        "\tNumInstructionSlots      = 0\n\tVertexTextureFilterCaps    = 0x0\n"
        "\tMaxVShaderInstructionsExecuted      = 0\n",
        "\tMaxPixelShader30InstructionSlots    = 0\n}\n\n",
        "D3DDISPLAYMODE(s) = 3\n{\n\t1) 640 x 480 , R5G6B5 (16 bits) color format , refresh rate: 60\n"
        "\t2) 800 x 600 , R5G6B5 (16 bits) color format , refresh rate: 60\n"
        "\t3) 1024 x 768 , R5G6B5 (16 bits) color format , refresh rate: 60\n}\n\n",
    };
    for (const char *piece : expected)
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // The HAL record comes before the reference record.
    EXPECT_LT(text.find("= HAL"), text.find("= REF"));
}

TEST_F(GraphicsCardTest, DepthFormatCheckUsesTheAdapterMatches)
{
    RecordingAdapter adapter = DefaultRecordingAdapter();
    // Only D16 is recorded as a matching depth format, so D24S8 is refused against the same
    // display format.
    adapter.depthFormats = {Format::D16};
    StartRecordingDisplay({adapter});
    EXPECT_TRUE(GetCurrentGraphicsCard()->CheckDepthFormat(Format::D16, Format::X8R8G8B8));
    EXPECT_FALSE(GetCurrentGraphicsCard()->CheckDepthFormat(Format::D24S8, Format::X8R8G8B8));
}
