/*
 * Drives CLDirect2D against scripted surface and 3D devices and checks mode lists, sizes, recorded
 * presents and log text. Its calls have an order: chooseDevice picks the card, init ties the
 * screen to a window, and only then do getDisplayModes, setDisplayMode and flip have something to
 * work on. Scripted devices, modes and memory are set before the screen call that is to meet them.
 * Tests that look for a message open error.c first and search its text afterwards.
 */
#include "Projects/Objects/TGENAPI/CLDirect2D.h"
#include "RendererTestSupport.h"

namespace surf = plat::surf;
using ScreenLayerTest = RendererTest;

namespace {
// The null host's desktop: 1024 x 768 at 32 bits.
constexpr uint32_t kDesktopBytes = 1024u * 768u * 4u;
}

// Only two devices are scripted, so index 5 is out of range. The call still succeeds, logs the
// fall-back and leaves the full list of two readable, with the names put in upper case.
TEST_F(ScreenLayerTest, ABadDeviceIndexFallsBackToTheFirstDevice) {
    theErrorLog().open("error.c", true);
    surf::DeviceInfo a, b;
    a.description = "primary";
    b.hasGuid = true;
    b.description = "second card";
    surf::script().devices = {a, b};
    CLDirect2D screen;
    ASSERT_TRUE(screen.chooseDevice(5));
    EXPECT_NE(read("error.c").find("DeviceDetect is wrong. chooseDevice loading default device."), std::string::npos);
    EXPECT_EQ(screen.devices().count, 2);
    EXPECT_STREQ(screen.devices().devices[1].name, "SECOND CARD");
    EXPECT_FALSE(screen.isAddInCard());
}

TEST_F(ScreenLayerTest, AModeIsListedOnlyWhenItLeavesTwoMegabytesFree) {
    theErrorLog().open("error.c", true);
    surf::script().modes = {{1024, 768, 16}, {600, 400, 16}, {800, 600, 24}};
    // The 1024 x 768 x 16 mode costs 4718592 bytes, six for each pixel. A total of 6815744 leaves
    // exactly 2097152, which is refused; one byte more leaves 2097153, which is listed. The limit
    // is therefore strict.
    for (uint32_t total : {6815744u, 6815745u}) {
        // The desktop's 3145728 bytes are taken off here because the screen reports a total that
        // includes them.
        surf::script().localVideoMemory = total - kDesktopBytes;
        CLDirect2D screen;
        ASSERT_TRUE(screen.chooseDevice(0));
        ASSERT_TRUE(screen.init(window(), true));
        DisplayMode modes[CLDirect2D::kMaxModes];
        const int n = screen.getDisplayModes(modes);
        EXPECT_EQ(screen.totalVideoMemory(), total);
        if (total == 6815744u) {
            // Nothing fits: the one fall-back mode.
            ASSERT_EQ(n, 1);
            EXPECT_EQ(modes[0].freeMemory, 0);
        } else {
            // The other two modes have smaller surfaces than the listed one, so it is not lack of
            // memory that keeps them out.
            ASSERT_EQ(n, 1);
            EXPECT_EQ(modes[0].width, 1024);
            EXPECT_EQ(modes[0].freeMemory, 6815745 - 4718592);
        }
    }
    EXPECT_NE(read("error.c").find("TotalVideoMemory = 6815745"), std::string::npos);
}

TEST_F(ScreenLayerTest, WithoutAHardwareDeviceTheOneModeIs640By480By16) {
    theErrorLog().open("error.c", true);
    // With the software device alone, the list does not come from the scripted surface modes but
    // is the single fixed entry checked below.
    plat::d3d::script().devices = {plat::d3d::softwareDevice()};
    CLDirect2D screen;
    ASSERT_TRUE(screen.chooseDevice(0));
    ASSERT_TRUE(screen.init(window(), true));
    DisplayMode modes[CLDirect2D::kMaxModes];
    ASSERT_EQ(screen.getDisplayModes(modes), 1);
    EXPECT_EQ(modes[0].width, 640);
    EXPECT_EQ(modes[0].height, 480);
    EXPECT_EQ(modes[0].bpp, 16);
    EXPECT_NE(read("error.c").find("Device has no hardware support."), std::string::npos);
}

TEST_F(ScreenLayerTest, WindowedModeSizesTheClientAreaAndPresentsByBlit) {
    CLDirect2D screen;
    ASSERT_TRUE(screen.chooseDevice(0));
    ASSERT_TRUE(screen.init(window(), true));
    ASSERT_TRUE(screen.setDisplayMode(800, 600, 16, false));
    EXPECT_EQ(plat::ui::getClientRect(window()), (plat::ui::Rect{0, 0, 800, 600}));
    ASSERT_NE(screen.backBuffer(), nullptr);
    EXPECT_EQ(screen.backBuffer()->width(), 800);
    // A windowed back buffer takes the desktop's format.
    EXPECT_EQ(screen.backBuffer()->desc().format, surf::formatX888());
    // The same size and depth need no switch while windowed; asking for full screen does, even
    // with the other values unchanged.
    EXPECT_FALSE(screen.isSwitchNeeded(800, 600, 16, false));
    EXPECT_TRUE(screen.isSwitchNeeded(800, 600, 16, true));
    plat::d3d::clearRecorded();
    EXPECT_TRUE(screen.flip(0));
    // The present is recorded in desktop coordinates, so the expected text is built from where the
    // client area's corner lies on the screen.
    const plat::ui::Point origin = plat::ui::clientToScreen(window(), {0, 0});
    EXPECT_EQ(plat::d3d::recordedText(),
              "present 800x600 at " + std::to_string(origin.x) + "," + std::to_string(origin.y) + "\n");
    // In GDI mode flip still answers true but presents nothing, which is why the recording must
    // stay empty.
    screen.setGDIMode(true);
    plat::d3d::clearRecorded();
    EXPECT_TRUE(screen.flip(0));
    EXPECT_EQ(plat::d3d::recordedText(), "");
}

TEST_F(ScreenLayerTest, AWindowMadeAsAPopupGetsTheAskedClientAreaWindowed) {
    plat::ui::CreateParams p;
    p.title = "popup";
    p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
    p.rect = plat::ui::Rect{0, 0, 640, 480};
    plat::ui::Handle popup = plat::ui::createWindow(p);
    ASSERT_NE(popup, nullptr);
    {
        CLDirect2D screen;
        ASSERT_TRUE(screen.chooseDevice(0));
        ASSERT_TRUE(screen.init(popup, true));
        ASSERT_TRUE(screen.setDisplayMode(640, 480, 16, false));
        EXPECT_EQ(plat::ui::getClientRect(popup), (plat::ui::Rect{0, 0, 640, 480}));
        ASSERT_NE(screen.backBuffer(), nullptr);
        EXPECT_EQ(screen.backBuffer()->width(), 640);
        EXPECT_EQ(screen.backBuffer()->height(), 480);
    }
    // The inner scope has already destroyed the screen, so the window outlives the object that was
    // initialised with it.
    plat::ui::destroyWindow(popup);
}

TEST_F(ScreenLayerTest, AnAddInCardRunsFullScreenAndAFailedFlipStillAnswersTrue) {
    theErrorLog().open("error.c", true);
    surf::DeviceInfo a, card;
    card.hasGuid = true;
    card.description = "add-in";
    surf::script().devices = {a, card};
    surf::script().addInCard = true;
    CLDirect2D screen;
    ASSERT_TRUE(screen.chooseDevice(1));
    EXPECT_TRUE(screen.isAddInCard());
    ASSERT_TRUE(screen.init(window(), true));
    // Windowed mode is asked for here, yet an add-in card goes full screen regardless and logs
    // that it was forced.
    ASSERT_TRUE(screen.setDisplayMode(640, 480, 16, false));
    EXPECT_TRUE(screen.isFullScreen());
    // The first result makes flip try again; the second is a real error, which is logged without
    // changing the answer.
    surf::script().flipResults = {surf::DDERR_WASSTILLDRAWING, surf::DDERR_NOBLTHW};
    EXPECT_TRUE(screen.flip(0));
    const std::string log = read("error.c");
    EXPECT_NE(log.find("DeviceIs3DFX: force FullScreen"), std::string::npos);
    EXPECT_NE(log.find("DirectDraw Error DDERR_NOBLTHW"), std::string::npos);
}

TEST_F(ScreenLayerTest, CallsOutOfOrderAreRefused) {
    theErrorLog().open("error.c", true);
    CLDirect2D screen;
    EXPECT_FALSE(screen.init(window(), true));
    EXPECT_FALSE(screen.setDisplayMode(640, 480, 16, false));
    EXPECT_FALSE(screen.flip(0));
    // Set only now, so that the three refusals above come from the call order alone and this one
    // from the missing DirectX.
    surf::script().directX6Missing = true;
    EXPECT_FALSE(screen.chooseDevice(0));
    const std::string log = read("error.c");
    EXPECT_NE(log.find("CLDirect2D cannot init - choose device first"), std::string::npos);
    EXPECT_NE(log.find("CLDirect2D class not initialized"), std::string::npos);
    EXPECT_NE(log.find("Cannot chooseDevice: DirectX 6 not installed."), std::string::npos);
}
