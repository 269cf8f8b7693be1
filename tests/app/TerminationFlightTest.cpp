// A termination signal in flight on a real window: the program ends its mission and closes
// without the "end the mission?" box, as a session's log-out or a terminal's interrupt expects.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

TEST(TerminationFlight, ASignalInFlightEndsTheMissionAndTheProgramUnasked) {
    prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool signalled = false, gaveUp = false;
    double signalledAt = 0.0;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (!signalled && t >= 3.0) {
            signalled = true;
            signalledAt = plat::time::tickMs();
            std::raise(SIGTERM);
        }
        // The signal did not end it: close the window the test's way, and fail below.
        if (!gaveUp && plat::time::tickMs() - start > 120000) {
            gaveUp = true;
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        return more;
    });
    const double closedAfter = plat::time::tickMs() - signalledAt;
    app.ExitInstance();
    plat::log::setCapture({});
    std::signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(signalled) << "the mission did not fly 3 s";
    EXPECT_FALSE(gaveUp) << "the signal did not end the program";
    EXPECT_LT(closedAfter, 30000.0);
    bool said = false;
    for (const std::string& l : lines) said = said || l.find("the system ends the program") != std::string::npos;
    EXPECT_TRUE(said);
}
