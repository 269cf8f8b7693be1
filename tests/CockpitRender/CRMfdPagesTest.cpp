// The MFD pages over the sample page pictures, from one display-data fixture: what their
// buttons post, the geometry of their symbols, and each page's picture against a golden.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "../renderer/GoldenPicture.h"
#include "CockpitRender/CRMfdHarm.h"
#include "CockpitRender/CRMfdHorizon.h"
#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRMfdMenu.h"
#include "CockpitRender/CRMfdNPLD.h"
#include "CockpitRender/CRMfdNavigation.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdRadar.h"
#include "CockpitRender/CRMfdRwr.h"
#include "CockpitRender/CRMfdStatus.h"
#include "CockpitRender/CRMfdStorage.h"
#include "CockpitRender/CRPanelMfds.h"
#include "CockpitRender/CRMfdTactical.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitDataFile.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitTestFiles.h"
#include "MBrain/CockpitDisplayData.h"
#include "Recipe.h"

namespace surf = plat::surf;

namespace {

struct Posted {
    int id;
    intptr_t a, b;
    bool operator==(const Posted&) const = default;
};
std::vector<Posted>* posted = nullptr;
void record(int id, intptr_t a, intptr_t b) {
    if (posted) posted->push_back({id, a, b});
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Pages : public ::testing::Test {
protected:
    // The sample page pictures, made once from the cockpit recipes into a temporary folder.
    static void SetUpTestSuite() {
        files = new CockpitFiles;
        std::vector<imggen::Recipe> recipes;
        std::string error;
        ASSERT_TRUE(imggen::runRecipes(readText(VEXA_DATA_DIR "/cockpit/pages.img"), "pages.img", recipes, error)) << error;
        const std::string prefix = "Resource\\Cockpits\\";
        for (const imggen::Recipe& r : recipes) {
            std::string bytes;
            ASSERT_TRUE(imggen::encodeRecipe(r, bytes, error)) << error;
            for (const std::string& p : r.paths)
                if (p.rfind(prefix, 0) == 0 && p.find('\\', prefix.size()) == std::string::npos)
                    files->write(p.substr(prefix.size()), bytes);
        }
    }
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
    }

    void SetUp() override {
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(CRUtils::directDraw);
        CRUtils::createSurfaceRegistry();
        config.cockpitsFolder = files->folder();
        CRMfdItem::loadSharedResources(config);
        std::string why;
        ASSERT_TRUE(readCockpitDataFile(VEXA_SOURCE_DIR "/tests/data/CockpitRender/pages.cdd", data, why)) << why;
        setData();
        pages.create();
        pages.loadAll(config);
        posted = &events;
        CRUtils::eventObserver = &record;
        CRUtils::frameTimeMs = 1000;
    }
    void TearDown() override {
        CRUtils::eventObserver = nullptr;
        posted = nullptr;
        pages.unloadAll();
        pages.destroyAll();
        CRMfdItem::releaseSharedResources();
        CRMfdItem::context() = CRMfdItem::Context{};
        surface.reset();
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
    }
    // The frame's context from the display data, as the cockpit renderer sets it.
    void setData() {
        CRMfdItem::Context& c = CRMfdItem::context();
        c.data = &data;
        const CockpitDisplayData::Hud& h = data.hud();
        c.attitude.update(h.roll, h.pitch, h.heading, data.radarPicture().rangeStep);
    }
    CRMfdPage* page(int n) { return pages.slot(n); }

    // The page drawn as a panel display draws it: background, lines, then text.
    std::vector<uint32_t> draw(CRMfdPage* p, int side = 132) {
        if (!surface || surface->width() != side) {
            surf::SurfaceDesc d;
            d.width = d.height = side;
            d.format = surf::format565();
            d.formatGiven = true;
            d.caps = surf::DDSCAPS_SYSTEMMEMORY;
            EXPECT_EQ(CRUtils::directDraw->createSurface(d, surface), surf::DD_OK);
        }
        const plat::ui::Rect all{0, 0, side, side};
        surface->blt(&all, nullptr, nullptr, surf::DDBLT_COLORFILL, 0);
        p->layout(0, 0, side, side);
        p->fitMfdFont();
        CRMfdItem::bindMfdFont(surface.get());
        p->drawBackground(surface.get(), false, 0);
        if (auto dc = plat::gfx2d::getSurfaceDC(*surface)) {
            p->drawDC(dc.get());
            dc->release();
        }
        p->drawSurface(surface.get());
        std::vector<uint32_t> out(size_t(side) * side);
        surf::LockInfo l;
        if (surface->lock(l, 0) != surf::DD_OK) return out;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint16_t v = reinterpret_cast<const uint16_t*>(l.pixels + y * l.pitch)[x];
                const uint32_t r = (v >> 11) * 255 / 31, g = (v >> 5 & 63) * 255 / 63, b = (v & 31) * 255 / 31;
                out[size_t(y) * side + x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        surface->unlock();
        return out;
    }
    void golden(const std::string& name, CRMfdPage* p) {
        const std::vector<uint32_t> px = draw(p);
        expectMatchesGolden(VEXA_SOURCE_DIR "/tests/data/CockpitRender/page_" + name + ".png",
                            "/tmp/vexa_page_" + name + ".actual.png", 132, 132, px);
    }
    // Clicks bezel button n of the page on display 1.
    void click(CRMfdPage* p, int n, int state = 0) {
        const CRRect r = CRMfdPage::bezelRect(n);
        for (const ClickArea& a : p->areas())
            if (a.left == r.left && a.top == r.top && a.right == r.right && a.bottom == r.bottom) {
                if (a.callback) a.callback(state, a.userData, int32_t(uint32_t(1) << 16 | uint32_t(a.value)));
                return;
            }
        ADD_FAILURE() << "no button " << n << " on " << p->pictureName();
    }

    static CockpitFiles* files;
    CockpitPanelConfig config;
    CockpitDisplayData data;
    CRMfdPageSet pages;
    std::vector<Posted> events;
    std::shared_ptr<surf::Surface> surface;
};
CockpitFiles* Pages::files = nullptr;

TEST_F(Pages, ButtonsPostTheirGameEvents) {
    struct Case {
        int page, button;
        std::vector<Posted> want;
    };
    const Case cases[] = {
        {CRMfdPageSet::kMenu, 12, {{96, CRMfdPageSet::kStores, 1}}},
        {CRMfdPageSet::kMenu, 18, {{96, CRMfdPageSet::kTactical, 1}}},
        {CRMfdPageSet::kMenu, 11, {}},
        {CRMfdPageSet::kStores, 11, {{81, 0, 0}}},  // category 1: the entry at index 1 is of category 2
        {CRMfdPageSet::kStores, 10, {{81, 1, 0}}},
        {CRMfdPageSet::kStores, 17, {}},            // category 8 has no entry
        {CRMfdPageSet::kStores, 13, {{79, 1, 0}}},
        {CRMfdPageSet::kStores, 14, {{79, 0, 0}}},
        {CRMfdPageSet::kStores, 18, {{80, 1, 0}}},
        {CRMfdPageSet::kStores, 19, {{80, 0, 0}}},
        {CRMfdPageSet::kRadar, 10, {{38, 0, 0}}},
        {CRMfdPageSet::kRadar, 11, {{39, 0, 0}}},
        {CRMfdPageSet::kRadar, 0, {{41, 0, 0}}},
        {CRMfdPageSet::kFlirPod, 10, {{25, 0, 13}}},
        {CRMfdPageSet::kFlirPod, 4, {{37, 0, 13}}},
        {CRMfdPageSet::kFlirPod, 2, {{111, 0, 0}}},
        {CRMfdPageSet::kElectroOptical, 11, {{26, 0, 13}}},
        {CRMfdPageSet::kTactical, 10, {{86, 1, 0}}},
        {CRMfdPageSet::kTactical, 11, {{86, -1, 0}}},
        {CRMfdPageSet::kTactical, 15, {}},  // an option toggle stays on the page
    };
    for (const Case& c : cases) {
        events.clear();
        click(page(c.page), c.button);
        EXPECT_EQ(events, c.want) << "page " << c.page << " button " << c.button;
    }
}

TEST_F(Pages, MenuLeavesOutWhatTheCockpitLacks) {
    CRMfdMenu& menu = *static_cast<CRMfdMenu*>(page(CRMfdPageSet::kMenu));
    EXPECT_EQ(menu.pageOfButton(13), CRMfdPageSet::kRadarWarning);
    EXPECT_EQ(menu.pageOfButton(10), CRMfdPageSet::kFlirPod);
    config.panelRwr.active = 1;
    config.lenHorizon.active = 1;
    menu.load(config);
    data.mfd().pod.available = 0;
    click(&menu, 13);
    click(&menu, 19);
    click(&menu, 10);
    EXPECT_TRUE(events.empty());
}

TEST_F(Pages, RadarWarningScopeGeometry) {
    // Heading 0, centre (66, 66), radius 55: 50 km north sits on the top edge; 18530 m east
    // halfway right, and halfway up at heading pi/2.
    EXPECT_EQ(CRMfdRwr::scopePoint(0, 0, 0, 0, 50000, 66, 66, 55).y, 66 - 55);
    EXPECT_EQ(CRMfdRwr::scopePoint(0, 0, 0, 18530, 0, 66, 66, 55).x, 66 + 27);
    const CRPoint up = CRMfdRwr::scopePoint(0, 0, 1.5707964f, 18530, 0, 66, 66, 55);
    EXPECT_EQ(up.x, 66);
    EXPECT_EQ(up.y, 66 - 27);
    int x = 0, y = 0;
    EXPECT_FALSE(CRMfdRwr::symbolCell(999, x, y));
    ASSERT_TRUE(CRMfdRwr::symbolCell(214, x, y));
    int x110 = 0, y110 = 0;
    CRMfdRwr::symbolCell(110, x110, y110);
    EXPECT_EQ(x, x110);
    EXPECT_EQ(y, y110);
    EXPECT_EQ(2 * CRMfdRwr::quadHalfSize(1.0f), 12);
    EXPECT_EQ(2 * CRMfdRwr::quadHalfSize(2.0f), 20);
    // A blinking symbol shows 300 ms and hides 300 ms.
    CRMfdRwr::Blink b;
    std::vector<bool> on;
    for (uint32_t t = 0; t <= 1300; t += 100) b.step(t), on.push_back(b.on);
    EXPECT_EQ(on, (std::vector<bool>{1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0}));
}

TEST_F(Pages, StatusEngineLineCountsTheSecondEngineOnlyOnTwins) {
    int32_t flags[CockpitDisplayData::kMalfunctionCount] = {};
    flags[58 - 22] = 1;
    data.setMalfunctions(flags);
    data.setEngineCount(1);
    EXPECT_EQ(CRMfdStatus::lineText(data, 0), "ENG  GO");
    data.setEngineCount(2);
    EXPECT_EQ(CRMfdStatus::lineText(data, 0), "ENG  NOGO");
    EXPECT_EQ(CRMfdStatus::lineText(data, 9), "RWR  GO");
}

TEST_F(Pages, StoresTotalsAndCategoryEntries) {
    EXPECT_EQ(CRMfdStorage::mediumRangeMissiles(data), 3);
    EXPECT_EQ(CRMfdStorage::shortRangeMissiles(data), 4);
    // Category 1's entry is the first of that category since index 1 holds category 2.
    EXPECT_EQ(CRMfdStorage::entryOfCategory(data, 1), 0);
    EXPECT_EQ(CRMfdStorage::entryOfCategory(data, 2), 1);
    EXPECT_EQ(CRMfdStorage::entryOfCategory(data, 8), -1);
}

TEST_F(Pages, AttitudeBallAndHeading) {
    EXPECT_EQ(CRMfdHorizon::ballPoint(0, 0, 30, 0, 1.0f).y, 27);
    int p = 0, r = 0;
    CRMfdHorizon::foldAttitude(120, 0, p, r);
    EXPECT_EQ(p, 60);
    EXPECT_EQ(r, 180);
    CRMfdHorizon::foldAttitude(-90, 0, p, r);
    EXPECT_EQ(p, -90);
    EXPECT_EQ(CRMfdHorizon::shownHeading(-10), 350);
}

TEST_F(Pages, NavigationListFollowsTheCurrentWaypoint) {
    CRMfdNavigation& nav = *static_cast<CRMfdNavigation*>(page(CRMfdPageSet::kNavigation));
    MfdFeed& m = data.mfd();
    m.currentWaypoint = 2;
    nav.layout(0, 0, 132, 132);
    EXPECT_EQ(nav.firstShown(), 0);
    m.currentWaypoint = 3;
    nav.layout(0, 0, 132, 132);
    EXPECT_EQ(nav.firstShown(), 1);
    // Two waypoints: scrolling down stays at 0.
    m.routeCount = 2;
    nav.scroll(0);
    nav.scroll(1);
    EXPECT_EQ(nav.firstShown(), 0);
    char text[32];
    CRMfdNavigation::etaText(5400, text, sizeof text);
    EXPECT_STREQ(text, "eta : 01 30");
}

TEST_F(Pages, RadarScanMarkSwingsAndHistoryIsTakenOncePerSecond) {
    CRMfdRadar& radar = *static_cast<CRMfdRadar*>(page(CRMfdPageSet::kRadar));
    auto& rp = const_cast<CockpitDisplayData::RadarPicture&>(data.radarPicture());
    rp.mode = CRMfdRadar::kStt;
    CRUtils::frameTimeMs = 1000;
    radar.layout(0, 0, 132, 132);
    radar.drawBackground(nullptr, true, 0);
    for (uint32_t t = 1000; t <= 1500; t += 50) {
        CRUtils::frameTimeMs = t;
        draw(&radar);
    }
    EXPECT_NEAR(radar.scanOffset(), 0.1f, 1e-4f);
    rp.mode = CRMfdRadar::kLrs;
    for (uint32_t t = 1500; t <= 4500; t += 20) {
        CRUtils::frameTimeMs = t;
        draw(&radar);
    }
    // 3.5 s since the reset at 1000 ms, 150 frames: three snapshots.
    EXPECT_EQ(radar.historySnapshots(), 3);
    // A steerpoint 60 degrees off the nose shows no caret.
    data.mfd().steerX = data.hud().x + 1000 * std::sin((30 + 60) * 0.0174533f);
    data.mfd().steerY = data.hud().y + 1000 * std::cos((30 + 60) * 0.0174533f);
    int x = 0, y = 0;
    EXPECT_FALSE(radar.steerCaret(x, y));
    data.mfd().steerX = data.hud().x + 1000 * std::sin(40 * 0.0174533f);
    data.mfd().steerY = data.hud().y + 1000 * std::cos(40 * 0.0174533f);
    EXPECT_TRUE(radar.steerCaret(x, y));
    // Past the last mode: no picture (its frame at the left edge stays black) and no title.
    rp.mode = CRMfdRadar::kTws;
    EXPECT_NE(draw(&radar)[60 * 132], 0xFF000000u);
    rp.mode = 11;
    EXPECT_EQ(draw(&radar)[60 * 132], 0xFF000000u);
    EXPECT_STREQ(CRMfdRadar::title(11), "");
}

TEST_F(Pages, RadarDesignatesAHoveredContactOnce) {
    CRMfdRadar& radar = *static_cast<CRMfdRadar*>(page(CRMfdPageSet::kRadar));
    radar.layout(0, 0, 132, 132);
    const CRPoint p = radar.bScopePoint(data.radarPicture().contacts[0]);
    radar.setMousePosition(p.x + 2, p.y - 1);
    CRMfdItem::context().buttonDown = true;
    for (int f = 0; f < 3; ++f) draw(&radar);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Posted{55, 101, 0}));
}

TEST_F(Pages, PodTexts) {
    EXPECT_EQ(CRMfdNPLD::rangeText(37000), "20.0");
    EXPECT_EQ(CRMfdNPLD::rangeText(37060), "XXX.X");
    EXPECT_EQ(CRMfdNPLD::timeText(249.9f), "249 SEC");
    EXPECT_EQ(CRMfdNPLD::timeText(250), "XXX SEC");
    EXPECT_STREQ(CRMfdNPLD::statusText(0, true), "NO SRC");
    EXPECT_STREQ(CRMfdNPLD::statusText(0, false), "");
    // Up to 264 px the texts go through the bitmap font; one pixel more, through GDI.
    CRMfdPage* pod = page(CRMfdPageSet::kFlirPod);
    pod->layout(0, 0, 264, 264);
    EXPECT_FALSE(pod->isLarge());
    pod->layout(0, 0, 265, 265);
    EXPECT_TRUE(pod->isLarge());
}

TEST_F(Pages, HarmPickIsSentOnceUntilTheCockpitFlagsIt) {
    CRMfdHarm& harm = *static_cast<CRMfdHarm*>(page(CRMfdPageSet::kHarm));
    MfdFeed& m = data.mfd();
    m.mapScale = 40000, m.mapOffsetX = m.mapOffsetY = 0;
    // Emitter 11 at map (-5000, 8000): on the page at 66 - 112 / 8, 66 - 112 / 5.
    const int ex = int(112.0f / 40000 * -5000) + 66, ey = int(-112.0f / 40000 * 8000) + 66;
    harm.layout(0, 0, 132, 132);
    harm.setMousePosition(ex, ey);
    CRMfdItem::context().buttonDown = true;
    draw(&harm);
    draw(&harm);
    EXPECT_EQ(events, (std::vector<Posted>{{60, 11, 0}}));
    EXPECT_TRUE(harm.selectionPending());
    // The cockpit flags it: the selection completes, and clicking it again posts nothing.
    m.harm[0].flagged = 1, m.harm[1].flagged = 0;
    draw(&harm);
    EXPECT_FALSE(harm.selectionPending());
    draw(&harm);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_STREQ(CRMfdHarm::label(347), "10");
    EXPECT_STREQ(CRMfdHarm::label(1), "0");
}

TEST_F(Pages, TacticalWithoutDataLinkShowsNoAirOrGround) {
    CRMfdTactical& tact = *static_cast<CRMfdTactical*>(page(CRMfdPageSet::kTactical));
    // The background drops the options the cockpit lacks; the next layout projects without them.
    draw(&tact);
    draw(&tact);
    ASSERT_EQ(tact.contactCount(), 1);
    EXPECT_EQ(tact.contact(0).category, 3);
    // A site's 20000 m threat radius at 40 nm on a 132-unit page: 20000 / (1853 / 112 x 40).
    EXPECT_EQ(int(tact.contact(0).value), int(20000 / (1853.0f / 112 * 40)));
    EXPECT_EQ(tact.routeCount(), 5);
    // Only the press (state 0) acts: a call in any other state leaves the route shown.
    click(&tact, 16, 1);
    tact.layout(0, 0, 132, 132);
    EXPECT_EQ(tact.routeCount(), 5);
    click(&tact, 16);
    tact.layout(0, 0, 132, 132);
    EXPECT_EQ(tact.routeCount(), 0);
    config.jtidsAvailable = 1;
    tact.load(config);
    draw(&tact);
    EXPECT_EQ(tact.contactCount(), 4);
}

// Both sensor pages leave their screen to the picture drawn under the display while there is
// one (the displays' texture key, dark blue, shows what lies under it) and show their dark green
// screen otherwise.
TEST_F(Pages, SensorPagesOpenTheirScreenOnlyWhileThePictureIsDrawn) {
    auto screenAt = [&](int n) {
        const std::vector<uint32_t> px = draw(page(n));
        return px[size_t(20) * 132 + 20];  // inside the crosshair's clip, away from the symbology
    };
    for (int n : {CRMfdPageSet::kFlirPod, CRMfdPageSet::kElectroOptical}) {
        SCOPED_TRACE(n);
        CRMfdItem::context().sensorViewShown = true;
        EXPECT_EQ(screenAt(n), 0xFF000039u);  // blue 0x3F through the 5 bits of the 565 surface
        CRMfdItem::context().sensorViewShown = false;
        EXPECT_EQ(screenAt(n), 0xFF001800u);
    }
}

TEST_F(Pages, EveryPageAgainstItsGolden) {
    golden("navigation", page(CRMfdPageSet::kNavigation));
    golden("stores", page(CRMfdPageSet::kStores));
    golden("status", page(CRMfdPageSet::kStatus));
    golden("rwr", page(CRMfdPageSet::kRadarWarning));
    golden("menu", page(CRMfdPageSet::kMenu));
    golden("attitude", page(CRMfdPageSet::kAttitude));
    golden("harm", page(CRMfdPageSet::kHarm));
    golden("flir", page(CRMfdPageSet::kFlirPod));
    golden("tv", page(CRMfdPageSet::kElectroOptical));
    config.jtidsAvailable = 1;
    page(CRMfdPageSet::kTactical)->load(config);
    draw(page(CRMfdPageSet::kTactical));  // the projection follows the first layout
    golden("tactical", page(CRMfdPageSet::kTactical));
    auto& rp = const_cast<CockpitDisplayData::RadarPicture&>(data.radarPicture());
    for (auto [mode, name] : {std::pair{CRMfdRadar::kTws, "radar_tws"}, std::pair{CRMfdRadar::kLrs, "radar_lrs"},
                              std::pair{CRMfdRadar::kMap, "radar_map"}}) {
        rp.mode = mode;
        golden(name, page(CRMfdPageSet::kRadar));
    }
}

// The sample panel shows every display's twenty bezel buttons where the pages take their
// clicks (placed as the panel displays place them at the picture's own scale), no lamp lies
// over one, and each display's screen is left open for the sensor picture.
TEST(SamplePanel, BezelButtonsLieUnderTheirClickAreas) {
    std::vector<imggen::Recipe> recipes;
    std::string error;
    ASSERT_TRUE(imggen::runRecipes(readText(VEXA_DATA_DIR "/cockpit/pages.img"), "pages.img", recipes, error)) << error;
    const imggen::ArgbImage* panel = nullptr;
    for (const imggen::Recipe& r : recipes)
        for (const std::string& p : r.paths)
            if (p == "Resource\\Cockpits\\Generic\\panel.bmp") panel = &r.image;
    ASSERT_NE(panel, nullptr);
    CockpitPanelConfig config;
    config.load(VEXA_DATA_DIR "/cockpit/", 6, 0);
    ASSERT_EQ(config.panel.width, panel->width);
    constexpr uint32_t kButton = 0xFF8C949Cu;
    std::vector<CRRect> buttons;
    for (const CockpitPanelConfig::Mfd& m : config.mfds) {
        if (m.active != 1) continue;
        for (int n = 0; n < CRMfdPage::kBezelButtons; ++n) {
            const CRRect b = CRMfdPage::bezelRect(n);
            ClickArea a;
            a.left = b.left, a.top = b.top, a.right = b.right, a.bottom = b.bottom;
            const CRRect r = CRPanelMfds::placeArea(a, m.rect);
            buttons.push_back(r);
            const int x = (r.left + r.right) / 2, y = std::min((r.top + r.bottom) / 2, panel->height - 1);
            EXPECT_EQ(panel->pixels[size_t(y) * size_t(panel->width) + size_t(x)], kButton)
                << "button " << n << " of the display at " << m.rect.left << "," << m.rect.top;
        }
        // The screen is the picture's key, so a sensor view drawn there shows through the panel.
        const int cx = (m.rect.left + m.rect.right) / 2, cy = (m.rect.top + m.rect.bottom) / 2;
        EXPECT_EQ(panel->pixels[size_t(cy) * size_t(panel->width) + size_t(cx)], 0xFF00FFFFu);
    }
    EXPECT_EQ(buttons.size(), 60u);
    auto overlaps = [&](const CRRect& r) {
        for (const CRRect& b : buttons)
            if (r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom) return true;
        return false;
    };
    std::vector<const CockpitLamp*> lamps;
    for (const CockpitLamp& l : config.lights) lamps.push_back(&l);
    for (const CockpitLamp& l : config.smallLights) lamps.push_back(&l);
    for (const CockpitLamp* l : lamps) {
        if (l->active != 1) continue;
        EXPECT_FALSE(overlaps(CRRect{l->x, l->y, l->x + l->width, l->y + l->height})) << l->x << "," << l->y;
    }
}

}  // namespace
