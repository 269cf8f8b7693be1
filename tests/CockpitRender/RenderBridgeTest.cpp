// The in-flight frame through a recording renderer interface: device start-up, the viewport
// records, one frame's steps in order, the fade, and the message ticker on a memory context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CockpitRender/MessageTicker.h"
#include "CockpitRender/RenderBridge.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"

namespace {

std::string fmt(const char* f, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c, d, e);
    return buf;
}

// Records the calls the bridge makes; answers as a working device would.
class RecordingAPI : public CLTgenAPI {
public:
    std::vector<std::string> calls;
    bool addInCard = false;
    bool fullScreenOnly = false;
    int device = -1;
    int modeWidth = 0, modeHeight = 0, modeBpp = 0;
    bool modeFull = false;
    int scenes = 0;

    bool chooseDevice(int index) override { return device = index, true; }
    bool initDirectDraw(plat::ui::Handle, bool) override { return true; }
    bool isInitialized() const override { return true; }
    bool init(const char*) override { return true; }
    bool isReady() const override { return true; }
    bool switchScreenMode(int w, int h, int bpp, bool full) override {
        modeWidth = w, modeHeight = h, modeBpp = bpp, modeFull = full || fullScreenOnly;
        return true;
    }
    bool isFullScreen() const override { return modeFull; }
    bool isDevice3DFX() const override { return addInCard; }
    plat::surf::Surface* getBackBuffer() const override { return back.get(); }
    std::unique_ptr<plat::surf::Surface> back = [] {
        plat::surf::SurfaceDesc d;
        d.width = 800, d.height = 600;
        return std::make_unique<plat::surf::Surface>(nullptr, d);
    }();
    bool flip(int) override { return calls.push_back("flip"), true; }
    // The desktop's primary for a windowed present; none unless a test makes one.
    plat::surf::Surface* getPrimarySurface() const override { return primary.get(); }
    std::shared_ptr<plat::surf::DirectDraw> getDirectDraw() const override { return directDraw; }
    std::unique_ptr<plat::surf::Surface> primary;
    std::shared_ptr<plat::surf::DirectDraw> directDraw;
    bool setGDIMode(bool) override { return true; }
    bool setTime(uint32_t) override { return calls.push_back("setTime"), true; }
    int createScene() override { return scenes < 8 ? scenes++ : -1; }
    bool setSceneViewport(int s, int l, int t, int r, int b) override {
        return calls.push_back(fmt("viewport %d %d %d %d %d", s, l, t, r, b)), true;
    }
    bool setSceneFov(int, float) override { return true; }
    bool setSceneCamera(int, float, float, float, float, float, float) override { return true; }
    bool setSceneOption(int, uint8_t) override { return true; }
    bool buildDisplayList(int, int, DisplayObject*, int, DisplayObject*) override { return true; }
    bool render(int s) override { return calls.push_back(fmt("render %d", s)), true; }
    bool flushScene() override { return true; }
    bool beginFrame() override { return calls.push_back("beginFrame"), true; }
    bool endFrame() override { return calls.push_back("endFrame"), true; }
    bool addOverlay(const int* r, int red, int green, int blue, int alpha) override {
        overlays.push_back({{r[0], r[1], r[2], r[3]}, red, green, blue, alpha});
        return calls.push_back(fmt("overlay %d", alpha)), true;
    }
    bool removeOverlay(float, bool) override { return calls.push_back("vision"), false; }
    float getTerrainHeight(float, float) override { return 0.0f; }
    struct Overlay {
        int rect[4];
        int r, g, b, a;
    };
    std::vector<Overlay> overlays;
};

// A cockpit renderer that hands out rectangles as told and records its calls into the same log.
class RecordingCockpit : public CockpitRenderHook {
public:
    explicit RecordingCockpit(std::vector<std::string>& log) : calls(log) {}
    std::vector<std::string>& calls;
    bool mainShown = true, sensorShown = false;
    bool getViewportRect(int record, int rect[4]) override {
        rect[0] = 0, rect[1] = 0, rect[2] = 320, rect[3] = 240;
        calls.push_back(fmt("rect %d", record));
        return record == 0 ? mainShown : sensorShown;
    }
    void updateState(const CockpitDisplayData&) override { calls.push_back("cockpitState"); }
    void setMessageLines(MessageLines&) override {}
    void setFullRedraw() override { ++fullRedraws; }
    void draw(int, int, int) override { calls.push_back("cockpit"); }
    bool hudColour(uint32_t&) const override { return false; }
    bool updateCursor(bool) override { return true; }
    int fullRedraws = 0;
};

class RenderBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/bridge_test_XXXXXX";
        // No fallback to /tmp itself: the tear-down removes the folder whole.
        if (!::mkdtemp(tmpl)) FAIL() << "no temporary folder";
        root = tmpl;
        plat::sys::setProgramPathOverride(root + "/vexa");
        plat::ini::clearCache();
        saved = theCLTgenAPI;
        theCLTgenAPI = &api;
    }
    void TearDown() override {
        theCLTgenAPI = saved;
        plat::sys::setProgramPathOverride("");
        plat::ini::clearCache();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    void settings(const std::string& text) {
        std::ofstream(root + "/tgen.ini") << text;
        plat::ini::clearCache();
    }
    // The bridge started at 800 x 600 and in render mode at that size.
    void start(RenderBridge& bridge) {
        ASSERT_TRUE(bridge.init(nullptr, 800, 600));
        bridge.activate(true);
        bridge.setScreenSize(800, 600);
    }
    std::string root;
    CLTgenAPI* saved = nullptr;
    RecordingAPI api;
};

TEST_F(RenderBridgeTest, StartUpChoosesDeviceAndMode) {
    struct Case {
        const char* ini;
        bool addInCard;
        int device, width, height;
        bool full;
    } cases[] = {
        {"", false, 1, 800, 600, true},
        {"[RENDER]\nDeviceDetect =0\nFullScreen=0\n", false, 0, 800, 600, false},
        {"[Render]\nDeviceDetect =1\nFullScreen=0\n", false, 1, 800, 600, false},
        {"[RENDER]\nDeviceDetect =7\n", false, 0, 800, 600, true},
        // An add-in card takes 640 x 480 full screen whatever was asked.
        {"[RENDER]\nFullScreen=0\n", true, 1, 640, 480, true},
    };
    for (const Case& c : cases) {
        settings(c.ini);
        api.addInCard = c.addInCard;
        api.scenes = 0;
        RenderBridge bridge;
        ASSERT_TRUE(bridge.init(nullptr, 800, 600)) << c.ini;
        EXPECT_EQ(api.device, c.device) << c.ini;
        EXPECT_EQ(api.modeWidth, c.width) << c.ini;
        EXPECT_EQ(api.modeHeight, c.height) << c.ini;
        EXPECT_EQ(api.modeBpp, 16) << c.ini;
        EXPECT_EQ(api.modeFull, c.full) << c.ini;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(bridge.viewport(i).scene, i);
        EXPECT_TRUE(bridge.ticker().initialised());
    }
}

TEST_F(RenderBridgeTest, ZoomAndExtraViewports) {
    RenderBridge bridge;
    start(bridge);
    EXPECT_FALSE(bridge.setViewportZoom(8, 2.0f));
    EXPECT_TRUE(bridge.setViewportZoom(0, 2.0f));
    EXPECT_FLOAT_EQ(bridge.viewport(0).fov, 25.0f);
    EXPECT_FLOAT_EQ(bridge.viewport(1).fov, 50.0f);

    // Bottom centre, top right, then an unknown kind (top left) take records 2, 3 and 4.
    const int kinds[] = {2, 1, 5};
    int handles[3];
    for (int i = 0; i < 3; ++i) handles[i] = bridge.addViewport(10 + i, &kinds[i]);
    EXPECT_EQ(handles[0], 0);
    EXPECT_EQ(handles[1], 1);
    EXPECT_EQ(handles[2], 2);
    EXPECT_EQ(bridge.viewport(2).id, 10);
    const int expected[3][4] = {{300, 450, 500, 600}, {600, 0, 800, 150}, {0, 0, 200, 150}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(bridge.viewport(2 + i).rect[k], expected[i][k]) << i << " " << k;
    // A size change keeps each at its corner.
    bridge.setScreenSize(640, 480);
    EXPECT_EQ(bridge.viewport(2).rect[0], 240);
    EXPECT_EQ(bridge.viewport(3).rect[2], 640);
    EXPECT_EQ(bridge.viewport(4).rect[3], 120);

    const int top = 0;
    EXPECT_GE(bridge.addViewport(20, &top), 0);
    EXPECT_GE(bridge.addViewport(21, &top), 0);
    EXPECT_GE(bridge.addViewport(22, nullptr), 0);
    EXPECT_EQ(bridge.addViewport(23, &top), -1);  // six open

    EXPECT_FALSE(bridge.removeViewport(9));
    EXPECT_FALSE(bridge.removeViewport(-1));
    EXPECT_TRUE(bridge.setViewportLabel(9, 0, "nobody"));
    EXPECT_TRUE(bridge.setViewportLabel(1, 0, "0123456789012345678901234567890123456789"));
    EXPECT_EQ(bridge.viewport(3).labels[0], "0123456789012345678901234567890");
    EXPECT_TRUE(bridge.removeViewport(1));
    EXPECT_EQ(bridge.viewport(3).id, -1);
    EXPECT_EQ(bridge.addViewport(30, &top), 1);  // the freed record, labels emptied
    EXPECT_EQ(bridge.viewport(3).labels[0], "");

    // A new activation frees them all.
    bridge.activate(true);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(bridge.viewport(i).active, 0);
}

// The labels of the extra viewports have letters a 48th of the screen tall (a character height,
// which the font takes as a negative figure).
TEST(RenderBridgeLabels, TheLabelFontHasACharacterHeight) {
    for (int height : {480, 600, 768}) {
        const auto font = RenderBridge::viewportLabelFont(height);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->requestedHeight(), -(height / 48)) << height;
    }
}

TEST_F(RenderBridgeTest, OneFrameInOrder) {
    RenderBridge bridge;
    start(bridge);
    RecordingCockpit cockpit(api.calls);
    bridge.setCockpitRender(&cockpit);
    const int top = 0;
    bridge.addViewport(3, &top);
    bridge.showTickerMessage("GEAR DOWN", 0xFFFFFF, false, 0);
    // The ticker's band shows from the frame after the message was queued.
    api.calls.clear();
    bridge.renderFrame(false);
    api.calls.clear();
    api.overlays.clear();
    bridge.renderFrame(true);
    // No player: no cockpit update, no vision effect; the sensor view is refused. The main view's
    // camera is placed before the cockpit publishes its symbols (they are projected through it),
    // then again as the view is drawn.
    const std::vector<std::string> expected = {
        "beginFrame", "setTime", "rect 0", "viewport 0 0 0 320 240", "rect 0", "viewport 0 0 0 320 240",
        "render 0", "rect 1", "cockpit",
        "viewport 2 0 0 200 150", "render 2", "overlay 120", "endFrame"};
    EXPECT_EQ(api.calls, expected);
    ASSERT_EQ(api.overlays.size(), 1u);
    const auto& band = api.overlays[0];
    EXPECT_EQ(band.r, 23);
    EXPECT_EQ(band.g, 32);
    EXPECT_EQ(band.b, 11);
    EXPECT_EQ(band.rect[0], 0);
    EXPECT_EQ(band.rect[2], 800);
    EXPECT_EQ(band.rect[3], bridge.ticker().lineHeight() + 4);
    EXPECT_GE(cockpit.fullRedraws, 1);
    EXPECT_EQ(bridge.viewport(1).rendered, 0);
    EXPECT_EQ(bridge.viewport(0).rendered, 1);

    // A full-screen page refuses the main view too.
    cockpit.mainShown = false;
    cockpit.sensorShown = true;
    api.calls.clear();
    bridge.renderFrame(false);
    EXPECT_EQ(std::count(api.calls.begin(), api.calls.end(), "render 0"), 0);
    EXPECT_EQ(std::count(api.calls.begin(), api.calls.end(), "render 1"), 1);
    bridge.setCockpitRender(nullptr);
}

TEST_F(RenderBridgeTest, WithoutCockpitTheMainViewFillsTheScreen) {
    RenderBridge bridge;
    start(bridge);
    bridge.renderFrame(false);
    EXPECT_EQ(api.calls[2], "viewport 0 0 0 800 600");
    EXPECT_EQ(bridge.viewport(1).rendered, 0);
    int x = 1, y = 1;
    EXPECT_FALSE(bridge.getSensorViewCenter(x, y));
    EXPECT_EQ(x, 0);
}

TEST_F(RenderBridgeTest, FadeInFromBlackOver22Frames) {
    RenderBridge bridge;
    start(bridge);
    bridge.showTickerMessage("cleared by the fade", 0, false, 0);
    bridge.startFadeIn();
    EXPECT_EQ(bridge.ticker().usedCount(), 0);
    std::vector<int> alphas;
    for (int i = 0; i < 25; ++i) {
        api.overlays.clear();
        bridge.renderFrame(false);
        for (const auto& o : api.overlays)
            if (o.rect[2] == 800 && o.rect[3] == 600) alphas.push_back(o.a);
    }
    ASSERT_EQ(alphas.size(), 22u);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(alphas[size_t(i)], 255 - 12 * i);
    EXPECT_FALSE(bridge.fadingIn());
    EXPECT_EQ(bridge.fadeLevel(), 0);
    // Only the next activation brings the level back.
    bridge.activate(true);
    EXPECT_EQ(bridge.fadeLevel(), 255);
}

TEST_F(RenderBridgeTest, MapViewAndBackBufferCopies) {
    RenderBridge bridge;
    start(bridge);
    // A red block at (10, 20)-(30, 40) of the back buffer.
    {
        auto dc = plat::gfx2d::getSurfaceDC(*api.back);
        ASSERT_TRUE(dc);
        dc->fillRect({10, 20, 30, 40}, plat::gfx2d::Brush{plat::gfx2d::rgb(255, 0, 0)});
        dc->release();
    }
    auto target = plat::gfx2d::createMemoryDC(200, 200);
    // The corner (0, 0)-(40, 50) lands at (100, 100).
    const int rect[4] = {100, 100, 140, 150};
    bridge.copyBackBufferToDC(*target, rect);
    // The back buffer keeps 5-6-5 colours: red comes back a little below 255.
    auto red = [](uint32_t c) { return (c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 20 && ((c >> 16) & 0xFF) < 20; };
    EXPECT_TRUE(red(target->getPixel(115, 125)));
    EXPECT_EQ(target->getPixel(105, 105), 0u);
    EXPECT_EQ(target->getPixel(15, 25), 0u);
    // The map view is a frame of its own, copied to the same place.
    api.calls.clear();
    auto map = plat::gfx2d::createMemoryDC(200, 200);
    const int mapRect[4] = {0, 0, 64, 64};
    EXPECT_TRUE(bridge.renderMapView(*map, 1000.0f, 2000.0f, mapRect, 5000.0f));
    const std::vector<std::string> expected = {"beginFrame", "endFrame"};
    EXPECT_EQ(api.calls, expected);
    EXPECT_TRUE(red(map->getPixel(15, 25)));
    EXPECT_EQ(map->getPixel(100, 100), 0u);
}

TEST_F(RenderBridgeTest, AWindowedPresentCopiesIntoTheWindowAndKeepsThePrimarysClipper) {
    RenderBridge bridge;
    start(bridge);
    int32_t r = 0;
    api.directDraw = plat::surf::DirectDraw::create(nullptr, r);
    ASSERT_TRUE(api.directDraw);
    plat::surf::SurfaceDesc d;
    d.width = 1024, d.height = 768, d.caps = plat::surf::DDSCAPS_PRIMARYSURFACE;
    api.primary = std::make_unique<plat::surf::Surface>(nullptr, d);
    auto own = std::make_shared<plat::surf::Clipper>();
    api.primary->setClipper(own);
    {
        auto dc = plat::gfx2d::getSurfaceDC(*api.back);
        ASSERT_TRUE(dc);
        dc->fillRect({0, 0, 800, 600}, plat::gfx2d::Brush{0});
        dc->fillRect({10, 20, 30, 40}, plat::gfx2d::Brush{plat::gfx2d::rgb(255, 0, 0)});
        dc->release();
    }
    plat::ui::CreateParams p;
    p.rect = {100, 50, 300, 250};
    plat::ui::Handle window = plat::ui::createWindow(p);
    ASSERT_TRUE(window);
    const plat::ui::Point at = plat::ui::clientToScreen(window, plat::ui::Point{0, 0});
    api.calls.clear();
    EXPECT_TRUE(bridge.present(window, false));
    EXPECT_TRUE(api.calls.empty()) << "a windowed present does not flip";
    EXPECT_EQ(api.primary->clipper(), own);
    // The back buffer's corner lands at the window's client area on the screen.
    auto dc = plat::gfx2d::getSurfaceDC(*api.primary);
    ASSERT_TRUE(dc);
    const uint32_t c = dc->getPixel(at.x + 15, at.y + 25);
    EXPECT_GT(c & 0xFF, 200u);
    EXPECT_LT((c >> 8) & 0xFF, 20u);
    EXPECT_EQ(dc->getPixel(at.x + 5, at.y + 5) & 0xFFFFFF, 0u);
    dc->release();
    // The null window and the forced flip still flip.
    EXPECT_TRUE(bridge.present(nullptr, false));
    EXPECT_TRUE(bridge.present(window, true));
    EXPECT_EQ(api.calls, (std::vector<std::string>{"flip", "flip"}));
    plat::ui::destroyWindow(window);
}

class PlacedMotion : public MMotion {
public:
    PlacedMotion(CEntity* owner, const Pose& p) : MMotion(owner, 3), pose(p) {}
    Pose getLocation(const SimTime&) override { return pose; }
    Pose pose;
};

class PlacedEntity : public CEntity {
public:
    PlacedEntity(int sequence, const Pose& p) {
        _descriptor = new EntityDescriptor(this, EntityId(1, sequence));
        _motion = new PlacedMotion(this, p);
    }
    ~PlacedEntity() override { deleteComponents(); }
};

TEST_F(RenderBridgeTest, AFullViewListSaysSoOnceAFrame) {
    SimObjectIndex index;
    ModelRegistry registry;
    ModelFrame frame;
    SimObjectIndex* savedIndex = theSimObjectIndex;
    ModelRegistry* savedRegistry = theModelRegistry;
    theSimObjectIndex = &index, theModelRegistry = &registry;
    auto* jet = new GraphicObject(50, 1);
    jet->setFrame(&frame);
    registry.addModel(50, jet);
    std::vector<std::unique_ptr<PlacedEntity>> entities;
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& l) {
        if (l.find("view lists full") != std::string::npos) lines.push_back(l);
    });
    {
        RenderBridge bridge;
        start(bridge);
        for (int n : {300, 305}) {
            while (int(entities.size()) < n) {
                const Vec3 at(float(entities.size() % 20) * 5.0f, 1000.0f + float(entities.size()), 0.0f);
                auto e = std::make_unique<PlacedEntity>(int(entities.size()) + 1, Pose(at, EulerAngles()));
                e->visualSettings()->setModel(0, 50, EntityVisualSettings::INTACT);
                SphereRecord sr;
                sr.radius = 10.0f;
                sr.worldCentre = at;
                index.update(e.get(), sr);
                entities.push_back(std::move(e));
            }
            lines.clear();
            bridge.renderFrame(false);
            bridge.renderFrame(false);
            EXPECT_EQ(registry.viewSet(0)->modelCount, 300) << n;
            // 300 fit; past them one line a frame, naming how many were left out.
            ASSERT_EQ(lines.size(), n == 300 ? 0u : 2u) << n;
            if (n == 305) {
                EXPECT_NE(lines[0].find(" 5 objects"), std::string::npos) << lines[0];
            }
        }
    }
    plat::log::setCapture(nullptr);
    index.clear();
    entities.clear();
    theSimObjectIndex = savedIndex, theModelRegistry = savedRegistry;
}

// --- The ticker on a memory context ------------------------------------------------------------

// Level of detail, mode 1: an entity with several main models draws the first that reaches
// as far as it stands, not nothing.
TEST(LevelOfDetail, TheFirstMainModelThatReachesTheDistance) {
    GraphicObject near(1, 1), far(2, 1);
    near.setRange(0.0f, 1000.0f);
    far.setRange(0.0f, 8000.0f);
    GraphicObject* list[2] = {&near, &far};
    struct Case {
        int count;
        float distance;
        GraphicObject* drawn;
    };
    for (const Case& c : {Case{0, 10.0f, nullptr}, Case{1, 99999.0f, &near}, Case{2, 500.0f, &near},
                          Case{2, 1000.0f, &near}, Case{2, 1500.0f, &far}, Case{2, 9000.0f, nullptr}})
        EXPECT_EQ(RenderBridge::chooseMainModel(list, c.count, c.distance), c.drawn) << c.count << " " << c.distance;
}

class TickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dc = plat::gfx2d::createMemoryDC(640, 480);
        ticker.init(640, 480, 13.0f, nullptr, 0);
    }
    TickerMessage msg(const char* text, bool blink = false, uint32_t pause = 0) {
        TickerMessage m;
        m.text = text;
        m.blink = blink;
        m.pauseMs = pause;
        return m;
    }
    // Draws at each 10 ms up to the time given.
    void runTo(uint32_t end) {
        for (; now <= end; now += 10) ticker.draw(*dc, now);
        now = end + 10;
    }
    std::unique_ptr<plat::gfx2d::DC> dc;
    MessageTicker ticker;
    uint32_t now = 1000;
};

TEST_F(TickerTest, FontFitsTheScreen) {
    // 480 x 0.02875 = 13.8: character height 13.
    EXPECT_EQ(ticker.font()->requestedHeight(), -13);
    EXPECT_EQ(ticker.bandWidth(), 640);
    EXPECT_GT(ticker.charWidth(), 0);
    EXPECT_FLOAT_EQ(ticker.speed(), float(ticker.charWidth()) * 13.0f * 0.001f);
    // A narrow screen shrinks the font until 80 digits fit.
    MessageTicker narrow;
    narrow.init(200, 480, 13.0f, "Arial", 0);
    EXPECT_LE(narrow.font()->textWidth(std::string(80, '0')), 200);
    // Re-fitting keeps the speed in characters a second.
    ticker.fitFont(1280, 960, -1.0f);
    EXPECT_FLOAT_EQ(ticker.speed(), float(ticker.charWidth()) * 13.0f * 0.001f);
    MessageTicker idle;
    EXPECT_FALSE(idle.add(msg("x")));
    EXPECT_FALSE(idle.fitFont(640, 480, 13.0f));
    int rect[4];
    EXPECT_FALSE(idle.getBandRect(rect));
}

TEST_F(TickerTest, SecondMessageEntersAfterTheGap) {
    ticker.add(msg("FIRST MESSAGE"));
    ticker.add(msg("SECOND"));
    int rect[4];
    EXPECT_FALSE(ticker.getBandRect(rect));
    ticker.draw(*dc, now);  // the band comes up; nothing moves yet
    EXPECT_TRUE(ticker.getBandRect(rect));
    EXPECT_FLOAT_EQ(ticker.message(0).x, 640.0f);
    const int width = ticker.font()->textWidth("FIRST MESSAGE");
    // Step until the first has entered with its gap; the second is then at the right edge.
    bool entered = false;
    for (int i = 0; i < 5000 && !entered; ++i) {
        now += 10;
        ticker.draw(*dc, now);
        // While the first is still entering the second waits at 640.
        const TickerMessage& first = ticker.message(0);
        const TickerMessage& second = ticker.message(1);
        if (first.x + float(width + 51) < 640.0f) entered = true;
        else EXPECT_FLOAT_EQ(second.x, 640.0f);
    }
    ASSERT_TRUE(entered);
    EXPECT_LT(ticker.message(0).x + float(width), 640.0f - 51.0f);
    EXPECT_GT(ticker.message(0).x + float(width), 640.0f - 51.0f - 2.0f);
    now += 10;
    ticker.draw(*dc, now);
    EXPECT_LT(ticker.message(1).x, 640.0f);  // now moving
    // Both scroll off; the band goes on the frame after.
    runTo(now + 200000);
    EXPECT_FALSE(ticker.getBandRect(rect));
    EXPECT_EQ(ticker.usedCount(), 0);
}

// A line longer than the band is not cut at the band's right edge: it scrolls in whole, so
// once its end has come in, the band shows text from its left edge to just short of the line's
// end, and the glyphs of that end are drawn; the line leaves only when it is wholly off.
TEST_F(TickerTest, ALineLongerThanTheBandScrollsInWhole) {
    std::string text = "Austin 1 passing waypoint";
    while (ticker.font()->textWidth(text) < 900) text += " and passing waypoint";
    text += " END";
    const int width = ticker.font()->textWidth(text);
    ticker.add(msg(text.c_str()));
    int top = 0, bottom = 0;
    ticker.textRows(top, bottom);
    // Text pixels in the columns [from, to) of the band's rows.
    auto lit = [&](int from, int to) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = std::max(from, 0); x < std::min(to, 640); ++x) n += dc->getPixel(x, y) != 0;
        return n;
    };
    bool tailSeen = false, enteringSeen = false;
    for (int i = 0; i < 20000 && ticker.usedCount() > 0; ++i) {
        dc->fillRect({0, 0, 640, 480}, plat::gfx2d::Brush{0});
        const float x = ticker.messageCount() > 0 ? ticker.message(0).x : 0.0f;
        ticker.draw(*dc, now);
        now += 10;
        const int left = int(x), end = left + width;
        // Entering: cut by the screen's right edge, as a scrolling line is.
        if (end > 660 && left < 600) enteringSeen = enteringSeen || lit(620, 640) > 0;
        if (end >= 560 && end < 600) {
            tailSeen = true;
            EXPECT_GT(lit(0, 20), 0) << "the line does not reach the band's left edge";
            EXPECT_GT(lit(end - 30, end), 0) << "the line's end is not drawn at " << end;
            EXPECT_EQ(lit(end + 4, 640), 0) << "text past the line's end";
        }
    }
    EXPECT_TRUE(enteringSeen);
    EXPECT_TRUE(tailSeen) << "the line's end never came into the band";
    EXPECT_EQ(ticker.usedCount(), 0);
}

TEST_F(TickerTest, PauseAtTheMiddleStopsAllOnce) {
    ticker.add(msg("A", false, 2000));
    ticker.draw(*dc, now);
    float lastX = 640.0f;
    uint32_t stoppedAt = 0;
    for (int i = 0; i < 20000 && !ticker.paused(); ++i) {
        now += 10;
        lastX = ticker.message(0).x;
        ticker.draw(*dc, now);
    }
    ASSERT_TRUE(ticker.paused());
    stoppedAt = now;
    const float x = ticker.message(0).x;
    EXPECT_LT(x, 320.0f);
    EXPECT_GE(lastX, float(320 - ticker.font()->textWidth("A") / 2));
    ticker.draw(*dc, stoppedAt + 1990);
    EXPECT_FLOAT_EQ(ticker.message(0).x, x);
    ticker.draw(*dc, stoppedAt + 2010);
    EXPECT_FALSE(ticker.paused());
    ticker.draw(*dc, stoppedAt + 2100);
    EXPECT_LT(ticker.message(0).x, x);
    // Used once: it scrolls on without stopping again.
    for (uint32_t t = stoppedAt + 2100; t < stoppedAt + 40000 && ticker.messageCount() > 0; t += 10) {
        ticker.draw(*dc, t);
        EXPECT_FALSE(ticker.paused());
    }
}

TEST_F(TickerTest, BlinkingMessageHidesEvery300ms) {
    TickerMessage m = msg("BLINK BLINK BLINK", true);
    m.colour = plat::gfx2d::rgb(255, 0, 0);
    ticker.add(m);
    runTo(now + 1500);  // well inside the screen
    auto shown = [&] {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 640; ++x)
                if (dc->getPixel(x, y) == plat::gfx2d::rgb(255, 0, 0)) return true;
        return false;
    };
    // Frames every 10 ms: runs of shown and hidden frames of about 300 ms each, moving all along.
    std::vector<int> runs;
    bool last = false;
    int run = 0;
    float lastX = ticker.message(0).x;
    for (int i = 0; i < 200; ++i, now += 10) {
        dc->fillRect({0, 0, 640, 480}, plat::gfx2d::Brush{0});
        ticker.draw(*dc, now);
        EXPECT_LT(ticker.message(0).x, lastX);
        lastX = ticker.message(0).x;
        const bool s = shown();
        if (i > 0 && s != last) runs.push_back(run), run = 0;
        last = s;
        ++run;
    }
    ASSERT_GE(runs.size(), 4u);
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i], 31, 1) << i;
}

TEST_F(TickerTest, ThirtyThirdMessageIsDropped) {
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(ticker.add(msg("m")));
    EXPECT_TRUE(ticker.add(msg("33rd")));
    EXPECT_EQ(ticker.usedCount(), 32);
    EXPECT_EQ(ticker.messageCount(), 32);
    ticker.clear();
    EXPECT_EQ(ticker.usedCount(), 0);
    EXPECT_TRUE(ticker.add(msg("after")));
    EXPECT_EQ(ticker.message(0).text, "after");
}

}  // namespace
