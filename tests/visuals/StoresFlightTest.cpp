// The player's jet end to end, on a real window: in the chase view its list B holds its moving
// parts and its four missiles; a full roll stick deflects the ailerons opposite ways; stepping
// to the second AIM-9M and pulling the trigger releases it (one store entry fewer, a log line)
// and the picture changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CockpitRender/RenderBridge.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/WeaponSubtype.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void post(int id, intptr_t w0 = 0, intptr_t w1 = 0) {
    GameEventPayload p;
    p.word0 = w0;
    p.word1 = w1;
    theSimGameEventHandler->postGameEvent(id, &p);
}

struct PlayerParts {
    bool found = false;
    float leftAileron = 0, rightAileron = 0;
    int stores = 0;
    int parts = 0;
};

// The player's entries in list B of view 0: the ailerons by their nodes, the stores as the
// entries drawing a weapon model's frame.
PlayerParts partsOfPlayer() {
    PlayerParts r;
    ViewSet* v = theModelRegistry ? theModelRegistry->viewSet(0) : nullptr;
    if (!v || !playerEntity || !playerEntity->descriptor() || !playerEntity->visualSettings()) return r;
    const GraphicObject* g = playerEntity->visualSettings()->model(EntityVisualSettings::INTACT);
    if (!g) return r;
    const int key = int(playerEntity->descriptor()->id.cachedPacked);
    for (int i = 0; i < v->partCount; ++i) {
        const DisplayObject& e = v->parts[i];
        if (e.parentId != key) continue;
        ++r.parts;
        if (e.object && e.object == g->nodeSlot(1)) r.leftAileron = e.pitch, r.found = true;
        if (e.object && e.object == g->nodeSlot(2)) r.rightAileron = e.pitch;
        bool part = false;
        for (int c = 0; c < GraphicObject::kNodeSlots; ++c) part = part || (e.object && e.object == g->nodeSlot(c));
        if (!part && e.kind == 1) ++r.stores;
    }
    return r;
}

bool heatMissileSelected() {
    if (!playerCockpit) return false;
    const int32_t type = playerCockpit->getSms()->selectedWeaponType();
    return type == WeaponSubtype::HeatMissile || type == WeaponSubtype::TailHeatMissile;
}

}  // namespace

TEST(StoresFlight, RollDeflectsTheAileronsAndATriggerReleasesAMissile) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0;
    int presses = 0;
    double mark = 0;
    int markFrames = 0;
    PlayerParts atStart, rolled, afterRelease;
    std::string before, after;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 150000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        RenderBridge& bridge = SimGlobals::instance().renderBridge();
        // Each step waits for frames as well as sim time: the model's parts move in the frame,
        // and on a loaded machine one idle pass may cover a second of sim time.
        const bool framed = bridge.framesRendered() >= markFrames + 3;
        if (stage > 0 && !framed) return more;
        if (stage == 0 && t >= 2.0 && theCameraManager && playerEntity && bridge.framesRendered() > 5) {
            post(33, 6, 0);  // the chase view: the jet in the picture
            mark = t;
            markFrames = bridge.framesRendered();
            stage = 1;
        } else if (stage == 1 && t >= mark + 1.0) {
            atStart = partsOfPlayer();
            if (bridge.saveScreenshot()) before = readFile(root + "/" + bridge.lastScreenshot());
            post(1, 100, 0);  // full roll stick
            mark = t;
            markFrames = bridge.framesRendered();
            stage = 2;
        } else if (stage == 2 && t >= mark + 1.0) {
            rolled = partsOfPlayer();
            post(1, 0, 0);
            mark = t;
            markFrames = bridge.framesRendered();
            stage = 3;
        } else if (stage == 3 && !heatMissileSelected()) {
            // Where the air-to-air selection starts (the gun first) is the cockpit's start; the
            // test steps it on to a heat missile, a press each time the simulation has moved on.
            if (t > mark) {
                if (++presses > 12) stage = 98;
                post(67);
                mark = t;
            }
        } else if (stage == 3 && t >= mark + 0.3) {
            post(69);
            post(70);
            mark = t;
            markFrames = bridge.framesRendered();
            stage = 4;
        } else if (stage == 4 && t >= mark + 0.5) {
            afterRelease = partsOfPlayer();
            if (bridge.saveScreenshot()) after = readFile(root + "/" + bridge.lastScreenshot());
            ui::post(main, 1374, 0, 0);
            stage = 5;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 5) << "the simulation did not reach its checks";
    EXPECT_GT(atStart.parts, 10);
    EXPECT_EQ(atStart.stores, 5);  // two AIM-9M, two AIM-120 and the FLIR pod on their pylons
    ASSERT_TRUE(rolled.found);
    EXPECT_LT(rolled.leftAileron * rolled.rightAileron, 0.0f) << rolled.leftAileron << " " << rolled.rightAileron;
    EXPECT_EQ(afterRelease.stores, 4);
    bool logged = false;
    for (const std::string& l : lines) logged = logged || l.find("stores: AIM9M released") != std::string::npos;
    EXPECT_TRUE(logged);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_NE(before, after);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
