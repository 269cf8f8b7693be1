/*
 * Checks how the renderer measures the machine at start, keeps the result in tgen.ini and reuses
 * it on later starts. A profile passes from startRenderer to the ini text, which a test can feed
 * into the next start, and getSystemProfile hands out the values. Scripted CPU data and pixel
 * read-back steer what is measured.
 */
#include "RendererTestSupport.h"

using SystemProfileTest = RendererTest;

namespace {
const char* kKeys[] = {"DeviceHasAGP", "DeviceFlags", "CPUSpeed", "KatmaiCPU", "SystemMemoryMB", "RasterSpeed",
                       "GeneralRank", "DoNotFlip"};
}

TEST_F(SystemProfileTest, MeasuredOnceThenReadUntilTheDeviceChanges) {
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n"));
    EXPECT_TRUE(api->profileMeasured());
    SystemProfile p;
    ASSERT_TRUE(api->getSystemProfile(p));
    // The virtual clock stands still: each test lasts the one millisecond it is granted.
    EXPECT_EQ(p.rasterSpeed, 763000);
    EXPECT_EQ(p.cpuSpeed, 306600);
    // Worked out: (763000 + 613200) / 2 = 688100, so the processor speed counts twice as much as
    // the raster speed before halving.
    EXPECT_EQ(p.generalRank, (763000 + 2 * 306600) / 2);
    const std::string first = read("tgen.ini");
    for (const char* k : kKeys) EXPECT_NE(first.find(std::string(k) + "="), std::string::npos) << k;
    api.reset();

    ASSERT_TRUE(startRenderer(first));
    EXPECT_FALSE(api->profileMeasured());
    EXPECT_EQ(read("tgen.ini"), first);
    api.reset();

    std::string changed = first;
    const auto at = changed.find("DeviceFlags=");
    // Replacing only up to the carriage return keeps the line ending and the other keys intact, so
    // the altered device flags alone force the new measurement, which restores the first text.
    changed.replace(at, changed.find('\r', at) - at, "DeviceFlags=abc");
    ASSERT_TRUE(startRenderer(changed));
    EXPECT_TRUE(api->profileMeasured());
    EXPECT_EQ(read("tgen.ini"), first);
}

TEST_F(SystemProfileTest, AProcessorOfFamilyFiveHasTheSmallerConstant) {
    // Static storage keeps the structure valid after the test body returns, as the override is
    // given by address.
    static const plat::sys::CpuInfo pentium{5, true, false};
    plat::sys::setCpuInfoOverride(&pentium);
    ASSERT_TRUE(startRenderer("[Render]\r\n"));
    SystemProfile p;
    ASSERT_TRUE(api->getSystemProfile(p));
    // Two thirds of the 306600 measured in the first test, with the clock behaving the same.
    EXPECT_EQ(p.cpuSpeed, 204400);
    EXPECT_EQ(p.katmaiCPU, 0);
}

TEST_F(SystemProfileTest, AnInterpolatingDeviceKeepsItsAlphaAbilities) {
    // The recording device reads back what it is told: alpha rises across the test square.
    plat::d3d::script().readBack = {{{5, 0}, 0x101010}, {{195, 0}, 0xF0F0F0}, {{194, 0}, 0xEFEFEF}};
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n"));
    SystemProfile p;
    ASSERT_TRUE(api->getSystemProfile(p));
    EXPECT_EQ(p.alphaModulation, 1);
    EXPECT_EQ(p.trilinear, 1);
    EXPECT_EQ(read("error.c").find("SupportAlphaGouraudBlend"), std::string::npos);
}

// The start is the same as in the test above but no read-back is scripted. One failed alpha check
// clears both abilities: trilinear is assumed missing, not tested separately.
TEST_F(SystemProfileTest, ADeviceThatDoesNotInterpolateAlphaLosesTrilinearAndModulation) {
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n"));
    SystemProfile p;
    ASSERT_TRUE(api->getSystemProfile(p));
    EXPECT_EQ(p.alphaModulation, 0);
    EXPECT_EQ(p.trilinear, 0);
    const std::string log = read("error.c");
    EXPECT_NE(log.find("Device does not SupportAlphaGouraudBlend.\n"), std::string::npos);
    EXPECT_NE(log.find("Assume device does not SupportTrilinear.\n"), std::string::npos);
}
