/*
 * Writes small settings files into a test folder, loads them through CockpitPanelConfig::load and
 * checks the chosen folders and values. load takes the cockpits folder, a cockpit number looked up
 * in Cockpits.ibx and a level. The level picks a layout folder when the cockpit has a panel.ibx,
 * and the layout comes from the cockpit.ibx found there. Tests load several times into one object,
 * so values from an earlier load must not linger. The last test reads the sample data instead.
 */
#include <gtest/gtest.h>

#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitTestFiles.h"

namespace {

struct Config : ::testing::Test {
    CockpitFiles files;
    CockpitPanelConfig config;
    // Entry 0 is an ordinary folder; entry 1 has a path that climbs out through "..".
    void SetUp() override { files.write("Cockpits.ibx", "[COCKPITS]\r\nCockpit000=Jet\r\nCockpit001=..\\x\r\n"); }
};

// Level 2 reads section Level02, whose "hi\res" becomes the folder "hires". The width must be 800
// from that folder and not 100 from Jet, and the scale 3.5 from the index and not 9.0.
TEST_F(Config, LevelFolderFromPanelIndexLosesItsBackslashes) {
    files.write("Jet/panel.ibx", "[Level02]\r\nFileName=hi\\res\r\n[3DCOCKPIT]\r\nScale=3.5\r\n");
    files.write("Jet/hires/cockpit.ibx", "[PANEL]\r\nFileName=p.bmp\r\nWidth=800\r\n");
    files.write("Jet/cockpit.ibx", "[3DCOCKPIT]\r\nScale=9.0\r\n[PANEL]\r\nWidth=100\r\n");
    ASSERT_EQ(config.load(files.folder(), 0, 2), 1);
    EXPECT_EQ(config.layoutFolder, files.folder() + "Jet\\hires\\");
    EXPECT_EQ(config.panel.width, 800);
    EXPECT_EQ(config.panelPicturePath, files.folder() + "Jet\\hires\\p.bmp");
    // With the index present, the 3D cockpit keys come from it.
    EXPECT_FLOAT_EQ(config.cockpit3DScale, 3.5f);
    // A level without a section takes its own number as the folder.
    config.load(files.folder(), 0, 7);
    EXPECT_EQ(config.layoutFolder, files.folder() + "Jet\\07\\");
    // Folder 07 has no settings file, so the width returns to its default, not the 800 of the load
    // before.
    EXPECT_EQ(config.panel.width, 640);
}

TEST_F(Config, WithoutPanelIndexTheLevelIsIgnored) {
    files.write("Jet/cockpit.ibx", "[3DCOCKPIT]\r\nFileName=a\\b.p3d\r\nScale=1.5\r\n[HELP]\r\nFileName=help.txt\r\n");
    config.load(files.folder(), 0, 4);
    EXPECT_EQ(config.layoutFolder, files.folder() + "Jet\\");
    // The model's file name keeps its backslash, unlike a level's folder name.
    EXPECT_EQ(config.cockpit3DModel, "a\\b.p3d");
    EXPECT_FLOAT_EQ(config.cockpit3DScale, 1.5f);
    EXPECT_EQ(config.helpFileName, "help.txt");
}

TEST_F(Config, FoldersOutsideTheCockpitsFolderLoadNothing) {
    // Width=1 is a marker: it would show in the panel if this file were read, while 640 is the
    // default.
    files.write("x/cockpit.ibx", "[PANEL]\r\nWidth=1\r\n");
    config.load(files.folder(), 1, 0);
    EXPECT_TRUE(config.loaded);
    EXPECT_TRUE(config.layoutFolder.empty());
    EXPECT_EQ(config.panel.width, 640);
    // The second way out is through the level's folder name. The load is refused there too,
    // without falling back to the Width=2 in Jet.
    files.write("Jet/panel.ibx", "[Level00]\r\nFileName=..\r\n");
    files.write("Jet/cockpit.ibx", "[PANEL]\r\nWidth=2\r\n");
    config.load(files.folder(), 0, 0);
    EXPECT_TRUE(config.layoutFolder.empty());
    EXPECT_EQ(config.panel.width, 640);
    // A number without an entry names the folder "NULL".
    config.load(files.folder(), 5, 0);
    EXPECT_EQ(config.cockpitFolder, files.folder() + "NULL\\");
}

TEST_F(Config, DefaultsForMfdsLampsAndGauges) {
    files.write("Jet/cockpit.ibx",
                "[MFD]\r\nLeftOffsetX=10\r\nMiddleActive=0\r\n"
                "[LIGHT003]\r\nActive=1\r\nLeft=4\r\nTop=100\r\nRight=20\r\nBottom=110\r\nNumFrames=3\r\n"
                "[LIGHT004]\r\nNumFrames=9\r\n"
                "[SPEEDCLOCK]\r\nActive=1\r\nNumNeedles=5\r\nFullClock=500\r\nTextureLeft02=1\r\n"
                "TextureLeft03=99\r\nFullClock01=250\r\n"
                "[FUELCLOCK]\r\nActive=1\r\nFullClock=0\r\n"
                "[ALTITUDELOCK]\r\nActive=0\r\nOffsetX=44\r\n");
    config.load(files.folder(), 0, 0);
    // Only the left offset is given; the top 65 and the size 132 are defaults, so the right edge
    // is 10 + 132 = 142 and the bottom 65 + 132 = 197.
    EXPECT_EQ(config.mfds[0].rect, (CRRect{10, 65, 142, 197}));
    EXPECT_EQ(config.mfds[1].rect, (CRRect{1065, 63, 1197, 195}));
    EXPECT_EQ(config.activeMfdCount, 2);

    // The frames lie below each other, one lamp height apart: the height is 110 - 100 = 10, so
    // they start at 100, 110 and 120.
    const CockpitLamp& lamp = config.lights[3];
    ASSERT_EQ(lamp.numFrames, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lamp.frames[size_t(k)].x, 4);
        EXPECT_EQ(lamp.frames[size_t(k)].y, 100 + 10 * k);
    }
    // The nine frames asked for are cut to the size of the frame array.
    EXPECT_EQ(config.lights[4].numFrames, CockpitLamp::kMaxFrames);
    EXPECT_EQ(config.smallLights[0].numFrames, 3);

    const CockpitGauge& speed = config.gauges[0];
    EXPECT_EQ(speed.needleCount, CockpitGauge::kMaxNeedles);
    // A full turn, two pi, is spread over the FullClock value.
    EXPECT_FLOAT_EQ(speed.radiansPerUnit, 6.283185f / 500);
    EXPECT_FLOAT_EQ(speed.needles[1].radiansPerUnit, 6.283185f / 250);
    // Needle 2 takes needle 1's full turn; the keys of a fourth needle are never read.
    EXPECT_FLOAT_EQ(speed.needles[2].radiansPerUnit, 6.283185f / 250);
    EXPECT_EQ(speed.needles[1].texture.left, 147);
    EXPECT_EQ(speed.needles[2].texture.left, 1);
    // A gauge without a full turn stays at rest rather than dividing by zero.
    EXPECT_EQ(config.gauges[2].radiansPerUnit, 0.0f);
    // The keys of an inactive gauge are not taken: the file says OffsetX=44, but x stays 1.
    EXPECT_EQ(config.gauges[1].active, 0);
    EXPECT_EQ(config.gauges[1].x, 1);
}

TEST_F(Config, LampFrameRectanglesStackDownward) {
    CockpitLamp lamp;
    lamp.left = 10, lamp.top = 20, lamp.width = 8, lamp.height = 6, lamp.state = 2;
    // The top is 20 + 2 * 6 = 32, counting frames by state. While the lamp blinks, the blink phase
    // takes the place of the state, giving 20 + 1 * 6 = 26.
    EXPECT_EQ(lamp.frameRect(), (CRRect{10, 32, 18, 38}));
    lamp.blink = 1, lamp.blinkPhase = 1;
    EXPECT_EQ(lamp.frameRect(), (CRRect{10, 26, 18, 32}));
    CockpitCyclingLamp cycling;
    cycling.left = 0, cycling.top = 0, cycling.width = 4, cycling.height = 5, cycling.currentFrame = 1;
    // Called through the base type, the rectangle must still follow the cycling lamp's own current
    // frame: 0 + 1 * 5 = 5.
    const CockpitLamp& asLamp = cycling;
    EXPECT_EQ(asLamp.frameRect(), (CRRect{0, 5, 4, 10}));
}

// The patch offset 5 is added to the X keys that exist, 10 becoming 15, and is then written back
// as 0, which stops the next load from shifting again. Y keys and LIGHT010 keep their values, and
// no missing key is added.
TEST_F(Config, LayoutShiftMovesOnlyPresentKeysOnce) {
    const std::string original =
        "[PANEL]\r\nPatchPanelOffsetX=5\r\n"
        "[MFD]\r\nLeftOffsetX=10\r\nLeftOffsetY=20\r\n"
        "[LIGHT000]\r\nOffsetX=30\r\n"
        "[LIGHT010]\r\nOffsetX=40\r\n"
        "[SPEEDCLOCK]\r\nOffsetX=50\r\n"
        "[CHAFF]\r\nOffX=60\r\n";
    files.write("Jet/cockpit.ibx", original);
    config.load(files.folder(), 0, 0);
    // The values loaded now are the file's; the shift shows at the next load.
    EXPECT_EQ(config.mfds[0].offsetX, 10);
    const std::string shifted = files.read("Jet/cockpit.ibx");
    EXPECT_EQ(shifted,
              "[PANEL]\r\nPatchPanelOffsetX=0\r\n"
              "[MFD]\r\nLeftOffsetX=15\r\nLeftOffsetY=20\r\n"
              "[LIGHT000]\r\nOffsetX=35\r\n"
              "[LIGHT010]\r\nOffsetX=40\r\n"
              "[SPEEDCLOCK]\r\nOffsetX=55\r\n"
              "[CHAFF]\r\nOffX=65\r\n");
    // Drops the parsed copy so that the second load reads the rewritten file.
    plat::ini::clearCache();
    config.load(files.folder(), 0, 0);
    EXPECT_EQ(config.mfds[0].offsetX, 15);
    EXPECT_EQ(files.read("Jet/cockpit.ibx"), shifted);
}

TEST(ConfigSample, GenericCockpitLoadsItsLayout) {
    CockpitPanelConfig config;
    config.load(VEXA_DATA_DIR "/cockpit/", 6, 0);
    EXPECT_EQ(config.layoutFolder, VEXA_DATA_DIR "/cockpit/Generic\\");
    EXPECT_EQ(config.panel.fileName, "panel.bmp");
    EXPECT_EQ(config.activeMfdCount, 3);
    EXPECT_EQ(config.mfds[2].rect, (CRRect{254, 334, 386, 466}));
    // A nonzero patch offset would make load rewrite the sample file itself.
    EXPECT_EQ(config.panel.patchX, 0);
    EXPECT_EQ(config.lights[1].blink, 1);
    EXPECT_EQ(config.gauges[1].needleCount, 2);
    EXPECT_EQ(config.fuelDigital.colour, 0x00FFFFu);
    CockpitPanelConfig full;
    full.load(VEXA_DATA_DIR "/cockpit/", 999, 0);
    EXPECT_EQ(full.cockpitFolder, VEXA_DATA_DIR "/cockpit/FullMfd\\");
}

}  // namespace
