// The shell's 3D views over a renderer fake that logs what it is asked: the object viewer and its
// camera file, its keys and parts; the viewer's dialog; the target view's cameras and night
// frames; the target and object panes' layouts; the playback view's frames and its close.
#include <cmath>
#include <stdexcept>

#include "ShellTestSupport.h"
#include "shell/ObjectPane.h"
#include "shell/P3DDialog.h"
#include "shell/P3DWindow.h"
#include "shell/PlanningServices.h"
#include "shell/PlaybackViewWnd.h"
#include "shell/TargetPane.h"
#include "shell/TargetViewWnd.h"
#include "shell/ViewServices.h"
#include "ui/BitmapCache.h"
#include "ui/SkinNotify.h"

using namespace shelltest;

namespace {

// The fake paints this colour wherever it is told to copy a picture, so one pixel read back from a
// window tells whether a rendered picture arrived there.
constexpr g2::Colour kRendered = 0x00406080;
// Its address serves as the handle of every model and part frame; the value is not used.
int frameTag = 0;

// Stands in for the renderer. Calls whose order matters leave a line in the log, and the tests
// compare the log or single lines of it. The public fields steer failures, the back buffer's size
// and the colour that is painted.
class FakeViews : public ViewServices {
public:
    void* create3DFrame(const std::string& folder, const std::string& file, std::vector<ViewModelPart>& out) override {
        log.push_back("frame " + folder + "|" + file);
        // The parts are handed out even when the model is refused, so a caller has to go by the
        // returned pointer.
        out = parts;
        return makes ? &frameTag : nullptr;
    }
    // A handle that create3DFrame did not give out is logged as "remove ?", which a test looking
    // for "remove" would not accept.
    void removeObject(void* f) override { log.push_back(f == &frameTag ? "remove" : "remove ?"); }
    bool setSceneViewport(int scene, const ui::Rect& r) override {
        log.push_back("viewport " + std::to_string(scene) + " " + std::to_string(r.width()) + "x" +
                      std::to_string(r.height()));
        return true;
    }
    bool setSceneCamera(int, float x, float z, float y, float pitch, float heading, float) override {
        // The values are kept in argument order, so camera[2] is the height and not a ground
        // coordinate.
        camera[0] = x, camera[1] = z, camera[2] = y, camera[3] = pitch, camera[4] = heading;
        log.push_back("camera");
        return true;
    }
    bool buildDisplayList(int, DisplayObject* roots, int rootCount, DisplayObject*, int childCount) override {
        log.push_back("list " + std::to_string(rootCount) + "+" + std::to_string(childCount));
        // The entry is copied because the caller's array need not outlive the call.
        root = roots ? roots[0] : DisplayObject{};
        return true;
    }
    bool drawOnBackBuffer(const std::function<void(g2::DC&)>& draw) override {
        auto dc = g2::createMemoryDC(backW, backH);
        // The background is drawn into a real memory DC, so its pixels can be sampled before the
        // DC goes away.
        draw(*dc);
        // The middle of a 200 x 150 client: where a centred background lies.
        log.push_back("background");
        backCorner = dc->getPixel(100, 75);
        return true;
    }
    bool renderReferenceObjects(int) override {
        // Throwing before the log line means that a failed render leaves no "render" behind.
        if (fails) throw std::runtime_error("device lost");
        log.push_back("render");
        return true;
    }
    // Copies are not logged, so the expected sequences in the viewer tests end with "render".
    void copyToDC(g2::DC& dc, const ui::Rect& r) override { dc.fillRect(r, g2::Brush{colour}); }
    bool backBufferSize(int& w, int& h) override { return w = backW, h = backH, true; }
    bool isDevice3DFX() override { return card3dfx; }
    void directionToAngles(const float d[3], const float u[3], float& p, float& h, float& r) override {
        // No real angles: each result is a plain component of the input, which lets a test read
        // off which component was passed in which place.
        p = d[1], h = d[2], r = u[2];
    }
    bool setGDIMode(bool on) override { return log.push_back(std::string("gdi ") + (on ? "1" : "0")), true; }
    bool flipToGDISurface() override { return log.push_back("flip"), true; }

    ViewCamera currentCamera() override { return current; }
    void restoreCamera(const ViewCamera& c, double) override {
        log.push_back("restore " + std::to_string(c.type) + " " + std::to_string(c.first));
    }
    bool findEntity(const std::string& name, uint32_t& id) override {
        // An id of 0 means that the name is unknown.
        id = name == "Hangar" ? 77u : name == "Depot" ? 78u : 0u;
        return id != 0;
    }
    void setTargetCameraView(float p, float d) override {
        log.push_back("target " + std::to_string(int(p)) + " " + std::to_string(int(d)));
    }
    void setChaseCameraView(float p, float d) override {
        log.push_back("chase " + std::to_string(int(p)) + " " + std::to_string(int(d)));
    }
    void switchCamera(int type, uint32_t e, double) override {
        log.push_back("switch " + std::to_string(type) + " " + std::to_string(e));
    }
    void setCameraReady(bool r) override { log.push_back(std::string("ready ") + (r ? "1" : "0")); }
    bool setViewportsOption(int o) override { return log.push_back("option " + std::to_string(o)), true; }
    bool renderCameraView(int, const ui::Rect& r, double) override {
        log.push_back("view " + std::to_string(r.width()) + "x" + std::to_string(r.height()));
        return true;
    }
    bool activateRender(bool on) override { return log.push_back(std::string("activate ") + (on ? "1" : "0")), true; }
    bool renderFrame() override { return log.push_back("frame"), true; }
    bool presentToWindow(ui::Handle w) override { return presentedTo = w, log.push_back("present"), true; }
    bool stretchBackBuffer(g2::DC& dc, const ui::Rect& to, const ui::Rect& from) override {
        log.push_back("stretch " + std::to_string(from.width()) + "x" + std::to_string(from.height()) + " to " +
                      std::to_string(to.width()) + "x" + std::to_string(to.height()));
        dc.fillRect(to, g2::Brush{colour});
        return true;
    }

    int count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
    bool has(const std::string& line) const { return count(line) > 0; }

    std::vector<std::string> log;
    std::vector<ViewModelPart> parts;
    bool makes = true, fails = false, card3dfx = false;
    g2::Colour colour = kRendered, backCorner = 0;
    int backW = 640, backH = 480;
    float camera[5] = {};
    DisplayObject root;
    // The camera in use before a view takes over; giving it back shows up in the log as "restore 6
    // 5".
    ViewCamera current{6, 5, 0};
    ui::Handle presentedTo = nullptr;
};

class ClockServices : public PlanningServices {
public:
    double getSimulationTime() override { return now; }
    // Seconds since midnight: 43200 is noon, so frames count as day unless a test moves the clock.
    double now = 43200.0;
};

// Registers the two fakes for each test and takes them away again before the base fixture is torn
// down, so the global service pointers do not outlast the members they point to.
class ViewsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setViewServices(&views);
        setPlanningServices(&clock);
        plat::fs::makeDirs("Models/Jet");
        // The camera and description files are removed so that one written by an earlier test
        // cannot change this one's defaults.
        std::remove("Models/Jet/Jet.cp");
        std::remove("Models/Jet/Jet.rtf");
    }
    void TearDown() override {
        setViewServices(nullptr);
        setPlanningServices(nullptr);
        ShellFixture::TearDown();
    }
    // Pending messages are handled first, so that outstanding paints have reached the window. The
    // result is cut to 24 bits, so the value for a missing picture can never equal a real colour.
    g2::Colour shown(ui::Handle w, int x, int y) {
        drain();
        const g2::BitmapPtr b = g2::composeWindow(w);
        return b ? b->colourAt(x, y) & 0xFFFFFF : 0xFFFFFFFF;
    }
    // The numbers differ from each other, so a component that ends up in the wrong field shows in
    // the result.
    static ViewModelPart part(const char* name, bool frame = true) {
        ViewModelPart p;
        p.name = name;
        p.frame = frame ? &frameTag : nullptr;
        p.position[0] = 1, p.position[1] = 2, p.position[2] = 3;
        p.direction[0] = 0, p.direction[1] = 4, p.direction[2] = 5;
        p.up[0] = 0, p.up[1] = 6, p.up[2] = 7;
        return p;
    }

    FakeViews views;
    ClockServices clock;
};

// --- The object viewer ------------------------------------------------------------------------

TEST_F(ViewsTest, TheCameraFileGivesTheViewAndWithoutOneTheDefaultsHold) {
    // The first two numbers of the file are tenths. The first gives the nearest distance, and the
    // others follow from it: 100 becomes a minimum of 10, a start at 1.2 times that, 12, and a
    // maximum at four times, 40. The default of 80 gives 8, 9.6 and 32 in the same way. The second
    // number is the height, then come elevation and azimuth.
    struct Case {
        const char* file;  // null: none beside the model
        float distance, minimum, maximum, height, elevation, azimuth;
    };
    const Case cases[] = {
        {"100 5 -30 45", 12.0f, 10.0f, 40.0f, 0.5f, -30.0f, 45.0f},
        {nullptr, 9.6f, 8.0f, 32.0f, 0.0f, -40.0f, 100.0f},
        // Values that are not finite keep their defaults; a minimum not above 0 takes 80.
        {"nan 5 inf -20", 9.6f, 8.0f, 32.0f, 0.5f, -40.0f, -20.0f},
        {"-3\r\n", 9.6f, 8.0f, 32.0f, 0.0f, -40.0f, 100.0f},
        {"1e60 2", 9.6f, 8.0f, 32.0f, 0.2f, -40.0f, 100.0f},
        // Reading stops at the first word that is no number.
        {"+200 x -30 45", 24.0f, 20.0f, 80.0f, 0.0f, -40.0f, 100.0f},
    };
    for (const Case& c : cases) {
        std::remove("Models/Jet/Jet.cp");
        if (c.file) writeText("Models/Jet/Jet.cp", c.file);
        P3DWindow w;
        ASSERT_TRUE(w.create(main, {0, 0, 200, 150}));
        ASSERT_TRUE(w.loadModel("Models/Jet/Jet.p3d"));
        const std::string at = c.file ? c.file : "(none)";
        EXPECT_NEAR(w.distance(), c.distance, 1e-4) << at;
        EXPECT_NEAR(w.minDistance(), c.minimum, 1e-4) << at;
        EXPECT_NEAR(w.maxDistance(), c.maximum, 1e-4) << at;
        EXPECT_NEAR(w.heightOffset(), c.height, 1e-4) << at;
        EXPECT_NEAR(w.elevation(), c.elevation, 1e-4) << at;
        EXPECT_NEAR(w.azimuth(), c.azimuth, 1e-4) << at;
    }
    // The folder keeps its closing slash, and the file name is passed separately.
    EXPECT_TRUE(views.has("frame Models/Jet/|Jet.p3d"));
    // The dot in the folder's name is not taken for the start of an extension; with no extension
    // to replace, ".cp" is added.
    EXPECT_EQ(P3DWindow::cameraFileOf("a.b\\Jet"), "a.b\\Jet.cp");
}

TEST_F(ViewsTest, TheViewerDrawsTheModelFromItsCameraOverTheBackground) {
    writeText("Models/Jet/Jet.cp", "100 5 -30 45");
    plat::fs::makeDirs("Menu/Bmp/General");
    // The picture is smaller than the client of 200 x 150, so it shows in the middle, where the
    // fake takes its sample.
    writeBmp("Menu/Bmp/General/P3dBack.bmp", 64, 48, 0x00102030);
    P3DWindow w;
    ASSERT_TRUE(w.create(main, {10, 10, 210, 160}));
    ASSERT_TRUE(w.loadModel("Models/Jet/Jet.p3d"));
    // The first entry is the creation of the model and is left out; what remains is one complete
    // drawing.
    const std::vector<std::string> order(views.log.begin() + 1, views.log.end());
    EXPECT_EQ(order, (std::vector<std::string>{"viewport 0 200x150", "camera", "list 1+0", "background", "render"}));
    // Round the model's point: back along the azimuth, up by the height and the elevation.
    const float d = 12.0f, e = float(-30 * M_PI / 180), a = float(45 * M_PI / 180);
    // The ground distance is 12 * cos 30 = 10.39, which an azimuth of 45 splits into 7.35 on each
    // axis. Floats near 250000 are 1/64 apart, so rounding alone can be off by almost 0.008, hence
    // the tolerance.
    EXPECT_NEAR(views.camera[0], 250000.0f - std::cos(e) * std::sin(a) * d, 1e-2);
    EXPECT_NEAR(views.camera[1], 250000.0f - std::cos(e) * std::cos(a) * d, 1e-2);
    // The elevation of -30 lifts the camera by 12 * sin 30 = 6 above the height offset.
    EXPECT_NEAR(views.camera[2], 4000.0f + 0.5f + 6.0f, 1e-3);
    EXPECT_EQ(views.camera[3], -30.0f);
    EXPECT_EQ(views.camera[4], 45.0f);
    EXPECT_EQ(views.backCorner & 0xFFFFFF, 0x00102030u);
    EXPECT_EQ(shown(main, 110, 85), kRendered);

    // A failure inside the renderer keeps the last picture.
    views.fails = true;
    // The colour changes together with the failure, so a copy made in spite of the exception would
    // turn the window white.
    views.colour = 0x00FFFFFF;
    ui::send(w.window(), ui::WM_KEYDOWN, P3DWindow::kVkLeft, 0);
    // The key has turned the camera by 2 degrees although the drawing failed.
    EXPECT_EQ(w.azimuth(), 47.0f);
    EXPECT_EQ(shown(main, 110, 85), kRendered);
}

TEST_F(ViewsTest, TheKeysTurnAndMoveTheCameraWithinTheirLimits) {
    P3DWindow w;
    ASSERT_TRUE(w.create(main, {0, 0, 100, 100}));
    ASSERT_TRUE(w.loadModel("Models/Jet/Jet.p3d"));
    const auto hold = [&](int key, int times) {
        for (int i = 0; i < times; ++i) ui::send(w.window(), ui::WM_KEYDOWN, uintptr_t(key), 0);
    };
    hold(P3DWindow::kVkUp, 40);
    EXPECT_EQ(w.elevation(), -80.0f);
    hold(P3DWindow::kVkDown, 60);
    EXPECT_EQ(w.elevation(), -10.0f);
    hold(P3DWindow::kVkRight, 3);
    // Right turns the other way, 2 degrees a press: 100 - 3 * 2 = 94.
    EXPECT_EQ(w.azimuth(), 94.0f);
    hold(P3DWindow::kVkSubtract, 30);
    // A press moves the camera by 2 and is refused once the limit has been passed. From 9.6 it
    // goes by way of 31.6, still below 32, to 33.6 and stops there. On the way back 9.6 is still
    // above the minimum of 8, so the last step ends at 7.6.
    EXPECT_NEAR(w.distance(), 33.6f, 1e-4);  // past the maximum by less than a step, then no further
    hold(P3DWindow::kVkAdd, 30);
    EXPECT_NEAR(w.distance(), 7.6f, 1e-4);
    // Every key drew again.
    EXPECT_EQ(views.count("render"), 1 + 40 + 60 + 3 + 30 + 30);
}

TEST_F(ViewsTest, OnlyTheListedPartNamesTakeEntriesOfTheirOwn) {
    views.parts = {part("x3ds_AilerL"), part("X3DS_FLAPR"), part("x3ds_Jet"), part("x3ds_refuel_point"),
                   part("x3ds_Rudde", false), part("x3ds_canopy")};
    P3DWindow w;
    ASSERT_TRUE(w.create(main, {0, 0, 100, 100}));
    ASSERT_TRUE(w.loadModel("Jet.p3d"));
    // Six parts come in and three get entries; the others add none to the display list.
    ASSERT_EQ(w.partCount(), 3);
    EXPECT_TRUE(views.has("list 1+3"));
    const DisplayObject& m = w.entry(0);
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.x, 250000.0f);
    EXPECT_EQ(m.z, 4000.0f);
    EXPECT_EQ(m.objectId, 1);
    EXPECT_EQ(m.childrenFlag, 1);
    for (int i = 1; i <= 3; ++i) {
        const DisplayObject& e = w.entry(i);
        // The model has id 1 and its parts follow from 2 on, each naming 1 as its parent.
        EXPECT_EQ(e.objectId, 1 + i);
        EXPECT_EQ(e.parentId, 1);
        EXPECT_EQ(e.childrenFlag, 0);
        EXPECT_EQ(e.active, 1);
        EXPECT_EQ(e.y, 2.0f);
        // The vectors' second and third components exchanged before the angles.
        EXPECT_EQ(e.pitch, 5.0f);
        EXPECT_EQ(e.heading, 4.0f);
        EXPECT_EQ(e.roll, 6.0f);
    }
    // More than 200 listed parts: the rest are left out.
    views.parts.assign(250, part("x3ds_WheelL"));
    ASSERT_TRUE(w.loadModel("Jet.p3d"));
    EXPECT_EQ(w.partCount(), 200);
    EXPECT_EQ(views.count("remove"), 1);  // the first model went before the second came
    // Without parts the model entry is drawn alone.
    views.parts.clear();
    ASSERT_TRUE(w.loadModel("Jet.p3d"));
    EXPECT_TRUE(views.has("list 1+0"));
}

TEST_F(ViewsTest, AModelThatCannotBeMadeLeavesTheWindowEmpty) {
    views.makes = false;
    P3DWindow w;
    ASSERT_TRUE(w.create(main, {0, 0, 100, 100}));
    EXPECT_FALSE(w.loadModel("Missing.p3d"));
    EXPECT_FALSE(views.has("render"));
    // With no model loaded a key must not reach the renderer, so not even the camera is set.
    ui::send(w.window(), ui::WM_KEYDOWN, P3DWindow::kVkLeft, 0);
    EXPECT_FALSE(views.has("camera"));
    EXPECT_EQ(shown(main, 50, 50), 0u);
}

TEST_F(ViewsTest, TheDialogShowsThePictureWithTheModelAndGivesTheParentBack) {
    plat::fs::makeDirs("Resource/Ref");
    writeBmp("Resource/Ref/big.bmp", 480, 320, 0x00203040);
    P3DDialog d;
    ASSERT_TRUE(d.show(main, "Resource/Ref/big.bmp", "Models/Jet/Jet.p3d"));
    EXPECT_FALSE(ui::isEnabled(main));
    const ui::Rect r = ui::getWindowRect(d.window());
    // The dialog takes its size from the picture and is centred on a screen 800 wide, so its left
    // edge is at 160.
    EXPECT_EQ(r.width(), 480);
    EXPECT_EQ(r.height(), 320);
    EXPECT_EQ(r.left, (800 - 480) / 2);
    // The close button at the picture's right edge, as wide as its configured right edge.
    const ui::Rect c = ui::getWindowRect(d.closeButton().window());
    EXPECT_EQ(c.right - r.left, 480);
    EXPECT_EQ(c.width(), 20);
    ASSERT_NE(d.viewer(), nullptr);
    EXPECT_EQ(ui::getWindowRect(d.viewer()->window()).width(), 220);  // the layout's 3DRect
    EXPECT_TRUE(views.has("render"));
    // Any other notice is not a click.
    ui::send(d.window(), skin::kButtonNotify, skin::kPushed, intptr_t(d.okButton().window()));
    EXPECT_TRUE(d.exists());
    // A click closes the dialog, which enables the parent again and removes the model.
    ui::send(d.window(), skin::kButtonNotify, skin::kClicked, intptr_t(d.okButton().window()));
    EXPECT_FALSE(d.exists());
    EXPECT_TRUE(ui::isEnabled(main));
    EXPECT_TRUE(views.has("remove"));
}

// --- The target view ------------------------------------------------------------------------------

TEST_F(ViewsTest, TheTargetViewsSwitchTheCameraAndClosingGivesItBack) {
    services.simState = 1;
    TargetViewWnd w;
    ASSERT_TRUE(w.create(main, 100, {0, 0, 300, 200}));
    EXPECT_FALSE(w.setTarget("Nowhere"));
    EXPECT_FALSE(w.hasTimer());
    // An unknown name is refused before any camera is touched, so there is nothing to give back
    // later.
    EXPECT_TRUE(views.log.empty());
    ASSERT_TRUE(w.setTarget("Hangar"));
    EXPECT_TRUE(w.hasTimer());
    // The camera's values are set before the switch to it, and the switch comes before the frame.
    // Type 14 is used for the target camera and 12 for the chase camera, both with the entity's id
    // 77.
    EXPECT_EQ(views.log, (std::vector<std::string>{"target -80 7000", "switch 14 77", "view 300x200",
                                                   "stretch 300x200 to 300x200"}));
    views.log.clear();
    for (int type : {1, 2, 0}) w.setViewType(type);
    EXPECT_EQ(views.log, (std::vector<std::string>{"target -80 1000", "switch 14 77", "view 300x200",
                                                   "stretch 300x200 to 300x200", "chase -35 300", "switch 12 77",
                                                   "view 300x200", "stretch 300x200 to 300x200", "target -80 7000",
                                                   "switch 14 77", "view 300x200", "stretch 300x200 to 300x200"}));
    EXPECT_EQ(shown(main, 150, 100), kRendered);
    views.log.clear();
    views.current = ViewCamera{14, 77, 0};  // what the views left current is not what comes back
    w.destroyWindow();
    // The camera is remembered from before the first switch, so closing returns to 6 and 5 even
    // though the current one now reads 14 and 77.
    EXPECT_EQ(views.log, (std::vector<std::string>{"restore 6 5"}));
}

TEST_F(ViewsTest, TheOtherViewportsGoDarkOnlyForANightFrame) {
    services.simState = 1;
    TargetViewWnd w;
    ASSERT_TRUE(w.create(main, 100, {0, 0, 300, 200}));
    ASSERT_TRUE(w.setTarget("Hangar"));
    // One second before 5:00 (18000), noon, and one second after 19:00 (68400). The first and last
    // count as night.
    for (double t : {17999.0, 43200.0, 68401.0}) {
        clock.now = t;
        views.log.clear();
        w.render();
        // The option is turned on just before the view is rendered and off right after it, so it
        // is already back to 0 when the picture is copied.
        const std::vector<std::string> night{"option 1", "view 300x200", "option 0", "stretch 300x200 to 300x200"};
        const std::vector<std::string> day{"view 300x200", "stretch 300x200 to 300x200"};
        EXPECT_EQ(views.log, t == 43200.0 ? day : night) << t;
    }
    // A client larger than the back buffer keeps its proportions inside it.
    views.backW = 200, views.backH = 100;
    views.log.clear();
    w.render();
    // The client of 300 x 200 is scaled by the smaller of 200/300 and 100/200, so by a half, to
    // 150 x 100. That part is shown at its own size, and on a 3dfx card it is stretched over the
    // whole client.
    EXPECT_EQ(views.log.back(), "stretch 150x100 to 150x100");
    views.card3dfx = true;
    w.render();
    EXPECT_EQ(views.log.back(), "stretch 150x100 to 300x200");
}

TEST_F(ViewsTest, WithoutARunningSimulationTheTargetViewLeavesTheCameraAlone) {
    TargetViewWnd w;
    ASSERT_TRUE(w.create(main, 100, {0, 0, 300, 200}));
    ASSERT_TRUE(w.setTarget("Hangar"));
    w.setViewType(2);
    ui::send(w.window(), ui::WM_TIMER, TargetViewWnd::kTimerId, 0);
    w.destroyWindow();
    // Changing the view, a timer tick and closing all stay without effect on the renderer, and no
    // camera is restored because none was taken.
    EXPECT_TRUE(views.log.empty());
}

// --- Panes ----------------------------------------------------------------------------------------

TEST_F(ViewsTest, TheTargetPaneCentresItsTabsAndTheyChooseTheView) {
    services.simState = 1;
    TargetPane pane;
    ASSERT_TRUE(pane.create(main, BitmapCache::shared(), "Menu", "Menu/DAT/Menu.ini", "BriefWnd", "Unknown",
                            {100, 100, 500, 450}));
    EXPECT_TRUE(ui::isVisible(pane.window()));  // an unknown target does not fail it
    ASSERT_NE(pane.tabStrip().window(), nullptr);
    const ui::Rect c = ui::getClientRect(pane.window());
    const ui::Rect tab = ui::getClientRect(pane.tabStrip().window());
    const ui::Rect view = ui::getClientRect(pane.targetView().window());
    // The view takes the full width and whatever height the tab strip leaves.
    EXPECT_EQ(view.height(), c.height() - tab.height());
    EXPECT_EQ(view.width(), c.width());
    ASSERT_TRUE(pane.showTarget("Depot"));
    EXPECT_FALSE(pane.showTarget("Unknown"));
    // The high word carries the tab and the low word the kind of notice. 0 in the low word chooses
    // the view; another kind, or a tab that does not exist, leaves the view as it was.
    ui::send(pane.window(), skin::kTabNotify, 2u << 16, 0);
    EXPECT_EQ(pane.targetView().viewType(), 2);
    ui::send(pane.window(), skin::kTabNotify, (1u << 16) | 1u, 0);  // low word not 0
    ui::send(pane.window(), skin::kTabNotify, 5u << 16, 0);
    EXPECT_EQ(pane.targetView().viewType(), 2);
    // Narrower than the strip: the strip still centred, at a negative x.
    pane.layout(100, 200);
    const ui::Rect placed = ui::getWindowRect(pane.tabStrip().window());
    // Window rectangles are in screen coordinates, so the pane's own origin is subtracted to get
    // the position inside it.
    const ui::Point origin = ui::clientToScreen(pane.window(), ui::Point{0, 0});
    EXPECT_EQ(placed.left - origin.x, (100 - tab.width()) / 2);
    EXPECT_LT(placed.left - origin.x, 0);
    EXPECT_EQ(placed.top - origin.y, 200 - tab.height());
    views.log.clear();
    pane.tabStrip().setCurTab(2, false);
    pane.destroyWindow();
    EXPECT_EQ(views.log, (std::vector<std::string>{"restore 6 5"}));
    // Closing puts the strip back to its first tab, although the third was chosen just before.
    EXPECT_EQ(pane.tabStrip().getCurTab(), 0);
    EXPECT_FALSE(pane.showTarget("Depot"));
}

TEST_F(ViewsTest, TheObjectPaneSplitsTwoThirdsAndAMissingDescriptionLeavesTheTextEmpty) {
    ObjectPane pane;
    ASSERT_TRUE(pane.create(main, "Models/Jet/Jet.p3d", {0, 0, 300, 200}));
    EXPECT_TRUE(pane.textView().text().empty());
    EXPECT_TRUE(pane.viewer().hasModel());
    pane.layout(100, 80);
    // Two thirds of 100 are cut to 66, and the text takes the remaining 34, so the two panes fill
    // the width without a gap.
    EXPECT_EQ(ui::getWindowRect(pane.viewer().window()).width(), 66);
    EXPECT_EQ(ui::getWindowRect(pane.textView().window()).width(), 34);
    EXPECT_TRUE(views.has("viewport 0 66x80"));

    writeText("Models/Jet/Jet.rtf", "{\\rtf1 A jet.\\par}");
    ObjectPane described;
    ASSERT_TRUE(described.create(main, "Models/Jet/Jet.p3d", {0, 0, 300, 200}));
    EXPECT_NE(described.textView().text().find("A jet."), std::string::npos);
}

// --- The playback view -------------------------------------------------------------------------

TEST_F(ViewsTest, ThePlaybackViewIsMadeOnceAndPresentsOnlyWhileTheSimulationRuns) {
    PlaybackViewWnd v;
    ASSERT_TRUE(v.create(main, 10, 20, 410, 320));
    const ui::Handle first = v.window();
    EXPECT_EQ(ui::getId(first), PlaybackViewWnd::kControlId);
    // A second create is refused while the window exists. It leaves the first window alone and
    // does not activate the renderer again, as the single log entry below shows.
    EXPECT_FALSE(v.create(main, 0, 0, 50, 50));
    EXPECT_EQ(v.window(), first);
    EXPECT_EQ(ui::getWindowRect(first).width(), 400);
    EXPECT_EQ(views.log, (std::vector<std::string>{"activate 1"}));
    // Stopped: painting presents nothing and the window stays black.
    ui::invalidate(first);
    EXPECT_EQ(shown(main, 100, 100), 0u);
    EXPECT_FALSE(v.renderFrame(false));
    EXPECT_EQ(views.count("frame"), 0);

    services.simState = 1;
    EXPECT_TRUE(v.renderFrame(false));
    // With an ordinary card the frame is presented straight to the window. A 3dfx card goes
    // through a stretched copy instead.
    EXPECT_EQ(views.presentedTo, first);
    views.card3dfx = true;
    views.backW = 200, views.backH = 100;
    EXPECT_TRUE(v.renderFrame(false));
    // The client of 400 x 300 is scaled by the smaller of 200/400 and 100/300, so by a third. The
    // width of 133.3 is cut to 133.
    EXPECT_EQ(views.log.back(), "stretch 133x100 to 400x300");
    views.log.clear();
    EXPECT_TRUE(v.close());
    // The camera is declared not ready before the display is handed back to GDI, and the flip
    // comes last. A second close finds no window and answers false.
    EXPECT_EQ(views.log, (std::vector<std::string>{"ready 0", "gdi 1", "flip"}));
    EXPECT_FALSE(v.close());
    EXPECT_FALSE(v.renderFrame(false));
}

// Needs no window and no fakes, since sourceRect works from the four sizes alone.
TEST(PlaybackViewSource, TheSourceKeepsTheClientsProportionsInsideTheBuffer) {
    struct Case {
        int cw, ch, sw, sh, w, h;
    };
    const Case cases[] = {
        {400, 300, 640, 480, 400, 300},   // the buffer's top-left part
        {800, 600, 640, 480, 640, 480},
        {1000, 500, 640, 480, 640, 320},  // narrower buffer
        {400, 1000, 640, 480, 192, 480},  // lower buffer
        {800, 600, 200, 100, 133, 100},   // both
    };
    for (const Case& c : cases) {
        // The client is scaled by the smallest of 1, sw / cw and sh / ch, so it is shrunk but not
        // enlarged. For 1000 x 500 in 640 x 480 the factors are 0.64 and 0.96, which gives 640 x
        // 320.
        const ui::Rect r = PlaybackViewWnd::sourceRect(c.cw, c.ch, c.sw, c.sh);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.width(), c.w) << c.cw << "x" << c.ch << " in " << c.sw << "x" << c.sh;
        EXPECT_EQ(r.height(), c.h) << c.cw << "x" << c.ch << " in " << c.sw << "x" << c.sh;
    }
}

}  // namespace
