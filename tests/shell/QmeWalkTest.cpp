// The quick mission editor in the program on a real window: from the main menu's quick-mission
// button to screen 15 with the default quick mission; Corvette's aircraft picked, "MyQuick"
// saved into Resource\Missions\Qme; Load lists it in the file dialog and loads it; Play flies
// it for 5 s as the selected mission "MyQuick", and leaving the flight comes back to the editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "mission/MissionLoader.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenQme.h"
#include "shell/ShellWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"
#include "ui/SkinNotify.h"
#include "ui/dlgLoad.h"

namespace ui = plat::ui;

namespace {

using shellwalk::click;
using shellwalk::middle;

// The callback is a state machine: each case waits until its screen or file is there, acts once
// and advances `step`. Findings go into `seen` and are checked only after the program has shut
// down, so a walk that stalls leaves the later flags false and fails them by name.
TEST(QmeWalk, SaveLoadAndFlyAQuickMission) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    std::vector<int> asked;
    // No box is expected in this walk. One that comes anyway is answered No, and its number is
    // kept for the check at the end.
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return kAnswerNo;
    });
    std::vector<std::string> logLines;
    plat::log::setCapture([&](plat::log::Level, const std::string& line) { logLines.push_back(line); });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        bool form = false, saved = false, listed = false, loaded = false, flown = false, back = false, owned = false;
        std::string formState, selected;
    } seen;
    // The file dialog runs its own loop: a thread timer picks "MyQuick" and loads it there.
    uintptr_t dialogTimer = 0;
    int step = 0;
    const int code = shellwalk::run(app, 150000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        // Null on other screens, so the cases that need the editor test it first.
        auto* qme = dynamic_cast<ScreenQme*>(shell.currentScreen());
        switch (step) {
        case 0:
            if (shell.getCurrentScreenId() != 30) return true;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
            ++step;
            break;
        case 1: {
            auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
            if (!m) return true;
            const ui::Point b = middle(main, m->menuButton(0).window());
            click(main, b.x, b.y);
            ++step;
            break;
        }
        case 2: {
            if (!qme || shell.getCurrentScreenId() != 15) return true;
            const auto text = [&](int id) {
                const SkinItem* item = qme->combo(id).list().getItem(qme->combo(id).getCurSel());
                return item ? item->text : std::string("-");
            };
            seen.formState = text(ScreenQme::kAustinAircraft) + "/" + text(ScreenQme::kCorvetteAircraft) + "/" +
                             text(ScreenQme::kBuickAircraft) + "/" + text(ScreenQme::kDodgeAircraft);
            // Read before the pick below, which changes Corvette's selection.
            seen.form = qme->combo(ScreenQme::kCorvetteAircraft).getCurSel() == 1 &&
                        qme->combo(ScreenQme::kBuickAircraft).getCurSel() == 0 &&
                        qme->combo(ScreenQme::kDodgeAircraft).getCurSel() == 0 &&
                        !qme->isComboEnabled(ScreenQme::kBuickPlanes) && qme->combo(ScreenQme::kTargets).getCurSel() == 5;
            // Corvette's aircraft picked in its list, the name typed.
            const int last = qme->combo(ScreenQme::kCorvetteAircraft).getCount() - 1;
            qme->combo(ScreenQme::kCorvetteAircraft).setCurSel(last);
            // Selecting from code is followed by the commit notice, so the screen gets to handle
            // the choice. The entry's index goes above the low 16 bits: index 3 gives 3 * 65536 +
            // 1 = 196609.
            ui::send(shell.window(), skin::kComboCommitNotify, (uintptr_t(last) << 16) + 1,
                     intptr_t(qme->combo(ScreenQme::kCorvetteAircraft).window()));
            qme->setMissionName("MyQuick");
            const ui::Point save = middle(main, qme->button(ScreenQme::kSave).window());
            click(main, save.x, save.y);
            ++step;
            break;
        }
        case 3: {
            if (!qme) return true;
            seen.saved = plat::fs::isRegularFile(root + "/Resource/Missions/Qme/MyQuick.pms");
            // The file may appear some calls after the click, so this step repeats until it
            // exists.
            if (!seen.saved) return true;
            // Armed before Load is clicked, since the dialog's loop holds up this callback once it
            // opens. Ticks before the dialog exists do nothing. `main` is captured by value
            // because it is a parameter of this call, while `seen` outlives the whole run.
            dialogTimer = ui::setThreadTimer(200, [&seen, main](uintptr_t id) {
                dlgLoad* d = dlgLoad::current();
                if (!d) return;
                seen.owned = ui::getOwner(d->window()) == main;
                // Stopped before the dialog is used, so that no later tick acts on it again.
                ui::killTimer(nullptr, id);
                for (int i = 0; i < d->entryCount(); ++i)
                    if (d->entryText(i) == "MyQuick") {
                        seen.listed = true;
                        d->fileList().setCurSel(i);
                        d->onList(skin::kSelectionChanged);
                    }
                // Cancel is the way out when the name is missing; otherwise the walk would stay in
                // the dialog's loop.
                d->onButton(seen.listed ? dlgLoad::kLoad : dlgLoad::kCancel, skin::kClicked);
            });
            // Emptied so that "MyQuick" in the name box at the next step shows the load put it
            // there.
            qme->setMissionName("");
            const ui::Point load = middle(main, qme->button(ScreenQme::kLoad).window());
            click(main, load.x, load.y);
            ++step;
            break;
        }
        case 4: {
            if (!qme || !qme->missionLoaded()) return true;
            seen.loaded = qme->missionNameEdit().text() == "MyQuick";
            const ui::Point play = middle(main, qme->button(ScreenQme::kPlay).window());
            click(main, play.x, play.y);
            ++step;
            break;
        }
        case 5:
            // The handler is tested for null first, as there may be no flight yet at this point.
            if (!theSimGameEventHandler || theSimGameEventHandler->getSimTime() < 5.0) return true;
            seen.flown = true;
            // Read while the flight is still on. Without a loader the text stays empty and the
            // comparison at the end fails.
            if (theMissionLoader) theMissionLoader->scenarioManager().getSelectedMissionName(seen.selected);
            // Leaving the flight (its box answered Yes) comes back to the editor.
            theMainWindow->onLeaveReply(kAnswerYes);
            ++step;
            break;
        case 6:
            if (shell.getCurrentScreenId() != 15 || !qme) return true;
            seen.back = true;
            ui::post(main, 1374, 0, 0);
            ++step;
            break;
        default: break;
        }
        return more;
    });
    (void)dialogTimer;
    // Both hooks hold references to locals of this test, so they are taken out before those go
    // away.
    plat::log::setCapture({});
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.form) << seen.formState;
    EXPECT_TRUE(seen.saved);
    EXPECT_TRUE(seen.listed);
    EXPECT_TRUE(seen.owned);
    EXPECT_TRUE(seen.loaded);
    EXPECT_TRUE(seen.flown) << "step " << step;
    EXPECT_EQ(seen.selected, "MyQuick");
    EXPECT_TRUE(seen.back);
    // Steps 0 to 6 each add one, so 7 means that the last one ran.
    EXPECT_EQ(step, 7);
    // The message is evaluated only on failure, when `asked` has an entry for front() to return.
    EXPECT_TRUE(asked.empty()) << asked.front();
    if (step < 7)
        for (const std::string& l : logLines) std::fprintf(stderr, "%s\n", l.c_str());
}

}  // namespace
