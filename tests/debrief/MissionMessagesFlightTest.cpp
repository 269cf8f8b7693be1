// Single1 flown in a real window: a pass or a failure commanded in flight reaches the shell
// as its question some seconds later, the answer ends the mission, and the unload writes the
// debriefing to the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/CVexaMsgBoxDlg.h"
#include "app/MessageBoxQueue.h"
#include "debrief/MissionDebrief.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

constexpr int kDebugCommand = 121;

double simTime() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

struct Flight {
    int box = 0;
    int bonus = -1, parts = 0;  // the mission bonus; kill and loss parts together
    double boxAt = 0.0, commandAt = 0.0;
    // The longest frame in simulation seconds: a loaded machine runs fewer, longer frames, and
    // the command and the box each arrive on a frame.
    double longestFrame = 0.0;
    std::vector<std::string> debrief;  // the debrief's lines, "Debrief: " cut off
};

// Flies until the box is answered and the mission unloaded; the debug command (121) with the
// given code goes in at 2 s. An answer that leaves the mission running is followed by the
// end-mission command (140).
Flight fly(int code, int answer, bool endAfterAnswer) {
    prepareRun({"/f", "Single1.pms"});
    Flight f;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) {
        if (text.rfind("Debrief: ", 0) == 0) f.debrief.push_back(text.substr(9));
    });
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        f.box = box.number();
        f.boxAt = simTime();
        return answer;
    });
    CSimApp app;
    EXPECT_TRUE(app.InitInstance());
    bool commanded = false, ended = false, closing = false;
    const uint32_t start = plat::time::tickMs();
    double lastSim = 0.0;
    ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (simTime() - lastSim > f.longestFrame && lastSim > 0.0) f.longestFrame = simTime() - lastSim;
        lastSim = simTime();
        if (!theMainWindow) return false;
        const auto main = static_cast<ui::Handle>(theMainWindow->handle());
        if (!commanded && simTime() >= 2.0) {
            commanded = true;
            f.commandAt = simTime();
            ui::post(main, CMainWindow::kCommandMessage, kDebugCommand, code);
        }
        // In flight the box is drawn in the frame and answered from the keyboard: the answer
        // goes in as the keys would give it.
        if (CVexaMsgBoxDlg* box = theMessageBoxQueue().current(); box && !f.box) {
            f.box = box->number();
            f.boxAt = simTime();
            theMessageBoxQueue().close(answer);
        }
        if (endAfterAnswer && f.box && !ended) {
            ended = true;
            ui::post(main, CMainWindow::kCommandMessage, 140, 0);
        }
        const bool scored = !f.debrief.empty() && f.debrief.back().rfind("score ", 0) == 0;
        if (!closing && (scored || plat::time::tickMs() - start > 180000)) {
            closing = true;
            if (const MissionDebrief* d = theMissionLoader ? theMissionLoader->debriefManager() : nullptr) {
                f.bonus = d->missionBonus();
                for (int i = 0; i < 3; ++i) f.parts += d->killScore(i) + d->lossScore(i);
            }
            ui::post(main, CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        return more;
    });
    app.ExitInstance();
    MessageBoxQueue::setModalScript(nullptr);
    plat::log::setCapture({});
    return f;
}

// The decision's line: "<seconds of the mission's day> <kind> <text>"; Single1 starts at 10:00.
bool decidedAt(const Flight& f, const std::string& text, double& at) {
    for (const std::string& l : f.debrief) {
        int seconds = 0, kind = 0;
        char rest[128] = {};
        if (std::sscanf(l.c_str(), "%d %d %127[^\n]", &seconds, &kind, rest) == 3 && text == rest) {
            at = seconds - 36000;
            return true;
        }
    }
    return false;
}

// The box comes the delay after the command, never sooner; later by at most the frames the
// command and the box take to arrive.
void expectDelay(const Flight& f, double delay) {
    const double slack = std::max(1.5, 3.0 * f.longestFrame);
    EXPECT_GE(f.boxAt - f.commandAt, delay);
    EXPECT_LT(f.boxAt - f.commandAt, delay + slack) << "longest frame " << f.longestFrame << " s";
}

}  // namespace

TEST(MissionMessagesFlight, APassIsAskedAfterTenSecondsAndScored) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    // No: the mission ends into the closing screen. Yes would fly it again, and the new flight's
    // debrief starts empty before the old one's figures are read.
    const Flight f = fly(30, kAnswerNo, false);
    SCOPED_TRACE(joined(f.debrief));
    EXPECT_EQ(f.box, 78);
    expectDelay(f, 10.0);
    ASSERT_GE(f.debrief.size(), 4u);
    EXPECT_EQ(f.debrief[0], "36000 2 Mission start.");
    // Decided when the command arrived (the line keeps whole seconds).
    double decided = -1.0;
    ASSERT_TRUE(decidedAt(f, "Mission passed.", decided));
    EXPECT_GE(decided, std::floor(f.commandAt));
    EXPECT_LE(decided, f.commandAt + std::max(1.0, 2.0 * f.longestFrame));
    // In order, among the lines of the losses of the flight.
    size_t passed = 0, ended = 0;
    for (size_t i = 0; i < f.debrief.size(); ++i) {
        if (f.debrief[i].find(" 2 Mission passed.") != std::string::npos) passed = i;
        if (f.debrief[i].find(" 2 Mission end.") != std::string::npos) ended = i;
    }
    EXPECT_GT(passed, 0u);
    EXPECT_GT(ended, passed);
    int score = -1;
    float factor = 0.0f;
    char result[128] = {};
    ASSERT_EQ(std::sscanf(f.debrief.back().c_str(), "score %d factor %f result %127[^\n]", &score, &factor, result), 3)
        << f.debrief.back();
    EXPECT_EQ(f.bonus, 200);
    EXPECT_EQ(score, int((200.0 + f.parts) * factor * 0.01));
    EXPECT_STREQ(result, "Mission accomplished.");
}

TEST(MissionMessagesFlight, AFailureIsAskedAfterFifteenSeconds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const Flight f = fly(31, kAnswerDebrief, true);
    SCOPED_TRACE(joined(f.debrief));
    EXPECT_EQ(f.box, 14);
    expectDelay(f, 15.0);
    double decided = -1.0;
    ASSERT_TRUE(decidedAt(f, "Mission failed.", decided));
    EXPECT_GE(decided, std::floor(f.commandAt));
    EXPECT_LE(decided, f.commandAt + std::max(1.0, 2.0 * f.longestFrame));
}
