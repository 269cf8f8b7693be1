/*
 * Checks the settings read from INI files and the shared gameplay options. SimSettings keeps a
 * numbered list of files in which entry 0 is sim.ibx beside the program, and the readers take a
 * section, a key, a default and optionally the number of the file. The fixture points the program
 * path into a temporary folder and drops the shared object and the INI cache before and after each
 * test, so no value carries over.
 */
#include <string>

#include "KernelTestUtil.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "platform/dbg.h"
#include "platform/ini.h"
#include "platform/sys.h"

namespace {

class SettingsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        plat::sys::setProgramPathOverride(path("vexa"));
        plat::ini::clearCache();
        // Dropped after the override is set, so that the next instance() forms entry 0 from the
        // new path.
        SimSettings::destroy();
    }
    void TearDown() override {
        SimSettings::destroy();
        plat::sys::setProgramPathOverride("");
        plat::ini::clearCache();
        TempDirTest::TearDown();
    }
};

TEST_F(SettingsTest, EntryZeroIsSimIbxBesideTheProgram) {
    EXPECT_EQ(SimSettings::instance().filePath(0), path("sim.ibx"));
    EXPECT_EQ(SimSettings::instance().count(), 1);
}

TEST_F(SettingsTest, ReadersAndDefaults) {
    writeFile("sim.ibx",
              "[Test]\r\nSeven=7\r\nZero=0\r\nAbc=abc\r\nHalf=0.5\r\nText=hello\r\nOther=world\r\n"
              "Long=" + std::string(300, 'x') + "\r\n");
    EXPECT_FLOAT_EQ(readSimSettingFloat("Test", "Missing", 0.35f), 0.35f);
    // A key that exists but holds no number gives 0; the default is for a value that is not there.
    EXPECT_EQ(readSimSettingFloat("Test", "Abc", 0.35f), 0.0f);
    EXPECT_FLOAT_EQ(readSimSettingFloat("Test", "Half", 0.35f), 0.5f);
    EXPECT_TRUE(readSimSettingBool("Test", "Seven", false));
    EXPECT_FALSE(readSimSettingBool("Test", "Zero", true));
    EXPECT_TRUE(readSimSettingBool("Test", "Missing", true));
    EXPECT_EQ(readSimSettingInt("Test", "Seven", -1), 7);
    EXPECT_EQ(readSimSettingInt("Test", "Missing", -1), -1);
    EXPECT_EQ(readSimSettingInt("NoSection", "Seven", 42), 42);

    // The shared buffer: the first pointer now shows the second value.
    const char* first = readSimSettingString("Test", "Text", "", 0);
    const char* second = readSimSettingString("Test", "Other", "", 0);
    EXPECT_EQ(first, second);
    // A caller that needs both values must copy the first before reading the second.
    EXPECT_STREQ(first, "world");
    EXPECT_STREQ(readSimSettingString("Test", "Missing", "dflt", 0), "dflt");
    // The text is cut from 300 to 254 characters.
    EXPECT_EQ(std::string(readSimSettingString("Test", "Long", "", 0)).size(), 254u);
    // An index not in use gives the default.
    EXPECT_STREQ(readSimSettingString("Test", "Text", "dflt", 9), "dflt");
    EXPECT_EQ(readSimSettingInt("Test", "Seven", 3, 9), 3);
}

TEST_F(SettingsTest, KeyboardSensitivity) {
    // The setting is divided by ten: 2 gives 0.2, and the 5 written below gives 0.5.
    EXPECT_FLOAT_EQ(readKeyboardSensitivity(), 0.2f);  // no file: default 2
    writeFile("sim.ibx", "[Debug]\nKbdSensitiviy=5\n");
    // Drops what may have been cached while there was no file, so the next read sees the new one.
    plat::ini::clearCache();
    EXPECT_FLOAT_EQ(readKeyboardSensitivity(), 0.5f);
}

TEST_F(SettingsTest, SixteenthFileIsRefused) {
    std::string log;
    plat::dbg::setSink([&](const char* t) { log += t; });
    // Entry 0 is already taken by sim.ibx, so added files get the numbers 1 to kMaxFiles - 1.
    for (int i = 1; i < SimSettings::kMaxFiles; ++i)
        EXPECT_EQ(addSimSettingsFile("extra" + std::to_string(i) + ".ini"), i);
    EXPECT_EQ(addSimSettingsFile("one_too_many.ini"), -1);
    plat::dbg::setSink({});
    EXPECT_EQ(SimSettings::instance().count(), SimSettings::kMaxFiles);
    EXPECT_NE(log.find("one_too_many.ini"), std::string::npos);

    // Written only after its name was added: a file need not exist when it is registered.
    writeFile("extra3.ini", "[A]\nB=12\n");
    EXPECT_EQ(readSimSettingInt("A", "B", 0, 3), 12);
}

TEST_F(SettingsTest, ShippedSimIbx) {
    // The last part stands for the program's name; its folder is what counts, so the shipped
    // data/settings/sim.ibx is read.
    plat::sys::setProgramPathOverride(std::string(VEXA_SOURCE_DIR) + "/data/settings/vexa");
    SimSettings::destroy();
    EXPECT_FLOAT_EQ(readKeyboardSensitivity(), 0.2f);
    // The default of 1 differs from the expected 0, so a key missing from the shipped file makes
    // the test fail.
    EXPECT_EQ(readSimSettingInt("Debug", "IsValidWithoutDll", 1), 0);
    EXPECT_EQ(readSimSettingInt("Debug", "UpdateIniFiles", 1), 0);
    EXPECT_STREQ(readSimSettingString("Scenario", "MissionsDirectory", "missions"), "Resource\\Missions");
    EXPECT_STREQ(readSimSettingString("Path", "AircraftDb_Path", ""), "Resource\\MotionData");
    EXPECT_STREQ(readSimSettingString("Sound", "SoundFilesPath", "N/A"), "Resource\\SoundFiles\\");
    EXPECT_STREQ(readSimSettingString("FlyNow", "MissionName0", ""), "Single1");
}

TEST(GameplayOptions, Defaults) {
    GameplayOptions& o = GameplayOptions::instance();
    // The options object is shared by the process, so the test resets it first and again at its
    // end.
    o.resetToDefaults();
    for (int i : {0, 2, 3, 4, 5, 9, 10, 11, 15, 16}) EXPECT_EQ(o.getFlag(i), 1) << i;
    for (int i : {1, 6, 7, 8, 12, 13, 14, 17, 21, 23, 24, 26, 31}) EXPECT_EQ(o.getFlag(i), 0) << i;
    EXPECT_EQ(o.getIntOption(), 2);
    EXPECT_EQ(o.getEnemyLevel(), 1);
    o.setFlag(40, 1);  // out of range: ignored
    EXPECT_EQ(o.getFlag(40), 0);
    o.setEnemyLevel(2);
    // Asks instance() again to show that the change went into the shared object.
    EXPECT_EQ(GameplayOptions::instance().getEnemyLevel(), 2);
    o.resetToDefaults();
}

}  // namespace
