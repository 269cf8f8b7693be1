#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LifeTestSupport.h"
#include "MBrain/PlayerSwitcher.h"
#include "MStatus/AutoRevival.h"
#include "SimUnit/GameEventTable.h"
#include "app/CMainWindow.h"
#include "camera/CameraManager.h"
#include "camera/ExtraViewWindows.h"
#include "camera/TVCamera.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

struct Received {
    int message;
    intptr_t wParam;
    intptr_t lParam;
};

class RecordingWindow : public AppWindow {
public:
    explicit RecordingWindow(std::vector<Received>* log) : _log(log) {}
    intptr_t onMessage(int message, intptr_t w, intptr_t l) override {
        _log->push_back({message, w, l});
        return 0;
    }

private:
    std::vector<Received>* _log;
};

// The main window with a child and a grandchild, all recording into one log.
class RecordingMainWindow : public CMainWindow {
public:
    RecordingMainWindow() {
        AppWindow* child = addChild(std::make_unique<RecordingWindow>(&log));
        child->addChild(std::make_unique<RecordingWindow>(&log));
        create();
        theMainWindow = this;
    }
    intptr_t onMessage(int message, intptr_t w, intptr_t l) override {
        log.push_back({message, w, l});
        return 0;
    }
    std::vector<Received> log;
};

TEST(GameEventTable, HatSwitchLooksByAngleInTheCockpitAndByStepOutside) {
    LifeSession s;
    ASSERT_TRUE(theCameraManager->isCockpitView(0));
    s.event(27, 90, 6);
    EXPECT_EQ(theCameraManager->lastLookCode(), 15);
    s.event(27, 100, 6);
    EXPECT_EQ(theCameraManager->lastLookCode(), 21);
    theCameraManager->switchCamera(8, nullptr, 0.0, 0, nullptr, 1);
    s.event(27, 90, -4);
    EXPECT_EQ(theCameraManager->lastLookCode(), 9);
    s.event(27, 90, 5);
    EXPECT_EQ(theCameraManager->lastLookCode(), 0);
    // Camera type 15 takes the diagonals by angle.
    EXPECT_EQ(hatLookCode(false, 15, 135, 2), 16);
    EXPECT_EQ(hatLookCode(false, 15, 90, 2), 6);
}

TEST(GameEventTable, LookZoomAndPanCodes) {
    LifeSession s;
    s.event(28, 1);
    EXPECT_EQ(theCameraManager->lastLookCode(), 4);
    s.event(32, 0);
    EXPECT_EQ(theCameraManager->lastLookCode(), 12);
    // Zoom key released in a cockpit view: look code 7 and one TV zoom step.
    s.event(25, 0);
    EXPECT_EQ(theCameraManager->lastLookCode(), 7);
    EXPECT_EQ(theCameraManager->getTVCamera().zoomLevel(), 2);
    for (int i = 0; i < 5; ++i) s.event(25, 0);
    EXPECT_EQ(theCameraManager->getTVCamera().zoomLevel(), 4);
    s.event(26, -1);
    EXPECT_EQ(theCameraManager->lastLookCode(), 2);
}

TEST(GameEventTable, FloatingViewWindows) {
    LifeSession s;
    ExtraViewWindows* windows = s.handler->viewWindows();
    s.event(33, 11, 1);
    EXPECT_TRUE(windows->isOpen(0));
    EXPECT_EQ(windows->windowCommand(0), 11);
    s.event(33, 11, 0);
    EXPECT_FALSE(windows->isOpen(0));
    EXPECT_EQ(theCameraManager->viewCommand(0), 11);
    // Hide all, show all: the remembered window comes back.
    s.event(33, 6, 1);
    s.event(157, 99);
    EXPECT_FALSE(windows->isOpen(0));
    s.event(157, 99);
    EXPECT_TRUE(windows->isOpen(0));
    s.event(157, 0);
    EXPECT_FALSE(windows->isOpen(0));
}

TEST(GameEventTable, KillReportBroadcastsToTheWholeWindowTree) {
    LifeSession s;
    RecordingMainWindow window;
    CEntity* player = s.addPlayer();
    // Alive: nothing.
    s.event(141, static_cast<intptr_t>(idOf(player).packed()));
    EXPECT_TRUE(window.log.empty());
    player->status()->applyDamage(1.0f, 5, nullEntityId);
    s.event(141, static_cast<intptr_t>(idOf(player).packed()));
    ASSERT_EQ(window.log.size(), 3u);
    for (const Received& r : window.log) {
        EXPECT_EQ(r.message, 1330);
        EXPECT_EQ(r.wParam, 141);
        EXPECT_EQ(r.lParam, 0);
    }
    theMainWindow = nullptr;
}

TEST(GameEventTable, KillReportForAnUnknownIdDoesNothing) {
    LifeSession s;
    RecordingMainWindow window;
    s.addPlayer();
    theMultiplayerGameManager->setInSession(true);
    theMultiplayerGameManager->setHost(true);
    const size_t pending = s.handler->pendingCount();
    s.event(141, static_cast<intptr_t>(EntityId(28, 99).packed()));
    EXPECT_EQ(s.handler->pendingCount(), pending);
    EXPECT_TRUE(window.log.empty());
    theMultiplayerGameManager->setInSession(false);
    theMainWindow = nullptr;
}

TEST(GameEventTable, MissionEndAndShellBroadcasts) {
    LifeSession s;
    RecordingMainWindow window;
    s.event(144);
    s.event(140, 7);
    ASSERT_EQ(window.log.size(), 6u);
    EXPECT_EQ(window.log[0].wParam, 144);
    EXPECT_EQ(window.log[3].wParam, 139);
    EXPECT_EQ(window.log[3].lParam, 7);
    theMainWindow = nullptr;
    // Without a main window nothing is sent, and nothing fails.
    s.event(144);
}

TEST(GameEventTable, FlightLabelsAreTheCallsigns) {
    int found = 0;
    for (const GameEventBinding& b : defaultGameEventBindings()) {
        if (b.id != 161) continue;
        ++found;
        ASSERT_NE(PlayerSwitcher::switchName(static_cast<int>(b.word0)), nullptr);
        EXPECT_EQ(std::string(b.name), std::string("Change Formation to ") + PlayerSwitcher::switchName(static_cast<int>(b.word0)));
    }
    EXPECT_EQ(found, 4);
}

}  // namespace
