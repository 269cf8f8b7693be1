// The mission choice in the program on a real window: it opens on the demo screen; the
// navigation bar's main-menu command leads to the main menu (the second statistics layout of
// the sample settings); resting on the quick-mission button shows its picture; the single
// missions list Single1 with its picture, Load opens its planning map and Fly there flies it for 2 s. A second run leaves the demo
// screen through Escape, box 77 answered Yes, and the exit screen's two clicks. A mission file
// cut in half, flown from the command line and again from the single missions' Load, shows
// "The mission could not be loaded." over the shell each time, answered with the mouse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CEntity/EntityRegistry.h"
#include "SimUnit/SimGameEventHandler.h"
#include "mission/MissionLoader.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "platform/ini.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "shell/ScreenDemoExit.h"
#include "shell/ScreenDemoIntro2.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ScreenTSD.h"
#include "shell/ScreenTraining.h"
#include "shell/BriefingPopupWnd.h"
#include "shell/ShellWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;

namespace {

using shellwalk::at;
using shellwalk::click;
using shellwalk::middle;

// The walk is a small state machine: each call looks at the program, acts at most once and moves
// step on. An early return true leaves step alone, so the same case is tried again on the next
// call.
TEST(MissionChoice, DemoMainMenuSingleListAndAFlight) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    // The sample settings start the statistics at their first layout; this run shows the second.
    plat::ini::writeString("MENU", "PlayerMode", "random_2", (root + "/sim.ibx").c_str());
    // The setting was changed in the file before the program starts; emptying the cache makes sure
    // the program reads the new value.
    plat::ini::clearCache();
    std::vector<int> asked;
    // The script answers a box as soon as it comes up, so an unexpected message cannot hold the
    // run waiting for a person.
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return kAnswerNo;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    // What the walk sees is kept here and checked after the program has ended. The starting values
    // are ones that fail the checks, so a step that is not reached counts as a failure.
    struct Seen {
        bool demo = false, mainMenu = false, hoverPicture = false, list = false, loaded = false;
        int layout = -1;
        double simTime = 0;
    } seen;
    int step = 0, phase = 0;
    const int code = shellwalk::run(app, 120000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        switch (step) {
        case 0:
            if (shell.getCurrentScreenId() != 30) return true;
            seen.demo = true;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);  // the main-menu command
            ++step;
            break;
        case 1: {
            if (shell.getCurrentScreenId() != 0) return true;
            auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
            seen.mainMenu = m != nullptr;
            if (!m) return true;
            seen.layout = m->layout();
            const ui::Point qme = middle(main, m->menuButton(0).window());
            // A mouse move without a button is enough for hovering. The picture does not change at
            // once, so the next step waits for it.
            ui::post(main, ui::WM_MOUSEMOVE, 0, at(qme.x, qme.y));
            ++step;
            break;
        }
        case 2: {
            auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
            if (!m) return true;
            if (!m->imageChanged()) return true;  // the hover notice comes after its delay
            // The shown pixel is compared with the button's own picture, so the test does not
            // depend on the colours in the sample files.
            seen.hoverPicture = m->imageWnd().picture() && m->buttonImage(0) &&
                                m->imageWnd().picture()->colourAt(5, 5) == m->buttonImage(0).colourAt(5, 5);
            const ui::Point single = middle(main, m->menuButton(2).window());
            click(main, single.x, single.y);
            ++step;
            break;
        }
        case 3: {
            if (shell.getCurrentScreenId() != 9) return true;
            auto* s = dynamic_cast<ScreenSingleMissions*>(shell.currentScreen());
            if (!s) return true;
            const int sel = s->list().getCurSel();
            // The selection is tested first because it is -1 when no row is selected, and the row
            // lookup behind it would then be out of range.
            seen.list = sel >= 0 && s->rows()[size_t(sel)].name == "Single1" && s->infoPane().picture() &&
                        !s->loadButton().isDisabled() && s->infoPane().text().find("Austin") != std::string::npos;
            // The walk goes on even if the list is wrong, and its contents are gone when the
            // checks run, so the details are printed here.
            if (!seen.list)
                std::fprintf(stderr, "list: %d rows, selected %d (%s), picture %d, load disabled %d, text \"%s\"\n",
                             s->list().getCount(), sel, sel >= 0 ? s->rows()[size_t(sel)].name.c_str() : "",
                             int(bool(s->infoPane().picture())), int(s->loadButton().isDisabled()),
                             s->infoPane().text().c_str());
            const ui::Point load = middle(main, s->loadButton().window());
            click(main, load.x, load.y);
            // Load has been clicked by hand here. Phase 1 is the value startMission itself reaches
            // after loading in the other walks, so it carries on from the planning map.
            phase = 1;
            ++step;
            break;
        }
        case 4:
            // The mission waits on its planning map until its Fly.
            if (shellwalk::startMission(main, shell, phase)) ++step;
            break;
        case 5:
            // The handler does not exist until a mission is there, hence the null test. Two
            // seconds of simulated time show that the mission really runs and was not just loaded.
            if (!theSimGameEventHandler || theSimGameEventHandler->getSimTime() < 2.0) return true;
            seen.loaded = true;
            seen.simTime = theSimGameEventHandler->getSimTime();
            // Message 1374 to the main window ends the program, and the walk with it.
            ui::post(main, 1374, 0, 0);
            ++step;
            break;
        default: break;
        }
        return more;
    });
    // The script holds a reference to the local list of boxes, so it is removed before that list
    // goes out of scope.
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.demo);
    EXPECT_TRUE(seen.mainMenu);
    EXPECT_EQ(seen.layout, 2);
    EXPECT_TRUE(seen.hoverPicture);
    EXPECT_TRUE(seen.list);
    EXPECT_TRUE(seen.loaded) << "step " << step;
    // The count shows how far the walk came; 6 means that the closing message was posted as well.
    EXPECT_EQ(step, 6);
    // The program has written the file since it was last read here, so the cache is emptied again
    // before the stored mode is fetched.
    plat::ini::clearCache();
    char mode[80];
    plat::ini::getString("MENU", "PlayerMode", "", mode, sizeof mode, (root + "/sim.ibx").c_str());
    // One visit to the menu moves the mode on by one, from random_2 to random_3. A second visit
    // would have left random_4.
    EXPECT_STREQ(mode, "random_3");
}

// Unlike the single missions, the demo mission has no planning map to pass: one click on the intro
// screen's button is followed directly by the flight.
TEST(MissionChoice, TheDemoScreenFliesTheDemoMission) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    prepareRun({});
    std::vector<int> asked;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return kAnswerNo;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int step = 0;
    const int code = shellwalk::run(app, 120000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        if (step == 0) {
            auto* demo = dynamic_cast<ScreenDemoIntro2*>(shell.currentScreen());
            if (!demo) return true;
            const ui::Point fly = middle(main, demo->flyButton().window());
            click(main, fly.x, fly.y);
            ++step;
        } else if (step == 1 && theSimGameEventHandler && theSimGameEventHandler->getSimTime() >= 2.0) {
            // The flight has lasted its two seconds, so the program is told to end. The step count
            // of 2 checked below can be reached only through here.
            ui::post(main, 1374, 0, 0);
            ++step;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    // No box may have come up at all, not even one that the script would have answered.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(step, 2) << "the demonstration mission did not fly 2 s";
}

TEST(MissionChoice, TheDemoLeavesThroughItsExitScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    prepareRun({});
    std::vector<int> asked;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        // The answer has to be Yes here: the box is the question that Escape brings up, and it
        // must be confirmed to reach the exit screen.
        return kAnswerYes;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int step = 0;
    bool secondPicture = false;
    const uint32_t start = plat::time::tickMs();
    const int code = shellwalk::run(app, 60000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        switch (step) {
        case 0:
            if (shell.getCurrentScreenId() != 30) return true;
            ui::post(main, 1330, 133, 0);  // Escape, as the input object sends it
            ++step;
            break;
        case 1: {
            if (shell.getCurrentScreenId() != 31) return true;
            auto* e = dynamic_cast<ScreenDemoExit*>(shell.currentScreen());
            if (!e) return true;
            const ui::Point p = middle(main, e->exitWnd().window());
            // The first click is meant to turn to the second picture. The next step looks at the
            // result before it clicks again.
            click(main, p.x, p.y);
            ++step;
            break;
        }
        case 2: {
            auto* e = dynamic_cast<ScreenDemoExit*>(shell.currentScreen());
            if (!e) return true;
            // This is read before the second click, which ends the program and takes the window
            // with it. No closing message is posted in this walk, because the exit screen itself
            // has to end it.
            secondPicture = !e->exitWnd().showingFirst();
            const ui::Point p = middle(main, e->exitWnd().window());
            click(main, p.x, p.y);
            ++step;
            break;
        }
        default: break;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    // The list must hold box 77 exactly once, so a repeated question would fail as well.
    EXPECT_EQ(asked, std::vector<int>{77});
    EXPECT_TRUE(secondPicture);
    EXPECT_EQ(step, 3);
    EXPECT_LT(plat::time::tickMs() - start, 60000u) << "ended by the exit screen, not the time-out";
}

// The training screen's second mission is a mission of its own: chosen in the list and loaded,
// its map briefs the target drone (not another mission's briefing), and Fly flies Training2
// with its drone.
TEST(MissionChoice, TheSecondTrainingMissionFliesItsOwnMission) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    prepareRun({});
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return kAnswerNo; });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        std::string briefing, flown;
        bool drone = false;
    } seen;
    int step = 0, phase = 0, waits = 0;
    const int code = shellwalk::run(app, 90000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        switch (step) {
        case 0:
            if (shell.getCurrentScreenId() != 30) return true;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 25);  // basic training
            ++step;
            break;
        case 1: {
            auto* t = dynamic_cast<ScreenTraining*>(shell.currentScreen());
            // Waiting for two rows matters because the click below goes to row 1, the second one
            // counted from zero.
            if (!t || t->list().getCount() < 2) return true;
            const ui::Point p = shellwalk::listRow(main, t->list().window(), 1);
            click(main, p.x, p.y);
            ++step;
            break;
        }
        case 2:
            // The step follows phase and not the return value: phase turns to 1 once the named
            // mission has been loaded, while the flight itself belongs to the next step.
            shellwalk::startMission(main, shell, phase, "Training2");
            if (phase == 1) ++step;
            break;
        case 3: {
            auto* t = dynamic_cast<ScreenTSD*>(shell.currentScreen());
            if (!t || shell.getCurrentScreenId() != 19) return true;
            // The briefing may arrive after the map is shown, so an empty text is waited for, up
            // to the fiftieth look. After that the walk goes on with it empty, and the check on
            // the text fails instead of the whole run timing out.
            if (t->briefing().view().text().empty() && ++waits < 50) return true;
            seen.briefing = t->briefing().view().text();
            // It may take several calls until the mission is started. The step stays here until
            // startMission reports it, and the briefing is simply read again each time.
            if (shellwalk::startMission(main, shell, phase)) ++step;
            break;
        }
        case 4:
            // A running clock is not enough; the shell must be gone too, so that the mission is
            // looked at in flight and not behind a screen.
            if (!theSimGameEventHandler || shell.exists() || theSimGameEventHandler->getSimTime() < 1.0) return true;
            // The name and the drone are looked up while the mission is flying, because both
            // belong to the running program, which has ended when the checks are made.
            if (theMissionLoader) seen.flown = theMissionLoader->missionName();
            seen.drone = EntityRegistry::findByName("Drone1") != nullptr;
            ui::post(main, 1374, 0, 0);
            ++step;
            break;
        default: break;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_NE(seen.briefing.find("Mission briefing: Target drone"), std::string::npos) << seen.briefing;
    EXPECT_EQ(seen.flown, "Training2");
    EXPECT_TRUE(seen.drone);
    EXPECT_EQ(step, 5);
}

// A mission whose terrain file is not there: the load asks for the disc that holds it (box 66:
// the sample database names no disc), asks again after OK while it is still missing, and Cancel
// abandons the load, the loading picture gone and the player still on the list with nothing
// flying.
TEST(MissionChoice, AMissingTerrainAsksForItsDiscUntilCancelled) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    // The terrain entry is pointed at a file that does not exist before the program starts, so the
    // load is certain to miss it.
    plat::ini::writeString("CTM0", "File0", "Resource\\Terrain\\Missing.ctm", (root + "/CTM_DB.ini").c_str());
    plat::ini::clearCache();
    std::vector<int> asked;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        // The box has already been added to the list when the answer is chosen: the first gets OK,
        // which leads to a second question, and from the second on the answer is Cancel.
        return asked.size() == 1 ? kAnswerOk : kAnswerCancel;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        int screen = -1;
        // Both flags start as true, the outcome that must not happen, so a load that hangs before
        // step 3 fails the checks below.
        bool loading = true, flying = true;
    } seen;
    int step = 0, phase = 0;
    const int code = shellwalk::run(app, 60000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        switch (step) {
        case 0:
            if (shellwalk::mainMenuFromStart(shell)) ++step;
            break;
        case 1:
            if (shellwalk::clickMenuButton(main, shell, 2)) ++step;
            break;
        case 2:
            shellwalk::startMission(main, shell, phase, "Single1");
            // Phase 1 means that Load has been pressed. The walk must stop there, because no
            // planning map will follow.
            if (phase == 1) ++step;
            break;
        case 3:
            // Both questions must have been answered and the loading picture must be gone before
            // the state is read; earlier the load could still be under way.
            if (asked.size() < 2 || shell.flyNowDialog().exists()) return true;
            seen.screen = shell.getCurrentScreenId();
            seen.loading = shell.flyNowDialog().exists();
            // The handler may still exist after an abandoned load, so being there does not count
            // as flying. Its run state decides.
            seen.flying = theSimGameEventHandler && theSimGameEventHandler->runState() != SimGameEventHandler::Stopped;
            ui::post(main, 1374, 0, 0);
            ++step;
            break;
        default: break;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    // Exactly two questions are expected: one repeated after OK, and none after Cancel.
    EXPECT_EQ(asked, (std::vector<int>{66, 66}));
    EXPECT_EQ(seen.screen, 9);
    EXPECT_FALSE(seen.loading);
    EXPECT_FALSE(seen.flying);
    EXPECT_EQ(step, 4);
}

// Two drivers work together here. A timer answers the boxes and walks the menus, because a box
// runs a loop of its own, and the callback of run just ends the program once the timer has set
// done.
TEST(MissionChoice, ADamagedMissionReturnsToTheShellWithItsMessage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    const std::string file = root + "/Resource/Missions/Single1.pms";
    // The cut is made in the run's own tree and before the program starts, since the command line
    // loads this mission right away.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    MessageBoxQueue::setModalScript({});  // answered on the screen
    struct Seen {
        std::vector<std::string> texts;
        std::vector<double> shown;
        bool backOnMenu = false, stayedOnList = false;
    } seen;
    int step = 0;
    bool done = false;
    // The first box comes while the window is being made: a thread timer reaches it there.
    auto answer = [&](ui::Handle main) {
        CVexaMenuMsgBoxDlg* box = shellwalk::openBox(10);
        // The box is left alone until the loading picture has gone, so its visible share is
        // measured on the final screen. False makes the timer try again at its next tick.
        if (!box || theMainWindow->shellWnd().flyNowDialog().exists()) return false;
        seen.texts.push_back(box->text());
        // The share has to be measured before the click below, which closes the box.
        seen.shown.push_back(shellwalk::shownShare(*box));
        click(main, box->buttonWindow(kAnswerOk));
        return true;
    };
    const uint32_t start = plat::time::tickMs();
    const uintptr_t timer = ui::setThreadTimer(100, [&](uintptr_t) {
        // The timer starts before the application exists, so its first ticks may find no main
        // window. After the last step the ticks have nothing more to do.
        if (!theMainWindow || !theMainWindow->handle() || step > 4) return;
        // A loading picture that never goes holds the box's loop: the quit ends every loop.
        if (plat::time::tickMs() - start > 60000) {
            // Step 99 makes later ticks return at once and cannot match the 5 expected at the end,
            // so a run stopped here is reported as failed.
            step = 99;
            ui::postQuit(1);
            return;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        ShellWnd& shell = theMainWindow->shellWnd();
        switch (step) {
        case 0:
        // Step 0 answers the box of the command-line flight and step 3 that of the list's Load.
        // Both must show the same message, so they share the code.
        case 3:
            if (answer(main)) ++step;
            break;
        case 1: {
            // The click on OK is handled a little later, so the box may still be open at this
            // tick.
            if (theMessageBoxQueue().isOpen()) return;
            auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
            // The menu alone is not enough: a simulation clock above zero would mean that the
            // damaged mission had begun to fly behind it.
            seen.backOnMenu = m && !(theSimGameEventHandler && theSimGameEventHandler->getSimTime() > 0);
            if (m) click(main, m->menuButton(2).window());
            ++step;
            break;
        }
        case 2:
            if (auto* list = dynamic_cast<ScreenSingleMissions*>(shell.currentScreen())) {
                click(main, list->loadButton().window());
                ++step;
            }
            break;
        case 4:
            if (theMessageBoxQueue().isOpen()) return;
            // The screen is read after the second box has closed, and it must still be the list,
            // number 9, from which Load was pressed.
            seen.stayedOnList = shell.getCurrentScreenId() == 9;
            done = true;
            ++step;
            break;
        default: break;
        }
    });
    // The application is created after the timer is set, since the first box can open before run
    // is reached.
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    const int code = shellwalk::run(app, 90000, [&](ui::Handle main, ShellWnd&, bool more) {
        if (done) ui::post(main, 1374, 0, 0);
        return more;
    });
    // The timer belongs to no window, hence the null handle, and its callback refers to locals of
    // this test. It is stopped before the program is taken down.
    ui::killTimer(nullptr, timer);
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    // The list must hold exactly two texts, one from each way of loading the file.
    EXPECT_EQ(seen.texts, (std::vector<std::string>(2, "The mission could not be loaded.")));
    // This is a fatal check because the next two lines read both entries.
    ASSERT_EQ(seen.shown.size(), 2u);
    // The share runs up to 1, so nearly the whole box must have been visible over the shell each
    // time.
    EXPECT_GT(seen.shown[0], 0.98);
    EXPECT_GT(seen.shown[1], 0.98);
    EXPECT_TRUE(seen.backOnMenu);
    EXPECT_TRUE(seen.stayedOnList);
    EXPECT_EQ(step, 5);
}

}  // namespace
