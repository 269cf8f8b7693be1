// The program started as "vexa /h /nFriday" hosts the session Friday on 127.0.0.1; a
// vexa_netnode on 127.0.0.3 finds it by its query target and joins as the second player.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CommTnet/NetSessionThread.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/log.h"
#include "platform/net.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

// Runs the whole program on this thread while a second thread runs the node as a child process and
// collects its output. The idle callback starts that thread once hosting is seen and asks the
// window to close when it is finished; the results are judged only after both have ended.
TEST(ProgramHost, HostsFridayAndANodeJoins) {
    prepareRun({"/h", "/nFriday"});
    plat::net::setLocalAddress(__builtin_bswap32(0x7F000001u));  // loopback only
    std::mutex linesMutex;
    std::vector<std::string> transportLines, warnings;
    std::atomic<bool> refused{false};
    plat::log::setCapture([&](plat::log::Level level, const std::string& text) {
        // Warnings and errors only: a lower level is numerically higher.
        if (level > plat::log::Level::Warning) return;
        std::lock_guard<std::mutex> g(linesMutex);
        warnings.push_back(text);
        if (text.find("transport") != std::string::npos) transportLines.push_back(text);
        // A hosting the program could not start is said once, in a box that waits for the player.
        if (text.rfind("multiplayer: ", 0) == 0) refused = true;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    std::string output;
    std::atomic<bool> done{false};
    std::thread joiner;
    bool hosting = false, closing = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        if (!hosting && theNetSessionThread) {
            // comm() is shared with the session thread, so its mode is read under that thread's
            // lock. hosting stays true once set, so only one joiner is started.
            std::lock_guard<std::recursive_mutex> g(theNetSessionThread->commLock());
            hosting = theNetSessionThread->comm().mode() == 1;
            if (hosting)
                joiner = std::thread([&] {
                    const std::string cmd = std::string(VEXA_NETNODE) +
                                            " --bind 127.0.0.3 --search --target 127.0.0.1 --join 127.0.0.1 --seconds 6";
                    if (FILE* p = ::popen(cmd.c_str(), "r")) {
                        char line[256];
                        while (std::fgets(line, sizeof line, p)) output += line;
                        ::pclose(p);
                    }
                    // Set even when popen fails, so the program is closed then and not after the
                    // 90 seconds.
                    done = true;
                });
        }
        // Closes when the node is done, when hosting was refused before it began, or after 90
        // seconds; closing keeps the request from being posted twice.
        if (!closing && (done || (refused && !hosting) || plat::time::tickMs() - start > 90000)) {
            closing = true;
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        return more;
    });
    // output is written by the joiner without a lock, so it may be read only after this join.
    if (joiner.joinable()) joiner.join();
    app.ExitInstance();
    // The capture holds references to locals of this test and must go before they do.
    plat::log::setCapture({});
    plat::net::setLocalAddress(0);
    EXPECT_EQ(code, 0);
    if (!hosting) {
        std::string said;
        for (const std::string& l : warnings) said += "\n" + l;
        FAIL() << "the program did not host" << said;
    }
    EXPECT_NE(output.find("found VXGAME.VXA2.Friday.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("joined as player 2 of 2\n"), std::string::npos) << output;
    // Transport warnings fail the test even when the join worked.
    for (const std::string& l : transportLines) ADD_FAILURE() << l;
}
