// The module gains from the motion data table, read at every autopilot construction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotGains.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"

namespace {

// Checks how constructing an autopilot fills the shared gains from a table on disk. Each test gets
// a temporary program folder, where folder() writes the settings file naming the data folder and
// table() writes the table itself. Both end in reset(), so built() then reads fresh files and
// returns a copy of the gains for comparison.
class AutopilotGainsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexa_gains_XXXXXX").string();
        // mkdtemp replaces the six X's in place, so tmpl holds the real folder name only after
        // this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::filesystem::create_directories(dir + "/MD");
        plat::sys::setProgramPathOverride(dir + "/vexa");
        reset();
    }
    void TearDown() override {
        plat::sys::setProgramPathOverride("");
        reset();
        // The gains outlive the fixture, so they go back to their defaults here lest one test's
        // table leak into the next.
        autopilotGains() = AutopilotGains();
        std::filesystem::remove_all(dir);
    }
    void reset() {
        plat::ini::clearCache();
        SimSettings::destroy();
    }
    void folder(const std::string& value) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // reset() drops what was read earlier.
        std::ofstream(dir + "/sim.ibx", std::ios::binary) << "[Path]\r\nAircraftDB_Path=" << value << "\r\n";
        reset();
    }
    void table(const std::string& lines) {
        std::ofstream(dir + "/MD/BD.IBX", std::ios::binary) << "[Autopilot]\r\n" << lines;
        reset();
    }
    AutopilotGains built() {
        Autopilot ap;  // reads the table
        return autopilotGains();
    }
    std::string dir;
};

TEST_F(AutopilotGainsTest, KeysAsTheTableWritesThem) {
    folder(dir + "/MD");
    table("SpeedK=4\r\nChangeRollCone=-20\r\nChangeAltBeta=0.01\r\nNoChangeRollCone =2\r\nFpmPitchReqAtLowVels=-5\r\n"
          "DelicateYawLim=4\r\n");
    const AutopilotGains g = built();
    EXPECT_FLOAT_EQ(g.speedK, 4.0f);
    EXPECT_FLOAT_EQ(g.speedTaxiK, 4.0f);      // defaults to the value just read
    EXPECT_FLOAT_EQ(g.speedTaxiBeta, 0.5f);
    // Degrees become radians and the sign is dropped: -20 gives 20 * pi / 180 = 0.349.
    EXPECT_NEAR(g.changeRollCone, 0.349f, 1e-3f);
    // The table wrote the key without that blank, so its 0.01 is not picked up and the default
    // stays.
    EXPECT_FLOAT_EQ(g.changeAltBeta, 0.005f);  // the key ends with a blank
    EXPECT_NEAR(g.noChangeRollCone, 0.0349f, 1e-4f);
    // Also degrees to radians, but here the sign survives: -5 gives -0.0873.
    EXPECT_NEAR(g.fpmPitchReqAtLowVels, -0.0873f, 1e-4f);
    EXPECT_FLOAT_EQ(g.delicateYawLim, 4.0f);  // a plain value
    EXPECT_FLOAT_EQ(g.rollK, 4.0f);
    // The same folder with its final backslash names the same table.
    folder(dir + "/MD\\");
    EXPECT_FLOAT_EQ(built().speedK, 4.0f);
}

TEST_F(AutopilotGainsTest, BadValuesGiveZeroOrTheDefault) {
    folder(dir + "/MD");
    table("RollK=abc\r\nPitchK=nan\r\nSpeedK=1e999\r\nLookAtK=-inf\r\nRollBeta=0." + std::string(80, '1') +
          "\r\nhAboveGround=   350  \r\nChangeAltBeta =\r\n");
    const AutopilotGains g = built();
    EXPECT_EQ(g.rollK, 0.0f);
    // The number reader takes no "nan" or "inf": text, hence 0; an overflow is not finite.
    EXPECT_EQ(g.pitchK, 0.0f);
    EXPECT_FLOAT_EQ(g.speedK, 6.0f);
    EXPECT_EQ(g.lookAtK, 0.0f);
    EXPECT_NEAR(g.rollBeta, 0.1111111f, 1e-6f);
    EXPECT_FLOAT_EQ(g.hAboveGround, 350.0f);
    // An empty value counts as 0, unlike a missing key, which keeps 0.005.
    EXPECT_EQ(g.changeAltBeta, 0.0f);  // present and empty
}

TEST_F(AutopilotGainsTest, NoTableGivesTheDefaults) {
    // This folder is never created, so there is no table to open.
    folder(dir + "/Nowhere");
    const AutopilotGains g = built();
    const AutopilotGains d;
    EXPECT_FLOAT_EQ(g.hAboveGround, d.hAboveGround);
    EXPECT_FLOAT_EQ(g.changeRollCone, d.changeRollCone);
    EXPECT_FLOAT_EQ(g.noseOnTargetAng, d.noseOnTargetAng);
    EXPECT_FLOAT_EQ(g.slowConeRollK, d.slowConeRollK);
    EXPECT_FLOAT_EQ(g.fpmPitchReqAtLowVels, d.fpmPitchReqAtLowVels);
    EXPECT_FLOAT_EQ(g.watchGroundDeltaTime, 4.0f);
}

}  // namespace
