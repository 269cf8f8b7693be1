// The outside views end to end, on a real window flying Single1: the chase, action, fly-by and
// smart views each take slot 0 with their logged names, the chase and fly-by pictures differ,
// and the chase view sent into extra window 0 shows in the top-left corner and comes back after
// hiding and showing all windows; every view key of the key table shows its subject and the
// outside views their captions; the cockpit, HUD and padlock keys show the view ahead or the padlocked target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "CockpitRender/RenderBridge.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Radar.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "camera/CameraManager.h"
#include "camera/ExtraViewWindows.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"
#include "Weapons/MWeapon.h"
#include "kernel/EntityDescriptor.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bottom-up 24-bit picture as the screenshots are written.
struct Picture {
    int width = 0, height = 0;
    std::string bytes;
    explicit Picture(std::string file) : bytes(std::move(file)) {
        if (bytes.size() < 54) return;
        auto word = [&](size_t at) {
            return int32_t(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24);
        };
        width = word(18), height = std::abs(word(22));
        if (size_t(54) + size_t(stride()) * size_t(height) > bytes.size()) width = height = 0;
    }
    int stride() const { return (width * 3 + 3) & ~3; }
    // The mean of each channel (blue, green, red) over the rectangle, top-down coordinates.
    void mean(int left, int top, int right, int bottom, double out[3]) const {
        out[0] = out[1] = out[2] = 0;
        long n = 0;
        for (int y = top; y < bottom && y < height; ++y) {
            const size_t row = 54 + size_t(stride()) * size_t(height - 1 - y);
            for (int x = left; x < right && x < width; ++x, ++n)
                for (int c = 0; c < 3; ++c) out[c] += uint8_t(bytes[row + size_t(x) * 3 + size_t(c)]);
        }
        for (int c = 0; c < 3; ++c) out[c] /= double(n ? n : 1);
    }
};

// The largest difference of the channel means, as a fraction of full scale.
double meanDifference(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
    double ma[3], mb[3];
    a.mean(left, top, right, bottom, ma);
    b.mean(left, top, right, bottom, mb);
    double d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(ma[c] - mb[c]) / 255.0);
    return d;
}

void post(int id, intptr_t w0 = 0, intptr_t w1 = 0) {
    GameEventPayload p;
    p.word0 = w0;
    p.word1 = w1;
    theSimGameEventHandler->postGameEvent(id, &p);
}

}  // namespace

TEST(ViewsFlight, ViewCommandsShowTheirViewsAndTheExtraWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });

    // The commands in turn: (view command, show); each is followed by 30 passes and a picture.
    struct Step {
        int command, show, type;
    } const steps[] = {{8, 0, 15}, {7, 0, 20}, {21, 0, 4}, {34, 0, 0}, {8, 1, 0}};
    constexpr int kSteps = int(sizeof steps / sizeof steps[0]);
    std::vector<Picture> pictures;
    std::vector<int> types;
    bool windowOpen = false, windowBack = false;
    int stage = -1, passes = 0;
    std::string before;
    const uint32_t start = plat::time::tickMs();
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 150000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        CameraManager* c = theCameraManager;
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        RenderBridge& bridge = SimGlobals::instance().renderBridge();
        if (stage == -1) {
            if (t < 2.0 || !c || !playerEntity || bridge.framesRendered() <= 5) return more;
            if (bridge.saveScreenshot()) before = readFile(root + "/" + bridge.lastScreenshot());
            stage = 0;
            post(33, steps[0].command, steps[0].show);
            passes = 0;
            return more;
        }
        if (stage >= 0 && stage < kSteps) {
            if (++passes < 30) return more;
            types.push_back(c->getCameraType(0));
            pictures.emplace_back(bridge.saveScreenshot() ? readFile(root + "/" + bridge.lastScreenshot()) : "");
            if (++stage < kSteps) {
                post(33, steps[stage].command, steps[stage].show);
                passes = 0;
                return more;
            }
            windowOpen = theSimGameEventHandler->viewWindows()->isOpen(0);
            post(157, 99);
            post(157, 99);
            passes = 0;
            return more;
        }
        if (stage == kSteps) {
            if (++passes < 30) return more;
            windowBack = theSimGameEventHandler->viewWindows()->isOpen(0) && c->isSlotActive(2);
            if (bridge.saveScreenshot()) pictures.emplace_back(readFile(root + "/" + bridge.lastScreenshot()));
            ui::post(main, 1374, 0, 0);
            stage = kSteps + 1;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, kSteps + 1) << "the simulation did not reach its checks";
    ASSERT_EQ(types.size(), size_t(kSteps));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(types[size_t(i)], steps[i].type) << steps[i].command;
    // The smart view starts with the fly-by or, with a target or wingman, a target or dual view.
    EXPECT_TRUE(types[3] == 4 || types[3] == 13 || types[3] == 5 || types[3] == 14) << types[3];

    auto logged = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("view slot 0: type 15 \"Chase view\""));
    EXPECT_TRUE(logged("view slot 0: type 20 \"Action view\""));
    EXPECT_TRUE(logged("view slot 0: type 4 \"Fly-by view\""));
    EXPECT_TRUE(logged("view slot 2: type 15 \"Chase view\""));

    const Picture first(before);
    ASSERT_GT(first.width, 0);
    for (const Picture& p : pictures) ASSERT_EQ(p.width, first.width);
    EXPECT_GT(meanDifference(pictures[0], pictures[2], 0, 0, first.width, first.height), 0.04);
    // Window 0 covers the top-left 160 x 120 of the 640 x 480 reference screen.
    const int w = 160 * first.width / 640, h = 120 * first.height / 480;
    EXPECT_TRUE(windowOpen);
    EXPECT_GT(meanDifference(pictures[3], pictures[4], 0, 0, w, h), 0.0);
    EXPECT_TRUE(windowBack);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Every view key of the key table in turn, once the radar holds a target: the view's subject
// projects into the main view, and the pixels around that point are neither black nor a single
// colour. A failing view's picture is kept in the temporary folder.
TEST(ViewsFlight, EveryViewKeyShowsItsSubject) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    // The view rows of the key table: its name, the view command it posts and the start of the
    // caption the view prints at the bottom left (none in the views with a cockpit or a HUD). The
    // threat view names an incoming missile when one closes, and with no threat at all it refuses
    // and the target view before it stays.
    // The display mode the screen is laid out by: 21 the outside views, 7 the arcade view's
    // wide HUD and corner pages; 0 leaves it unchecked (the wingman view cycles). The chase key
    // pressed again in the chase view goes to the views from the aircraft's mount points.
    struct View {
        const char* key;
        int event;  // the game event the key posts: 33 the view commands
        int command;
        const char* caption;
        int mode;
        int type;  // the camera type when the row fixes it, else 0
    } const views[] = {{"Radar Target View (F3)", 33, 11, "Target view: ", 21, 0},
                       {"Player-Threat View (F4)", 33, 26, "Player and threat|Incoming missile on player|Target view: ", 21, 0},
                       {"Padlock Wingman", 33, 25, nullptr, 0, 0},
                       {"Player-Radar Target View", 33, 28, "Player to target", 21, 0},
                       {"Arcade View (F6)", 33, 7, nullptr, 7, 0},
                       {"Flyby View (F7)", 33, 21, "Fly-by view", 21, 0},
                       {"Toggle Chase Views (F8)", 33, 6, "Chase view", 21, 0},
                       {"Toggle Chase Views (F8) again: the mount points", 33, 6, "Left pylon|Gear view|Tail view|Right pylon", 21, 9},
                       {"Weapon View (F9)", 33, 30, "Weapon view", 21, 0},
                       {"Action View (F10)", 33, 34, "Auto view", 21, 0},
                       {"Orbit View (F11)", 33, 33, "Orbit view", 21, 0},
                       {"External Front View (F12)", 33, 32, "Front view", 21, 0},
                       {"Player-Wingman view (F5)", 33, 27, "Player and wingman", 21, 0},
                       {"Padlock to Radar Target (Shift+F3)", 33, 24, nullptr, 0, 0},
                       {"Padlock to Nearest Object", 108, 0, nullptr, 0, 0},
                       {"3D Cockpit (F2)", 114, 0, nullptr, 0, 0},
                       {"Full Screen HUD View (F1)", 35, 35, nullptr, 0, 0}};
    constexpr int kViews = int(sizeof views / sizeof views[0]);
    struct Seen {
        int type = -1;
        bool projected = false;
        int x = 0, y = 0;
        bool inside = false;  // the eye sits in the subject: the view ahead of it is checked
        bool nearProjected = false;  // a dual view's first target, the near end of the pair
        int nearX = 0, nearY = 0;
        int rect[4] = {0, 0, 0, 0};
        int viewMode = 0;
        std::string caption, picture;
    };
    std::vector<Seen> seen(static_cast<size_t>(kViews));
    int stage = -1, passes = 0;
    // The radar's own target by the padlock rows, some 40 s into the flight, is a MiG 40 km out,
    // past the main view's drawing distance (25 km and 3.5 times the height), where nothing of it
    // is in the picture; on a faster machine the rows came before the radar took it. Before the
    // radar-target padlock the walk locks the radar on the wingman, as the radar page would, so
    // that row and the boresight padlock after it look at an aircraft the view draws.
    EntityId wingman;
    bool wingmanLocked = false;
    auto postRow = [&](int row) {
        if (views[row].event == 33 && views[row].command == 24 && !wingman.isNull() && EntityRegistry::findById(wingman) &&
            playerEntity && playerEntity->cockpit())
            wingmanLocked = playerEntity->cockpit()->radar().lockContact(wingman.packed());
        post(views[row].event, views[row].command, 0);
    };
    const uint32_t start = plat::time::tickMs();
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 200000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        CameraManager* c = theCameraManager;
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        RenderBridge& bridge = SimGlobals::instance().renderBridge();
        if (stage == -1) {
            if (t < 3.0 || !c || !playerEntity || bridge.framesRendered() <= 5) return more;
            // The target and threat views need the radar's target: the walk waits for it.
            MCockpit* cockpit = playerEntity->cockpit();
            if (t < 40.0 && (!cockpit || !cockpit->currentTarget())) return more;
            stage = 0;
            postRow(0);
            passes = 0;
            return more;
        }
        if (stage >= 0 && stage < kViews) {
            if (++passes < 40) return more;
            Seen& s = seen[size_t(stage)];
            int type = 0;
            CEntity *first = nullptr, *second = nullptr;
            c->getCurrentCamera(type, first, second);
            s.type = type;
            // The watched entity: the second target unless that is the player's own aircraft; a
            // weapon still on its pylon is seen on its carrier. From inside the first target (the
            // cockpit views) the subject is the padlocked second, or what lies ahead.
            CEntity* subject = second && second != playerEntity ? second : first;
            if (subject && subject->asWeapon() && !subject->asWeapon()->inFlight() && second) subject = second;
            // The forward view keeps the targets of the view before it. The mount-point views look
            // from a point on the hull past the aircraft itself.
            if (c->isEyeInsideTarget(0)) subject = type == 2 && second != first ? second : nullptr;
            if (type == 9) subject = nullptr;
            s.inside = subject == nullptr;
            const ViewportRecord& v = bridge.viewport(0);
            for (int k = 0; k < 4; ++k) s.rect[k] = v.rect[k];
            if (type == 5 && first && first != subject && first->motion() && theCLTgenAPI && v.scene >= 0) {
                const Vec3 p = first->motion()->getPosition(SimTime(t));
                float depth = 0;
                s.nearProjected = theCLTgenAPI->worldToScreen(v.scene, p.x, p.y, p.z, s.nearX, s.nearY, depth) && depth > 0;
            }
            if (subject && subject->motion() && theCLTgenAPI && v.scene >= 0) {
                const Vec3 p = subject->motion()->getPosition(SimTime(t));
                float depth = 0;
                s.projected = theCLTgenAPI->worldToScreen(v.scene, p.x, p.y, p.z, s.x, s.y, depth) && depth > 0;
            }
            if (cockpitSharedData) s.viewMode = cockpitSharedData->hud().viewMode, s.caption = cockpitSharedData->viewName();
            if (bridge.saveScreenshot()) s.picture = readFile(root + "/" + bridge.lastScreenshot());
            if (views[stage].event == 33 && views[stage].command == 25 && second && second != playerEntity && second->descriptor())
                wingman = second->descriptor()->id;
            if (++stage < kViews) {
                postRow(stage);
                passes = 0;
                return more;
            }
            ui::post(main, 1374, 0, 0);
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, kViews) << "the simulation did not reach its checks";
    EXPECT_TRUE(wingmanLocked) << "the radar did not lock the wingman for the padlock rows";
    for (int i = 0; i < kViews; ++i) {
        const Seen& s = seen[size_t(i)];
        SCOPED_TRACE(std::string(views[i].key) + " (view command " + std::to_string(views[i].command) + ", camera type " +
                     std::to_string(s.type) + ")");
        const int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        const Picture p(s.picture);
        ASSERT_GT(p.width, 0);
        Seen at = s;
        if (s.inside) at.x = (s.rect[0] + s.rect[2]) / 2, at.y = (s.rect[1] + s.rect[3]) / 2, at.projected = true;
        EXPECT_TRUE(at.projected);
        EXPECT_TRUE(at.x >= s.rect[0] && at.x < s.rect[2] && at.y >= s.rect[1] && at.y < s.rect[3])
            << at.x << "," << at.y << " outside " << s.rect[0] << "," << s.rect[1] << "-" << s.rect[2] << "," << s.rect[3];
        // Around a point, a box: lit, and with pixels that stand out from its mean (the dual
        // view's wingman, kilometres off, is a pixel or two).
        auto look = [&](int cx, int cy, int half, int step, double& light) {
            const int x = std::clamp(cx, half, p.width - half), y = std::clamp(cy, half, p.height - half);
            double m[3];
            p.mean(x - half, y - half, x + half, y + half, m);
            light = (m[0] + m[1] + m[2]) / 3;
            int standing = 0;
            for (int j = y - half; j < y + half; j += step)
                for (int u = x - half; u < x + half; u += step) {
                    double px[3];
                    p.mean(u, j, u + 1, j + 1, px);
                    standing += std::fabs((px[0] + px[1] + px[2]) / 3 - light) > 16.0;
                }
            return standing;
        };
        double light = 0;
        int standing = 0;
        if (s.inside) {
            // Ahead of an eye inside the aircraft: the view itself, sky over ground.
            const int half = std::min(s.rect[2] - s.rect[0], s.rect[3] - s.rect[1]) / 2 - 1;
            standing = look(at.x, at.y, half, 4, light);
        } else {
            standing = look(at.x, at.y, 12, 1, light);
            // A dual view frames both of its targets: the far one may be below a pixel when the
            // near one stands out.
            double nearLight = 0;
            if (!standing && s.nearProjected && look(s.nearX, s.nearY, 12, 1, nearLight) > 0) standing = 1;
        }
        EXPECT_GT(light, 20.0) << "black around the subject";
        EXPECT_GE(standing, 1) << "one colour around the subject at " << at.x << "," << at.y;
        if (views[i].mode) {
            EXPECT_EQ(s.viewMode, views[i].mode);
        }
        if (views[i].type) {
            EXPECT_EQ(s.type, views[i].type);
        }
        // The caption: the view's name as published, and the HUD's green drawn where it prints
        // (left at a tenth of the height above the bottom, the digit font's 2.5 % high).
        if (views[i].caption) {
            bool named = false;
            for (std::string_view rest = views[i].caption; !rest.empty() && !named;) {
                const size_t bar = std::min(rest.find('|'), rest.size());
                named = s.caption.rfind(std::string(rest.substr(0, bar)), 0) == 0;
                rest.remove_prefix(std::min(bar + 1, rest.size()));
            }
            EXPECT_TRUE(named) << "caption \"" << s.caption << "\"";
            const int top = int(0.9f * float(p.height)), bottom = top + p.height * 4 / 100;
            int green = 0;
            for (int j = top; j < bottom; ++j)
                for (int u = 10; u < 10 + p.width / 4; ++u) {
                    double px[3];
                    p.mean(u, j, u + 1, j + 1, px);
                    green += px[1] >= 100 && px[0] < 70 && px[2] < 70;
                }
            EXPECT_GE(green, 20) << "no caption drawn at 10," << top;
        }
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > failures) {
            const fs::path keep = fs::temp_directory_path() / ("views_flight_" + std::to_string(views[i].command) + ".bmp");
            std::ofstream(keep, std::ios::binary) << s.picture;
            ADD_FAILURE() << "the picture is kept at " << keep.string();
        }
    }
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
