/*
 * Checks the system report written through a CLog and the Linux parsers behind it. The report test
 * reads the log file back and checks its fourteen lines by shape, because the numbers depend on
 * the machine. There is a framed RAM section with free and total memory in three-decimal MB and a
 * usage percentage, then a version section whose last line must be QueryVersion's text followed by
 * a build number. The other tests give meminfo-style text and kernel release strings to the
 * parsers directly.
 */
#include "foundation/qim_log.h"
#include "frame/qim_sysreport.h"
#include "platform/system/qim_sysinfo.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

} // namespace

TEST(SysReport, SectionsAndLineFormats)
{
    TempDir dir;
    const std::string path = dir.Path("Configuration.log");
    {
        CLog log(path.c_str());
        WriteSystemReport(log);
    }
    const std::vector<std::string> lines = Lines(ReadFile(path));
    // The frame is a plus, 54 dashes and a plus, 56 characters in all.
    const std::string frame = "+" + std::string(54, '-') + "+";
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], frame);
    EXPECT_EQ(lines[2], "\tRAM Statistics");
    EXPECT_EQ(lines[3], frame);
    EXPECT_EQ(lines[4], "");

    double freeMb = -1, totalMb = -1;
    int percent = -1;
    char tail[8] = {};
    // The literal M is matched and the rest of the word goes into tail, so a return of 2 means
    // both the number and the suffix were found and tail must be "B". The percent line works the
    // same way with "percen" and "t".
    ASSERT_EQ(std::sscanf(lines[5].c_str(), "Free RAM Memory  : %lf M%2s", &freeMb, tail), 2) << lines[5];
    EXPECT_STREQ(tail, "B");
    ASSERT_EQ(std::sscanf(lines[6].c_str(), "Total RAM Memory : %lf M%2s", &totalMb, tail), 2) << lines[6];
    ASSERT_EQ(std::sscanf(lines[7].c_str(), "Memory usage = %d percen%2s", &percent, tail), 2) << lines[7];
    EXPECT_STREQ(tail, "t");
    EXPECT_GT(totalMb, 0);
    EXPECT_LE(freeMb, totalMb);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
    // substr(dot + 4) skips the dot and three digits, so what remains must be exactly " MB".
    for (int i : {5, 6}) { // three decimals
        const size_t dot = lines[i].find('.');
        ASSERT_NE(dot, std::string::npos);
        EXPECT_EQ(lines[i].substr(dot + 4), " MB") << lines[i];
    }

    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[10], "\tWindows version");
    const std::string &version = lines[13];
    // rfind finds the last " (Build ", so the split happens at the build number even if the
    // version text holds those words earlier. The part before it must equal QueryVersion's text,
    // and the number must fit in 16 bits.
    const size_t build = version.rfind(" (Build ");
    ASSERT_NE(build, std::string::npos) << version;
    int number = -1;
    ASSERT_EQ(std::sscanf(version.c_str() + build, " (Build %d)", &number), 1);
    EXPECT_EQ(version.back(), ')');
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 0xFFFF);
    qim::platform::VersionInfo info;
    ASSERT_TRUE(qim::platform::QueryVersion(info));
    EXPECT_EQ(version.substr(0, build), info.text);
}

TEST(SysReport, MemInfoParsing)
{
    qim::platform::MemoryStatus status;
    // kB values are multiplied by 1024, so 1000000 kB is 1024000000 bytes; 250000 kB available of
    // 1000000 means 75 percent in use.
    ASSERT_TRUE(qim::platform::ParseMemInfo("MemTotal:        1000000 kB\nMemFree:  100000 kB\n"
                                            "MemAvailable:     250000 kB\n",
                                            status));
    EXPECT_EQ(status.totalBytes, 1024000000u);
    EXPECT_EQ(status.availableBytes, 256000000u);
    EXPECT_EQ(status.loadPercent, 75);
    // 1024000 bytes per "MB": this machine reports 1000.000 MB.
    EXPECT_EQ(static_cast<double>(status.totalBytes) / 1024000.0, 1000.0);

    // Without a MemAvailable line, MemFree counts as available: 500 of 2000 kB gives 512000 bytes
    // and again 75 percent.
    ASSERT_TRUE(qim::platform::ParseMemInfo("MemTotal: 2000 kB\nMemFree: 500 kB\n", status)); // old kernels
    EXPECT_EQ(status.availableBytes, 512000u);
    EXPECT_EQ(status.loadPercent, 75);

    // Parsing fails on empty text, a missing MemTotal, a total of zero, a total that is not a
    // number, or a total too large to hold.
    for (const char *bad : {"", "MemFree: 5 kB\n", "MemTotal: 0 kB\n", "MemTotal: x kB\n",
                            "MemTotal: 99999999999999999999999 kB\n"})
        EXPECT_FALSE(qim::platform::ParseMemInfo(bad, status)) << bad;
}

TEST(SysReport, BuildNumberFromRelease)
{
    const std::pair<const char *, int> cases[] = {
        {"6.1.0-18-amd64", 0}, {"5.15.153.1-microsoft-standard-WSL2", 153}, {"4.19.315", 315},
        {"6.8", 0},            {"", 0},                                      {"1.2.70000", 70000 & 0xFFFF},
        {"x.y.z", 0},
    };
    for (auto [release, build] : cases)
        EXPECT_EQ(qim::platform::BuildFromRelease(release), build) << release;
}
