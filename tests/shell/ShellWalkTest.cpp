// The shell walked in the program on a real window: the demo screen it opens on, Escape asked
// and refused, the menu opened from its opener, training through the menu, the second training
// set through its banner button, and the program left through the menu's exit and the exit
// screen's two clicks; the navigation state file keeps the last training set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "shell/ScreenDemoExit.h"
#include "shell/ShellWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;

namespace {

using shellwalk::at;
using shellwalk::click;
using shellwalk::middle;

TEST(ShellWalk, MenuTrainingBannerAndExit) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    std::vector<int> asked;
    int answer = kAnswerNo;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return answer;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        bool openerWithoutBanner = false, stayedOn30 = false, popupShown = false, training = false,
             trainingBanner = false, secondSet = false;
    } seen;
    int step = 0;
    bool limited = false;
    const int code = shellwalk::run(app, 60000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        NavigationWnd& nav = shell.navigation();
        switch (step) {
        case 0:
            if (shell.getCurrentScreenId() != 30) return true;
            seen.openerWithoutBanner = ui::isVisible(nav.opener().window()) && !ui::isVisible(nav.banner().window());
            ui::post(main, 1330, 133, 0);  // Escape, as the input object sends it
            ++step;
            break;
        case 1:
            seen.stayedOn30 = shell.getCurrentScreenId() == 30 && asked == std::vector<int>{77};
            click(main, 48, 19);  // the opener
            ++step;
            break;
        case 2:
            seen.popupShown = nav.isShown();
            ui::post(main, ui::WM_MOUSEMOVE, 0, at(66, 100));  // rest on the missions entry
            ++step;
            break;
        case 3:
            click(main, 179, 136);  // its training entry
            ++step;
            break;
        case 4:
            if (shell.getCurrentScreenId() != 1) return true;
            seen.training = true;
            seen.trainingBanner = ui::isVisible(nav.banner().button(19).window()) &&
                                  ui::isVisible(nav.banner().button(21).window()) && nav.banner().button(19).isChecked();
            click(main, 328, 568);  // banner button 20: the second set
            ++step;
            break;
        case 5:
            if (shell.getCurrentScreenId() != 2) return true;
            seen.secondSet = true;
            answer = kAnswerYes;
            click(main, 48, 19);
            ++step;
            break;
        case 6:
            if (!nav.isShown()) return true;
            click(main, 66, 244);  // exit
            ++step;
            break;
        case 7:
        case 8: {  // the exit screen's two pictures, each ended by a click
            auto* e = dynamic_cast<ScreenDemoExit*>(shell.currentScreen());
            if (!e || (step == 8 && e->exitWnd().showingFirst())) return true;
            const ui::Point p = middle(main, e->exitWnd().window());
            click(main, p.x, p.y);
            ++step;
            break;
        }
        default: break;
        }
        return more;
    }, &limited);
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.openerWithoutBanner);
    EXPECT_TRUE(seen.stayedOn30);
    EXPECT_TRUE(seen.popupShown);
    EXPECT_TRUE(seen.training);
    EXPECT_TRUE(seen.trainingBanner);
    EXPECT_TRUE(seen.secondSet);
    EXPECT_EQ(step, 9);
    EXPECT_FALSE(limited) << "ended by the exit screen, not the time-out";
    std::ifstream in(root + "/default.mda", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 57u);
    int32_t training = 0;
    for (int i = 0; i < 4; ++i) training |= int32_t(uint8_t(bytes[size_t(5 + 4 * 9 + i)])) << (8 * i);
    EXPECT_EQ(training, 26);
    plat::sys::setProgramPathOverride("");
    std::filesystem::remove_all(root);
}

}  // namespace
