/*
 * Checks the numbers of the game events and what happens when they are handled. Most tests pass an
 * id and up to two words through LifeSession::event to the session's handler, then read the result
 * from the camera manager, the floating view windows, an entity's status or the messages that
 * windows received. For the messages, a small tree of recording windows takes the place of the
 * main window and writes into one shared log. Such a window is declared after the session and so
 * destroyed before it, which is why those tests clear theMainWindow themselves. The remaining
 * checks compare constants and the default bindings without a session.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LifeTestSupport.h"
#include "MBrain/PlayerSwitcher.h"
#include "MStatus/AutoRevival.h"
#include "MStatus/StatusEvents.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventTable.h"
#include "app/CMainWindow.h"
#include "camera/CameraManager.h"
#include "camera/ExtraViewWindows.h"
#include "camera/TVCamera.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

// One call of onMessage as a window saw it, kept so that a test can check the arguments after the
// broadcast.
struct Received {
    int message;
    intptr_t wParam;
    intptr_t lParam;
};

// Appends each message to a log it does not own; the log must outlive the window.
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
    // The child and the grandchild keep the address of this object's log, so the object must stay
    // where it was built. The log is a member and already exists when the constructor body runs.
    // Installing the window as theMainWindow is left for the test to undo.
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

// Recordings, peers and key-mapping files carry the numbers: each name keeps its table number.
TEST(GameEventTable, NamesKeepTheirTableNumbers) {
    // Both columns are plain int, so a mismatch is reported as two numbers. The numbers have gaps,
    // and an id inserted in the middle of the list would show up here as a shifted row.
    struct Row {
        int name;
        int number;
    };
    const Row rows[] = {
        {GameEvent::Roll, 2}, {GameEvent::Pitch, 3}, {GameEvent::IncreaseThrust, 5}, {GameEvent::DecreaseThrust, 6},
        {GameEvent::Throttle, 9}, {GameEvent::Rudder, 10}, {GameEvent::Flaps, 12},
        {GameEvent::LookDirectionChanged, 13}, {GameEvent::LandingGear, 14}, {GameEvent::Autopilot, 16},
        {GameEvent::SpeedBrakes, 17}, {GameEvent::WheelBrakes, 18}, {GameEvent::Eject, 19},
        {GameEvent::LandingParachute, 20}, {GameEvent::TrimDown, 23}, {GameEvent::TrimUp, 24},
        {GameEvent::ZoomIn, 25}, {GameEvent::ZoomOut, 26}, {GameEvent::SnapView, 27}, {GameEvent::PanRight, 28},
        {GameEvent::PanLeft, 29}, {GameEvent::PanUp, 31}, {GameEvent::PanDown, 32}, {GameEvent::SelectView, 33},
        {GameEvent::FullScreenHud, 35}, {GameEvent::FullScreenWeaponMfd, 36}, {GameEvent::IncreaseRadarRange, 38},
        {GameEvent::DecreaseRadarRange, 39}, {GameEvent::ToggleRadarMode, 41}, {GameEvent::NextRadarTarget, 43},
        {GameEvent::PreviousRadarTarget, 44}, {GameEvent::LockedTargetLost, 46}, {GameEvent::RadarOn, 48},
        {GameEvent::RadarStandby, 49}, {GameEvent::RadarBoresight, 50}, {GameEvent::RadarBoresightRelease, 51},
        {GameEvent::DeselectRadarTarget, 54}, {GameEvent::NextHarmTarget, 56}, {GameEvent::SelectAgWeapon, 65},
        {GameEvent::SelectAaWeapon, 67}, {GameEvent::FireSelectedWeapon, 69},
        {GameEvent::FireSelectedWeaponRelease, 70}, {GameEvent::FireGun, 71}, {GameEvent::FireGunRelease, 72},
        {GameEvent::DeployChaff, 73}, {GameEvent::DeployFlare, 74}, {GameEvent::EcmJammer, 75},
        {GameEvent::JettisonStores, 77}, {GameEvent::FireExtinguisher, 78}, {GameEvent::WeaponCreated, 82},
        {GameEvent::WeaponLaunched, 83}, {GameEvent::JtidsRange, 86}, {GameEvent::DisplayMfd, 95},
        {GameEvent::NavMasterMode, 103}, {GameEvent::ChangeMasterMode, 104}, {GameEvent::NextWaypoint, 106},
        {GameEvent::PreviousWaypoint, 107}, {GameEvent::PadlockNearestObject, 108}, {GameEvent::Laser, 111},
        {GameEvent::RefuelingMode, 113}, {GameEvent::Cockpit3D, 114}, {GameEvent::Toggle2DCockpitPosition, 117},
        {GameEvent::ContactTower, 118}, {GameEvent::WingmanCommand, 119}, {GameEvent::ReloadMission, 120},
        {GameEvent::DebugCommand, 121}, {GameEvent::MissionStart, 126}, {GameEvent::MissionEnd, 127},
        {GameEvent::PauseSimulation, 128}, {GameEvent::ResumeSimulation, 129}, {GameEvent::TimeCompress, 130},
        {GameEvent::CancelTimeCompression, 131}, {GameEvent::ToggleTsdAndCockpit, 133},
        {GameEvent::ChangeHudColor, 134}, {GameEvent::DisplayTargetIndicators, 135}, {GameEvent::NightVision, 136},
        {GameEvent::ExternalLights, 137}, {GameEvent::ShellToggle, 138}, {GameEvent::MissionEndedNotice, 139},
        {GameEvent::EndMissionAndNotify, 140}, {GameEvent::KillReport, 141}, {GameEvent::AskEndGame, 142},
        {GameEvent::AskEndGameDebrief, 143}, {GameEvent::EndMissionAndAsk, 144}, {GameEvent::TogglePause, 145},
        {GameEvent::DisplayMissionObjectives, 146}, {GameEvent::Pause, 147}, {GameEvent::OnTheFlyMenu, 148},
        {GameEvent::QuitMission, 149}, {GameEvent::MuteSound, 150}, {GameEvent::CaptureScreen, 151},
        {GameEvent::MinimizeApplication, 152}, {GameEvent::Chat, 153}, {GameEvent::PanEoHorizontal, 155},
        {GameEvent::PanEoVertical, 156}, {GameEvent::CloseFloatingWindow, 157}, {GameEvent::SpeechRecognition, 158},
        {GameEvent::SpeechRecognitionRelease, 159}, {GameEvent::TimeAccelerationStep, 160},
        {GameEvent::ChangeFormation, 161},
    };
    for (const Row& r : rows) EXPECT_EQ(r.name, r.number);
    // The bounds are checked apart from the rows, since the table starts at 2 and would not notice
    // a change of the first id.
    EXPECT_EQ(kFirstGameEventId, 1);
    EXPECT_EQ(kLastGameEventId, 161);
}

TEST(GameEventTable, HatSwitchLooksByAngleInTheCockpitAndByStepOutside) {
    LifeSession s;
    // Slot 0 shows nothing until the first switch.
    EXPECT_FALSE(theCameraManager->isCockpitView(0));
    ASSERT_EQ(theCameraManager->switchCamera(6, s.addPlayer(), 0.0, 0, 0, true), 0);
    ASSERT_TRUE(theCameraManager->isCockpitView(0));
    // Word 0 is the angle and word 1 the step. The step stays at 6 while the angle goes from 90 to
    // 100, so the change of look code from 15 to 21 comes from the angle alone.
    s.event(27, 90, 6);
    EXPECT_EQ(theCameraManager->lastLookCode(), 15);
    s.event(27, 100, 6);
    EXPECT_EQ(theCameraManager->lastLookCode(), 21);
    theCameraManager->switchCamera(8, nullptr, 0.0, 0, 0, true);
    // Outside the cockpit the roles are reversed: the angle stays at 90, and the step alone moves
    // the code from 9 at -4 to 0 at 5.
    s.event(27, 90, -4);
    EXPECT_EQ(theCameraManager->lastLookCode(), 9);
    s.event(27, 90, 5);
    EXPECT_EQ(theCameraManager->lastLookCode(), 0);
    // Camera type 15 takes the diagonals by angle.
    EXPECT_EQ(hatLookCode(false, 15, 135, 2), 16);
    // The step is 2 as in the check before; only the angle differs, 90 in place of 135, and the
    // code becomes 6 in place of 16.
    EXPECT_EQ(hatLookCode(false, 15, 90, 2), 6);
}

TEST(GameEventTable, LookZoomAndPanCodes) {
    LifeSession s;
    ASSERT_EQ(theCameraManager->switchCamera(6, s.addPlayer(), 0.0, 0, 0, true), 0);
    s.event(28, 1);
    EXPECT_EQ(theCameraManager->lastLookCode(), 4);
    s.event(32, 0);
    EXPECT_EQ(theCameraManager->lastLookCode(), 12);
    // Zoom key released in a cockpit view: look code 7 and one TV zoom step.
    s.event(25, 0);
    EXPECT_EQ(theCameraManager->lastLookCode(), 7);
    EXPECT_EQ(theCameraManager->getTVCamera().zoomLevel(), 2);
    // The level stands at 2 here. Five more single steps would lead to 7, but it stops at 4, the
    // upper limit.
    for (int i = 0; i < 5; ++i) s.event(25, 0);
    EXPECT_EQ(theCameraManager->getTVCamera().zoomLevel(), 4);
    s.event(26, -1);
    EXPECT_EQ(theCameraManager->lastLookCode(), 2);
}

TEST(GameEventTable, FloatingViewWindows) {
    LifeSession s;
    ExtraViewWindows* windows = s.handler->viewWindows();
    playerEntity = s.addPlayer();
    // Word 0 is the view command and word 1 chooses where it goes. With 1, command 8 opens
    // floating window 0, whose camera is number 2; with 0, the same command closes that window and
    // sets the main view, camera 0.
    s.event(33, 8, 1);
    EXPECT_TRUE(windows->isOpen(0));
    EXPECT_EQ(windows->windowCommand(0), 8);
    EXPECT_EQ(theCameraManager->getCameraType(2), 15);
    s.event(33, 8, 0);
    EXPECT_FALSE(windows->isOpen(0));
    EXPECT_EQ(theCameraManager->lastViewCommand(), 8);
    EXPECT_EQ(theCameraManager->getCameraType(0), 15);
    // Hide all, show all: the remembered window comes back.
    s.event(33, 33, 1);
    // Word 0 of 99 acts as a toggle: the first event hides window 0 and the second brings it back.
    // A word of 0 closes window 0 itself.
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
    // One report reaches the main window, its child and its grandchild, hence three entries. Each
    // carries the event number in wParam, and lParam is 0 instead of the packed id that the event
    // brought.
    ASSERT_EQ(window.log.size(), 3u);
    for (const Received& r : window.log) {
        EXPECT_EQ(r.message, 1330);
        EXPECT_EQ(r.wParam, 141);
        EXPECT_EQ(r.lParam, 0);
    }
    // The window is destroyed before the session at the end of the test, so the global pointer is
    // cleared first and does not dangle during the session's teardown.
    theMainWindow = nullptr;
}

// The final status, set when the player's loss ends his mission, takes him off the maps. (The
// event is run by hand: scheduled by a running simulation it comes with the fade-in, which
// would stay on for the tests after this one.)
TEST(GameEventTable, ThePlayersFinalStatusTakesHimOffTheMaps) {
    LifeSession s;
    CEntity* player = s.addPlayer();
    // A second aircraft that is left alone shows that the event changes only the entity it was
    // made for.
    CEntity* other = s.add(28, 2);
    player->status()->applyDamage(1.0f, 5, nullEntityId);
    EXPECT_TRUE(player->status()->shownOnMaps()) << "the loss alone keeps him listed";
    SetFinalStatusEvent(player).execute();
    EXPECT_FALSE(player->status()->shownOnMaps());
    EXPECT_TRUE(other->status()->shownOnMaps());
}

TEST(GameEventTable, KillReportForAnUnknownIdDoesNothing) {
    LifeSession s;
    RecordingMainWindow window;
    s.addPlayer();
    // The report is sent with the session and host flags on, so the check covers a hosted game
    // too: an id that no entity has must neither add to the pending events nor reach a window.
    theMultiplayerGameManager->setInSession(true);
    theMultiplayerGameManager->setHost(true);
    const size_t pending = s.handler->pendingCount();
    // The player has sequence number 1, so 99 belongs to nobody in this session.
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
    // Two events times three windows: entries 0 to 2 come from event 144, and entries 3 to 5 from
    // event 140. The second is announced under number 139, with its word 0, here 7, passed on as
    // lParam.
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
        // The name is joined to a std::string on the next line, which must not be given a null
        // pointer, so the test stops here if the flight has no name.
        ASSERT_NE(PlayerSwitcher::switchName(static_cast<int>(b.word0)), nullptr);
        EXPECT_EQ(std::string(b.name), std::string("Change Formation to ") + PlayerSwitcher::switchName(static_cast<int>(b.word0)));
    }
    // Without this count the loop would also pass if the table held no binding for event 161.
    EXPECT_EQ(found, 4);
}

}  // namespace
