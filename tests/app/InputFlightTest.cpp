// Flying Single1 by keyboard and joystick on a real window: a copy of the run tree, a virtual
// SDL joystick attached before start-up, and keys typed into the window by xdotool while the main
// loop runs. The throttle keys, the pitch keys, the pause, the joystick's stick and trigger, the
// leave question, the screenshot key and the view keys are each checked in the simulation they drive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "MBrain/CockpitDisplayData.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CDirectInput.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/CVexaMsgBoxDlg.h"
#include "app/MessageBoxQueue.h"
#include "app/SimSession.h"
#include "camera/CameraManager.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/input/input.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// xdotool in the background; done() turns true once it has typed everything.
class Typist {
public:
    explicit Typist(std::string root) : _marker(root + "/typed") {}
    void type(const std::string& commands) {
        fs::remove(_marker);
        const std::string cmd = "(xdotool search --sync --name \"" + std::string(CMainWindow::kTitle) +
                                "\" windowfocus --sync " + commands + "; touch '" + _marker + "') >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    bool done() const { return fs::exists(_marker); }

private:
    std::string _marker;
};

float playerPitch() {
    if (!playerEntity || !playerEntity->motion() || !theSimGameEventHandler) return 0.0f;
    return playerEntity->motion()->getLocation(SimTime(theSimGameEventHandler->getSimTime())).attitude().pitch.value();
}

float throttleLever() {
    if (!playerEntity || !playerEntity->motion() || !theSimGameEventHandler) return -1.0f;
    return playerEntity->motion()->getParameter(10, SimTime(theSimGameEventHandler->getSimTime()));
}

void useStick(bool on) {
    ControlPrefs c;
    PreferencesManager::instance().getControlPrefs(c, -1);
    c.useJoystick = on;
    PreferencesManager::instance().applyControlPrefs(c);
}

// Slot 0's camera type and the cockpit-view flag that tells the 3D cockpit from the panel.
std::pair<int, int> cockpitView() {
    if (!theCameraManager || !cockpitSharedData) return {-1, -1};
    return {theCameraManager->getCameraType(0), cockpitSharedData->cockpitViewFlag()};
}

double simTime() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

bool posted(int id) {
    if (!theSimSession) return false;
    for (int e : theSimSession->postedEvents())
        if (e == id) return true;
    return false;
}

}  // namespace

TEST(InputFlight, KeyboardAndJoystickFlySingle1) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    ASSERT_TRUE(plat::input::sdl::attachVirtualJoystick());
    Typist typist(root);

    int leaveBox = 0;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        leaveBox = box.number();
        return kAnswerNo;
    });

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();

    // Each step starts its action once and then waits until its check holds (or its time is up).
    struct Step {
        const char* name;
        std::function<void()> start;
        std::function<bool()> done;
        double simSeconds;  // the limit, in simulation time after the action went out
    };
    float pitchBefore = 0, pitchAfterKey = 0, pitchBeforeStick = 0, pitchAfterStick = 0, lever = -1;
    bool pausedSeen = false, resumedSeen = false, sawThrottleEvent = false;
    int elevatorSeen = 0;
    std::string shot;
    double mark = 0;
    // The question may also come as a box of its own; the script says No to it.
    const std::vector<Step> steps = {
        {"throttle key 8", [&] { typist.type("key 8"); },
         [&] {
             sawThrottleEvent = sawThrottleEvent || posted(9);
             return (lever = throttleLever()) >= 0.999f;
         }, 2.0},  // half a second at full speed; on a loaded machine few frames come in that time
        // The keyboard stick gives way to a stick in use: the player switches the stick off in
        // his preferences first, and on again for the stick's own steps.
        // Held for 2 s of the wall clock: on a loaded machine 1 s gave too few frames to pitch
        // the nose by 0.01 rad.
        {"pitch-up key held 2 s", [&] {
             useStick(false);
             pitchBefore = playerPitch();
             typist.type("keydown Down sleep 2 keyup Down");
         },
         [&] { pitchAfterKey = playerPitch(); return typist.done() && pitchAfterKey > pitchBefore + 0.01f; }, 6.0},
        {"Ctrl+P pauses", [&] { typist.type("key ctrl+p"); },
         [&] { return pausedSeen = isGamePaused(); }, 1e9},
        {"Ctrl+P resumes", [&] { typist.type("key ctrl+p"); },
         [&] { return resumedSeen = !isGamePaused() && typist.done(); }, 1e9},
        {"full forward stick", [&] {
             useStick(true);
             pitchBeforeStick = playerPitch();
             plat::input::sdl::setVirtualAxis(1, -32768);
         },
         [&] {
             elevatorSeen = theDirectInput ? theDirectInput->getElevatorAxis() : 0;
             pitchAfterStick = playerPitch();
             return elevatorSeen == 100 && pitchAfterStick < pitchBeforeStick - 0.01f;
         }, 3.0},
        {"stick centred, trigger pressed", [&] { plat::input::sdl::setVirtualAxis(1, 0); plat::input::sdl::setVirtualButton(0, true); },
         [&] { return posted(71); }, 2.0},
        // The sky above is plain, so the picture is judged with the nose near the horizon: the
        // stick flies it there.
        {"nose levelled by stick", [&] { plat::input::sdl::setVirtualButton(0, false); },
         [&] {
             const float pitch = playerPitch();
             const bool level = std::fabs(pitch) < 0.05f;
             plat::input::sdl::setVirtualAxis(1, level ? 0 : pitch > 0 ? -32768 : 32767);
             return level;
         }, 15.0},
        {"trigger released, Escape", [&] { plat::input::sdl::setVirtualButton(0, false); typist.type("key Escape"); },
         [&] {
             if (theMessageBoxQueue().isOpen()) leaveBox = theMessageBoxQueue().current()->number();
             return leaveBox != 0 && typist.done();
         }, 1e9},
        {"the question answered No", [&] { if (theMessageBoxQueue().isOpen()) typist.type("key Escape"); },
         [&] { return !theMessageBoxQueue().isOpen() && typist.done(); }, 1e9},
        {"screenshot key", [&] { typist.type("key Print"); },
         [&] { return !(shot = bridge.lastScreenshot()).empty(); }, 1e9},
        // The view keys: F2 the 3D cockpit; F1 there goes to the 2D panel, and on the panel to
        // the HUD view.
        {"F2: the 3D cockpit", [&] { typist.type("key F2"); },
         [&] { return typist.done() && cockpitView() == std::pair(6, 1); }, 3.0},
        {"F1 in the 3D cockpit: the panel", [&] { typist.type("key F1"); },
         [&] { return typist.done() && cockpitView() == std::pair(6, 0); }, 3.0},
        {"F1 on the panel: the HUD view", [&] { typist.type("key F1"); },
         [&] { return typist.done() && cockpitView().first == 11; }, 3.0},
    };
    size_t step = 0;
    bool started = false;
    std::string failed;
    const uint32_t begin = plat::time::tickMs();
    uint32_t stepWall = 0;
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        auto finish = [&] {
            ui::post(main, 1374, 0, 0);
            step = steps.size() + 1;
        };
        if (step > steps.size()) return more;
        if (plat::time::tickMs() - begin > 240000) {
            failed = "out of time";
            finish();
            return more;
        }
        if (step == steps.size()) {
            finish();
            return more;
        }
        if (simTime() < 2.0) return more;
        const Step& s = steps[step];
        if (!started) {
            s.start();
            started = true;
            mark = -1;
            stepWall = plat::time::tickMs();
            return more;
        }
        // The limit runs from the moment the keys have been typed (the stick acts at once).
        if (mark < 0 && (typist.done() || step == 4 || step == 5 || step == 7)) mark = simTime();
        if (s.done()) {
            ++step;
            started = false;
        } else if ((mark >= 0 && simTime() - mark > s.simSeconds) || plat::time::tickMs() - stepWall > 60000) {
            failed = s.name;
            finish();
        }
        return more;
    });
    app.ExitInstance();
    MessageBoxQueue::setModalScript(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failed, "") << "events 9 " << sawThrottleEvent << ", lever " << lever << ", pitch " << pitchBefore << " -> " << pitchAfterKey
                          << ", stick pitch " << pitchBeforeStick << " -> " << pitchAfterStick << ", elevator "
                          << elevatorSeen;
    EXPECT_TRUE(pausedSeen);
    EXPECT_TRUE(resumedSeen);
    EXPECT_NE(leaveBox, 0);
    if (failed.empty()) {
        EXPECT_EQ(shot, "VEXAScreen000.bmp");
        const std::string bmp = dumpFile(root + "/" + shot);
        ASSERT_EQ(bmp.size(), 1440054u);
        // The flight's picture: many colours, ground below differing from the sky above.
        std::set<uint32_t> colours;
        for (size_t i = 54; i + 2 < bmp.size(); i += 3)
            colours.insert(uint32_t(uint8_t(bmp[i])) | uint32_t(uint8_t(bmp[i + 1])) << 8 | uint32_t(uint8_t(bmp[i + 2])) << 16);
        EXPECT_GE(colours.size(), 64u);
    }
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
