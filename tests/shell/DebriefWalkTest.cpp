// The debriefing and the pilot records in the program on a real window: Single1 loaded, flown
// from its planning map for 2 s
// and ended, the "mission ended" notice (21) lands on the debriefing (22) with its five
// categories; the mission log shows; Continue
// goes back to the saved list screen. On the pilot records a new pilot "Ann" / "Viper" is
// created (its file written, Ann current) and removed again (the file gone); the program ends 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "shell/DossierWnd.h"
#include "shell/NewPilotDlg.h"
#include "shell/RecordServices.h"
#include "shell/ScreenDebrief.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ShellWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;

namespace {

using shellwalk::click;

TEST(DebriefWalk, AFlownMissionEndsOnItsDebriefAndAPilotComesAndGoes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    std::vector<int> asked;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return kAnswerYes;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        int categories = 0, afterContinue = -1;
        bool log = false, created = false, current = false, removed = false;
    } seen;
    int step = 0, phase = 0;
    const int code = shellwalk::run(app, 150000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        switch (step) {
        case 0:
            if (shellwalk::mainMenuFromStart(shell)) ++step;
            break;
        case 1:
            if (shellwalk::clickMenuButton(main, shell, 2)) ++step;
            break;
        case 2:
            if (shellwalk::startMission(main, shell, phase)) ++step;
            break;
        case 3:
            if (!theSimGameEventHandler || theSimGameEventHandler->getSimTime() < 2.0) return true;
            // The flight ends; the simulation's "mission ended" notice brings the debriefing.
            theMainWindow->endMission();
            SimGlobals::instance().shellNotifier().notify(21, nullptr);
            ++step;
            break;
        case 4: {
            auto* d = dynamic_cast<ScreenDebrief*>(shell.currentScreen());
            if (!d || !shell.exists()) return true;
            seen.categories = d->categoryCount();
            d->categoryList().setCurSel(1);
            seen.log = d->selectedCategory() == 1 && d->panel(1).visible();
            click(main, d->button(ScreenDebrief::kContinue).window());
            ++step;
            break;
        }
        case 5:
            if (dynamic_cast<ScreenDebrief*>(shell.currentScreen())) return true;
            seen.afterContinue = shell.getCurrentScreenId();
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
            ++step;
            break;
        case 6:
            if (shellwalk::clickMenuButton(main, shell, 5)) ++step;
            break;
        case 7: {
            auto* r = dynamic_cast<ScreenPilotRecords*>(shell.currentScreen());
            if (!r || !shellwalk::createPilot(shell, "Ann", "Viper", &seen.current)) return true;
            seen.created = plat::fs::isRegularFile(root + "/Pilots/Ann.ini");
            static_cast<DossierWnd&>(r->panel(0)).removePilot();
            seen.removed = !plat::fs::exists(root + "/Pilots/Ann.ini");
            ui::post(main, 1374, 0, 0);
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
    EXPECT_EQ(seen.categories, 5);
    EXPECT_TRUE(seen.log);
    EXPECT_EQ(seen.afterContinue, 9) << "Continue goes back to the saved list screen";
    EXPECT_TRUE(seen.created);
    EXPECT_TRUE(seen.current);
    EXPECT_TRUE(seen.removed);
    EXPECT_EQ(step, 8);
    for (int n : asked) EXPECT_TRUE(n == 30) << "box " << n;
}

}  // namespace
