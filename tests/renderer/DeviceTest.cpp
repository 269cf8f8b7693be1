/*
 * Checks how the renderer chooses its device and which states, lights and draws it sends there.
 * The tests start a renderer on a scripted video layer and read the outcome from CLDevice's static
 * state, the error log and the recorded device calls. Scripted hardware must be in place before
 * the start, because the device is chosen during it. The record is cleared just before the step
 * under test, so that an exact comparison sees that step alone; a test of the start itself clears
 * it before starting.
 */
#include "Projects/Objects/OBJECTSLAYER/LowLevelD3D.h"
#include "RendererTestSupport.h"
#include "platform/video/recording.h"

namespace d3d = plat::d3d;
using DeviceTest = RendererTest;

namespace {
// Counts matches, overlapping ones included, since the search goes on one character after the last
// hit: "aa" occurs twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST_F(DeviceTest, WeakHardwareTakesTheSoftwareDevice) {
    // Set before the start, which reads the video memory when it picks a device. The accelerated
    // device is passed over for having too little, and the software one is taken because
    // EnableEmulation allows it.
    plat::surf::script().localVideoMemory = 2199999;
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\nEnableEmulation=1\r\n"));
    EXPECT_EQ(CLDevice::emulation, 1);
    EXPECT_EQ(api->deviceName(), "RGB Emulation");
    SystemProfile p;
    ASSERT_TRUE(api->getSystemProfile(p));
    EXPECT_EQ(p.hardwareAccelerated, 0);
    EXPECT_EQ(p.rasterSpeed, 0);  // the drawing test runs on hardware only
    EXPECT_NE(read("error.c").find("Device not accelerated !"), std::string::npos);
}

TEST_F(DeviceTest, HardwareThatCannotRenderTheBackBufferFallsBackOnlyWhenAllowed) {
    // A card that renders 16 bits only, behind a 32-bit desktop.
    plat::d3d::DeviceEntry hw = plat::d3d::hardwareDevice();
    hw.hw.renderBitDepth = plat::surf::DDBD_16;
    plat::d3d::script().devices = {hw, plat::d3d::softwareDevice()};
    write("tgen.ini", "[Render]\r\nWriteLog=1\r\n");
    // The screen is opened and init called directly, because here a failed init is the expected
    // result.
    ASSERT_TRUE(openScreen());
    EXPECT_FALSE(api->init(path("tgen.ini").c_str()));
    EXPECT_NE(read("error.c").find("No suitable device was found.\n"), std::string::npos);
    EXPECT_NE(read("error.c").find("Global fail detection."), std::string::npos);
    // The failed renderer is destroyed before another one starts. The scripted devices stay as
    // they are, so only the EnableEmulation setting makes the difference.
    api.reset();
    ASSERT_TRUE(startRenderer("[Render]\r\nEnableEmulation=1\r\n"));
    EXPECT_EQ(api->deviceName(), "RGB Emulation");
}

TEST_F(DeviceTest, AnEmulationValueOutOfRangeIsHardwareOnly) {
    ASSERT_TRUE(startRenderer("[Render]\r\nEnableEmulation=7\r\n"));
    EXPECT_EQ(CLDevice::emulation, 0);
    EXPECT_EQ(api->deviceName(), "Direct3D HAL");
}

TEST_F(DeviceTest, ObjectDetailIsClampedBeforeItPicksTheThresholds) {
    ASSERT_TRUE(startRenderer());
    // Levels are clamped to 0 to 3 first, so 7 gives the thresholds of level 3 and -2 those of
    // level 0. The clamped level is also what the global options keep.
    struct Case {
        int level, nearSize, farSize;
    } cases[] = {{7, 25, 40}, {-2, 15000, 15000}, {1, 65, 110}, {2, 45, 70}};
    for (const Case& c : cases) {
        RenderOptions o = theRenderOptions;
        o.objectDetailLevel = c.level;
        EXPECT_TRUE(api->objectsLayer()->applyRenderOptions(o));
        EXPECT_EQ(CLDevice::lodNearSize, c.nearSize) << c.level;
        EXPECT_EQ(CLDevice::lodFarSize, c.farSize) << c.level;
        EXPECT_EQ(theRenderOptions.objectDetailLevel, std::clamp(c.level, 0, 3));
    }
}

TEST_F(DeviceTest, TextureWrapIsSentOnlyWhenItChanges) {
    ASSERT_TRUE(startRenderer());
    CLDevice* device = api->objectsLayer()->device();
    // The return value tells whether a state was sent, not whether the call succeeded: false means
    // that the device already had it.
    EXPECT_FALSE(device->setTextureWrap(true));  // set up wrapping already
    d3d::clearRecorded();
    EXPECT_TRUE(device->setTextureWrap(false));
    EXPECT_FALSE(device->setTextureWrap(false));
    // Two calls but one recorded line, so the repeated call reached the device with nothing.
    EXPECT_EQ(d3d::recordedText(), "rs TEXTUREADDRESS 0x00000003\n");
}

TEST_F(DeviceTest, ALongFrameCountsAsAMillisecond) {
    ASSERT_TRUE(startRenderer());
    CLDevice* device = api->objectsLayer()->device();
    device->setTime(1000);
    // A jump of 250000 ms is taken as 1 ms, so that movement scaled by the frame time doesn't
    // leap. The new time is still stored: the next step of 40 ms gives 0.04 s, and an unchanged
    // time gives 0.
    device->setTime(1000 + 250000);
    EXPECT_FLOAT_EQ(CLDevice::frameSeconds, 0.001f);
    device->setTime(1000 + 250000 + 40);
    EXPECT_FLOAT_EQ(CLDevice::frameSeconds, 0.04f);
    device->setTime(1000 + 250000 + 40);
    EXPECT_FLOAT_EQ(CLDevice::frameSeconds, 0.0f);
}

TEST_F(DeviceTest, TheMonochromeFogColourKeepsOnlyAGreenIntensity) {
    ASSERT_TRUE(startRenderer());
    theRenderOptions.monochrome = 1;
    d3d::clearRecorded();
    // The channels average (48 + 144 + 240) / 3 = 144, or 0x90, which is also the green channel's
    // own value. The device gets it with alpha 0, while the stored option has alpha 0xFF.
    EXPECT_TRUE(api->objectsLayer()->device()->setFogColour(0xFF3090F0));  // 48, 144, 240
    EXPECT_EQ(d3d::recordedText(), "rs FOGCOLOR 0x00009000\n");
    EXPECT_EQ(theRenderOptions.fogColour, 0xFF009000u);
}

TEST_F(DeviceTest, AViewportOutsideTheBackBufferIsRefused) {
    ASSERT_TRUE(startRenderer());
    // One pixel wider than the back buffer of 640 x 480. A refused rectangle leaves the former one
    // in force, as the width of 640 below shows.
    const int bad[4] = {0, 0, 641, 480};
    EXPECT_FALSE(api->objectsLayer()->setViewport(bad));
    EXPECT_NE(read("error.c").find("Invalid viewport rectangle."), std::string::npos);
    EXPECT_EQ(CLDevice::viewportRect[2], 640);
    const int good[4] = {0, 0, 320, 240};
    EXPECT_TRUE(api->objectsLayer()->setViewport(good));
    // The scale is the viewport's width against 640: 320 / 640 = 0.5.
    EXPECT_FLOAT_EQ(CLDevice::screenScale, 0.5f);
}

TEST_F(DeviceTest, TheInitialStatesAndTheLightReachTheDevice) {
    // Cleared before the start, since the states sent during the start are what is examined.
    d3d::clearRecorded();
    ASSERT_TRUE(startRenderer());
    const std::string rec = d3d::recordedText();
    EXPECT_NE(rec.find("createDevice Direct3D HAL"), std::string::npos);
    EXPECT_NE(rec.find("ls AMBIENT 0xB4B4B4B4"), std::string::npos);
    EXPECT_NE(rec.find("rs ALPHAREF 0x00000008"), std::string::npos);
    // Wrapping is really set on the device once, after a clamp.
    EXPECT_NE(rec.find("rs TEXTUREADDRESS 0x00000001"), std::string::npos);
    d3d::clearRecorded();
    ASSERT_TRUE(api->objectsLayer()->device()->setLight(0, -1, 0, 200, 100, 0));
    // The ambient light is 45 percent of the colour given: 200 becomes 90 (0x5A) and 100 becomes
    // 45 (0x2D). The stored light colour keeps the full values, 0xC8 and 0x64.
    EXPECT_EQ(d3d::recordedText(), "ls AMBIENT 0xFF5A2D00\n");
    EXPECT_EQ(CLDevice::lightColour, 0xFFC86400u);
}

TEST_F(DeviceTest, TheLowLevelAccessNeedsADevice) {
    // No renderer runs yet to open the log, so the test opens it itself to catch the messages of
    // the two refused calls.
    theErrorLog().open("error.c", true);
    EXPECT_EQ(LowLevelD3D::getDevice(), nullptr);
    d3d::Viewport *a = nullptr, *b = nullptr;
    EXPECT_FALSE(LowLevelD3D::getViewports(&a, &b));
    EXPECT_EQ(count(read("error.c"), "ObjectsLayer not initialized."), 2);
    ASSERT_TRUE(startRenderer());
    EXPECT_NE(LowLevelD3D::getDevice(), nullptr);
    EXPECT_TRUE(LowLevelD3D::getViewports(&a, &b));
    EXPECT_NE(a, b);
}

TEST_F(DeviceTest, ObjectLightsAreOffOnAStreamingSimdProcessorWithoutTheCheat) {
    // Started without the [Cheat] section, so the request for object lights is turned back to 0
    // when the options are applied.
    ASSERT_TRUE(startRenderer("[Render]\r\n"));
    RenderOptions o = theRenderOptions;
    o.objectLights = 1;
    api->objectsLayer()->applyRenderOptions(o);
    EXPECT_EQ(theRenderOptions.objectLights, 0);
}

TEST_F(DeviceTest, AnIndexPastTheVerticesIsRefusedWhetherOrNotTheDrawsAreRecorded) {
    ASSERT_TRUE(startRenderer());
    d3d::Device* device = LowLevelD3D::getDevice();
    ASSERT_NE(device, nullptr);
    const d3d::LVertex v[3] = {{0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {1, 0, 0, 0, 0xFFFFFFFF, 0, 1, 0},
                               {0, 1, 0, 0, 0xFFFFFFFF, 0, 0, 1}};
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    const uint16_t good[3] = {0, 1, 2}, bad[3] = {0, 1, 3};
    // The scene is begun only if none is open, and ended below only if it was begun here, so the
    // device is left as it was found.
    const bool begun = !device->inScene();
    if (begun) {
        ASSERT_EQ(device->beginScene(), plat::surf::D3D_OK);
    }
    for (const bool lines : {true, false}) {
        d3d::keepRecordedLines(lines);
        d3d::clearRecorded();
        EXPECT_EQ(device->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, v, 3, bad, 3, 0),
                  plat::surf::DDERR_INVALIDPARAMS) << lines;
        EXPECT_EQ(device->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, v, 3, good, 3, 0),
                  plat::surf::D3D_OK) << lines;
        // Only the good draw is recorded, with the counts it was handed.
        EXPECT_EQ(d3d::recordedText(), lines ? "draw TRIANGLELIST fvf=0x1E2 vertices=3 indices=3\n" : "") << lines;
    }
    // The recorder's setting is shared by the whole program, so recording is switched on again for
    // the tests that follow.
    d3d::keepRecordedLines(true);
    if (begun) {
        EXPECT_EQ(device->endScene(), plat::surf::D3D_OK);
    }
}
