/*
 * Checks how camera settings are read from an ini file: view names cut to length, integers kept
 * signed and held to a range, and defaults when the file does not exist. Two tests start a session
 * on the text of edge.ini, and the third points the settings at a file that is not there.
 */
#include "CameraTestSupport.h"

#include <fstream>
#include <sstream>

#include "camera/TVCamera.h"

namespace {

std::string edgeFile() {
    std::ifstream in(std::string(VEXA_TEST_DATA) + "/camera/edge.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CameraSettings, ViewNamesReadUpTo99Characters) {
    CameraSession s(edgeFile());
    EXPECT_EQ(s.cameras->viewNameText(7), std::string(99, 'C'));
    EXPECT_EQ(s.cameras->viewNameText(1), "");
    // Name 7 is given to slot 0, and the slot must return it with all 99 characters.
    s.cameras->setViewName(7, 0);
    EXPECT_EQ(s.cameras->getViewName(0).size(), 99u);
}

TEST(CameraSettings, ValuesAreSignedAndClamped) {
    CameraSession s(edgeFile());
    struct Case {
        const char* section;
        const char* key;
        int def, lo, hi, expected;
    } cases[] = {
        {"TVCamera", "lowerGimbal", 45, -360, 360, 60},
        {"TVCamera", "upperGimbal", 15, -360, 360, -360},
        // Read unsigned this would be -1; read signed it is far above the range.
        {"TVCamera", "yawGimbal", 30, -360, 360, 360},
        {"Chase2Camera", "yawQueue", 10, CameraSettings::kCountMin, CameraSettings::kCountMax, 1},
        {"DualView", "zoomInTime", 15, 0, CameraSettings::kTenthSecondsMax, 0},
        {"RefuelCamera", "deltaT1", 2, 0, CameraSettings::kSecondsMax, 600},
        {"RefuelCamera", "deltaT2", 2, 0, CameraSettings::kSecondsMax, 2},
        {"F117", "tiltAngleScroll2D", 0, -3600, 3600, 50},
        {"Chase2Camera", "initialRadius", 300, CameraSettings::kDistanceMin, CameraSettings::kDistanceMax, 1},
        {"Chase2Camera", "zoomOutTime", 15, 0, CameraSettings::kTenthSecondsMax, CameraSettings::kTenthSecondsMax},
        {"Chase2Camera", "maxZoomVelocity", 20, 0, CameraSettings::kVelocityMax, CameraSettings::kVelocityMax},
        {"GroupCamera", "leaderWeight", 2, CameraSettings::kWeightMin, CameraSettings::kWeightMax, 0},
        {"FlyBy", "dollySpeed", 700, 0, CameraSettings::kVelocityMax, 0},
    };
    // After section and key the columns are default, lowest, highest and expected value. A value
    // outside its range becomes the nearer bound: upperGimbal expects -360, the low end, and not
    // its default of 15.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key);
        EXPECT_EQ(CameraSettings::readInt(c.section, c.key, c.def, c.lo, c.hi), c.expected);
    }
}

TEST(CameraSettings, MissingFileGivesTheDefaults) {
    CameraSession s;
    // The session's folder is new and holds camera.ini alone, so none.ini cannot exist there and
    // the default passed in, 40, comes back.
    CameraSettings::setFile((s.dir / "none.ini").string());
    EXPECT_EQ(CameraSettings::readInt("TVCamera", "ZoomAngleOne", 40, 1, 179), 40);
    EXPECT_FLOAT_EQ(s.cameras->getTVCamera().getZoomAngle(), 40.0f);
}

}  // namespace
