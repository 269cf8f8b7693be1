// The first flight end to end, on a real window: a copy of the run tree, "/f Single1.pms", the
// main loop until two seconds of simulation time, a screenshot, the chase view, another
// screenshot, and the program's end by message 1374.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/ChatEditLine.h"
#include "app/MessageBoxQueue.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "MMotion/MMotion.h"
#include <algorithm>
#include <cmath>
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/gpu.h"
#include "platform/video/png.h"
#include "platform/video/ui.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"
#include "tests/support/RunTreeCopy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mean colour (blue, green, red summed) of the rows [top, bottom) of a bottom-up 24-bit
// picture of 800 x 600 at offset 54.
double meanOfRows(const std::string& bmp, int top, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y) {
        const size_t row = 54 + size_t(599 - y) * 2400;
        for (size_t i = 0; i < 2400; ++i) sum += uint8_t(bmp[row + i]);
    }
    return sum / (double(bottom - top) * 800.0);
}

// The upper part of a picture of 800 x 600: rows [0, 300) as the sky should show them.
struct SkyRows {
    double mean = 0;       // of (r + g + b) / 3
    int blackRows = 0;     // rows of nothing but black
    double blueShare = 0;  // pixels with b >= r + 20
    double cloudShare = 0; // near-white pixels
};
SkyRows skyRows(const std::string& bmp) {
    SkyRows s;
    size_t blue = 0, cloud = 0;
    double sum = 0;
    for (int y = 0; y < 300; ++y) {
        bool black = true;
        for (int x = 0; x < 800; ++x) {
            const size_t at = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
            const int b = uint8_t(bmp[at]), g = uint8_t(bmp[at + 1]), r = uint8_t(bmp[at + 2]);
            sum += (r + g + b) / 3.0;
            black = black && r + g + b == 0;
            blue += b >= r + 20;
            const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
            cloud += lo >= 180 && hi - lo <= 40;
        }
        s.blackRows += black;
    }
    s.mean = sum / (300.0 * 800.0);
    s.blueShare = double(blue) / (300.0 * 800.0);
    s.cloudShare = double(cloud) / (300.0 * 800.0);
    return s;
}

// The distinct colours of a 24-bit picture at offset 54.
size_t colourCount(const std::string& bmp) {
    std::set<uint32_t> colours;
    for (size_t i = 54; i + 2 < bmp.size(); i += 3)
        colours.insert(uint32_t(uint8_t(bmp[i])) | uint32_t(uint8_t(bmp[i + 1])) << 8 | uint32_t(uint8_t(bmp[i + 2])) << 16);
    return colours.size();
}

void removeRun(const std::string& root) {
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

TEST(FirstFlight, FliesSingle1TakesScreenshotsAndEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    // An earlier picture stays; the run takes the next free numbers.
    std::ofstream(root + "/VEXAScreen000.bmp") << "old";

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    int stage = 0, passes = 0;
    double chaseFrom = 0;
    bool sawPlayerInChase = false;
    int chaseType = 0;
    float chaseDistance = 0, chaseRise = 0;
    std::string shots[2];
    std::string lowDiskShot = "?", lastBefore = "?";
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - start > 60000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // The first picture once the fade-in from black is over, and after frames as well as sim
        // time: on a loaded machine 2 s of sim time may pass in a few frames.
        if (stage == 0 && theSimGameEventHandler && theSimGameEventHandler->getSimTime() >= 2.0 &&
            !bridge.fadingIn() && bridge.framesRendered() >= 30) {
            // Below 100 MB of free disk space no picture is taken and the number stays free.
            const int32_t low = 100 * 1024 - 1;
            // The bridge outlives a flight: a flight before this one in the program may have
            // left its own last picture's name.
            lastBefore = bridge.lastScreenshot();
            plat::sys::setFreeDiskKBOverride(&low);
            ui::send(main, 1330, 151, 0);
            plat::sys::setFreeDiskKBOverride(nullptr);
            lowDiskShot = bridge.lastScreenshot();
            ui::send(main, 1330, 151, 0);
            shots[0] = bridge.lastScreenshot();
            ui::send(main, 1330, 33, 6);
            chaseFrom = theSimGameEventHandler->getSimTime();
            stage = 1;
        } else if (stage == 1 && ++passes >= 30 && theSimGameEventHandler->getSimTime() >= chaseFrom + 2.0) {
            // After frames and sim time both: the chase camera eases out to its place, and on an
            // idle machine thirty frames are a fraction of a second.
            // The chase view: 300 m from the player's aircraft, 15 degrees above it.
            chaseType = theCameraManager->getCameraType(0);
            if (playerEntity && playerEntity->motion()) {
                const Pose p = playerEntity->motion()->getLocation(SimTime(theSimGameEventHandler->getSimTime()));
                const float* eye = bridge.viewport(0).eye;
                const float dx = eye[0] - p.position.x, dy = eye[1] - p.position.y, dz = eye[2] - p.position.z;
                chaseDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
                chaseRise = dz;
            }
            // The player's aircraft is a root entry of the main view's list A.
            if (playerEntity && theModelRegistry) {
                const ViewSet* view = theModelRegistry->viewSet(0);
                for (int i = 0; i < view->modelCount; ++i)
                    if (view->models[i].childrenFlag == 1 && view->models[i].object &&
                        view->models[i].objectId == int(playerEntity->descriptor()->id.cachedPacked))
                        sawPlayerInChase = true;
            }
            ui::send(main, 1330, 151, 0);
            shots[1] = bridge.lastScreenshot();
            ui::post(main, 1374, 0, 0);
            stage = 2;
        }
        return more;
    });
    app.ExitInstance();
    if (stage < 2) std::fprintf(stderr, "%s\n", dumpFile(root + "/error.c").c_str());
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 2) << "the simulation did not reach 2 s within 60 s";
    EXPECT_EQ(theCameraManager, nullptr);
    EXPECT_TRUE(sawPlayerInChase);
    EXPECT_EQ(chaseType, 15);
    // Frames pass between the placement and the check, so within a few metres.
    EXPECT_NEAR(chaseDistance, 300.0f, 15.0f);
    EXPECT_NEAR(chaseRise, 300.0f * std::sin(15.0f * 3.14159265f / 180.0f), 15.0f);
    EXPECT_EQ(dumpFile(root + "/VEXAScreen000.bmp"), "old");
    EXPECT_EQ(lowDiskShot, lastBefore);
    EXPECT_EQ(shots[0], "VEXAScreen001.bmp");
    EXPECT_EQ(shots[1], "VEXAScreen002.bmp");
    for (const std::string& s : shots) {
        SCOPED_TRACE(s);
        const std::string bmp = dumpFile(root + "/" + s);
        ASSERT_EQ(bmp.size(), 1440054u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(uint8_t(bmp[10]), 54);
        EXPECT_EQ(uint8_t(bmp[28]), 24);
        EXPECT_GE(colourCount(bmp), 64u);
        // The ground fills the lower part of the picture, the sky the upper.
        EXPECT_GT(std::fabs(meanOfRows(bmp, 0, 150) - meanOfRows(bmp, 450, 600)), 3.0);
    }
    {
        // Wings level in the first view: a blue sky, graded from the haze at the horizon. The
        // grade runs over some 1100 rows, so the window shows its first third.
        const std::string bmp = dumpFile(root + "/" + shots[0]);
        const SkyRows sky = skyRows(bmp);
        EXPECT_GE(sky.mean, 90.0);
        EXPECT_EQ(sky.blackRows, 0);
        EXPECT_GE(sky.blueShare, 0.5);
        // The mission's partly cloudy sky: the ceiling and its puffs.
        EXPECT_GE(sky.cloudShare, 0.01);
        // The cockpit's panel leaves the view its upper 375 rows, which span a narrower band of
        // the grade: the haze above the horizon is still the brighter.
        EXPECT_GE(meanOfRows(bmp, 225, 275) - meanOfRows(bmp, 0, 50), 1.5);
        EXPECT_EQ(dumpFile(root + "/error.c").find("Atmosphere"), std::string::npos) << dumpFile(root + "/error.c");
    }
    if (const char* keep = std::getenv("VEXA_KEEP_SHOTS")) {
        fs::copy_file(root + "/" + shots[1], keep, fs::copy_options::overwrite_existing);
        fs::copy_file(root + "/" + shots[0], std::string(keep) + ".first.bmp", fs::copy_options::overwrite_existing);
    }
    removeRun(root);
}

// The pixels of the jet in a chase-view picture: grey-blue against the sand and olive of the
// ground (whose red exceeds its blue), below the haze of the horizon. Their count and centre.
struct JetPixels {
    int count = 0;
    double x = 0, y = 0;
};
JetPixels jetPixels(const std::string& bmp) {
    JetPixels j;
    for (int y = 200; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const size_t at = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
            const int b = uint8_t(bmp[at]), g = uint8_t(bmp[at + 1]), r = uint8_t(bmp[at + 2]);
            if (b > r + 8 && b + g + r > 90) {
                ++j.count;
                j.x += x;
                j.y += y;
            }
        }
    if (j.count) j.x /= j.count, j.y /= j.count;
    return j;
}

// What a player meets first: the mission flies on with the player's jet trimmed (nobody holds
// the stick yet), the picture keeps changing, and the chase view keeps the jet in the middle.
// Pictures at 5, 20 and 40 s of flight; about a minute in all.
TEST(FirstFlight, TheJetFliesOnStraightInTheChaseView) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    const double shotTimes[3] = {5.0, 20.0, 40.0};
    std::string shots[3];
    Pose start, end;
    int next = 0;
    bool chase = false;
    const uint32_t began = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - began > 120000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (!chase && playerEntity && t > 0.5) {
            start = playerEntity->motion()->getLocation(SimTime(t));
            ui::send(main, 1330, 33, 6);
            chase = true;
        } else if (chase && next < 3 && t >= shotTimes[next]) {
            ui::send(main, 1330, 151, 0);
            shots[next++] = bridge.lastScreenshot();
            if (next == 3) {
                end = playerEntity->motion()->getLocation(SimTime(t));
                ui::post(main, 1374, 0, 0);
            }
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(next, 3) << "the flight did not reach 40 s within two minutes";
    // Trimmed at its mission height and speed: level, on its heading, some 7 km further on.
    EXPECT_NEAR(end.position.z, start.position.z, 60.0f);
    EXPECT_NEAR(std::remainder(end.angles.yaw.value() - start.angles.yaw.value(), 6.2831853f), 0.0f, 0.02f);
    EXPECT_GT(std::hypot(end.position.x - start.position.x, end.position.y - start.position.y), 6000.0f);
    std::string pictures[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(shots[i]);
        pictures[i] = dumpFile(root + "/" + shots[i]);
        ASSERT_EQ(pictures[i].size(), 1440054u);
        const JetPixels jet = jetPixels(pictures[i]);
        // The ground below the horizon has no such pixel, so a few of them in the middle are the
        // jet: 30 to 53 on a quiet machine, as few as 8 at 5 s on a loaded one.
        EXPECT_GE(jet.count, 6);
        EXPECT_NEAR(jet.x, 400.0, 40.0);
        EXPECT_NEAR(jet.y, 300.0, 40.0);
    }
    // The ground moves under the jet: no two pictures are the same.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);
    if (const char* keep = std::getenv("VEXA_KEEP_SHOTS"))
        for (int i = 0; i < 3; ++i)
            fs::copy_file(root + "/" + shots[i], std::string(keep) + std::to_string(i) + ".bmp",
                          fs::copy_options::overwrite_existing);
    removeRun(root);
}

// Bad input a new player may meet: each is said in one line on the console (and the log); a
// mission whose tables fail their check is not flown and the shell shows box 10; where the
// mission can go on it flies, and the in-flight text band carries the line.
TEST(BadInput, EachIsSaidAndOnlyASoundMissionFlies) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(const std::string& root)> damage;
        const char* said;
        bool flies;
        int box = 10;  // the one box a case that does not fly asks
    } cases[] = {
        {"unknown switch", {"/zz", "/f", "Single1.pms"}, [](const std::string&) {}, "\"/zz\" is not a switch", true},
        {"mission file cut in half", {"/f", "Single1.pms"},
         [](const std::string& root) {
             const std::string pms = root + "/Resource/Missions/Single1.pms";
             fs::resize_file(pms, fs::file_size(pms) / 2);
         },
         "the mission \"Single1\" cannot be flown: ", false},
        {"no Simulation.ini", {"/f", "Single1.pms"},
         [](const std::string& root) { fs::remove(root + "/Resource/Missions/Simulation.ini"); },
         "Simulation.ini did not load", false},
        // The load asks for the terrain's disc (box 66: the database names no disc); Cancel
        // abandons it.
        {"no terrain file", {"/f", "Single1.pms"},
         [](const std::string& root) { fs::remove(root + "/Resource/Terrain/LasVegas.ctm"); },
         "the terrain \"LasVegas\" is not where CTM_DB.ini says", false, 66},
        {"no such mission file", {"/f", "Nowhere.pms"}, [](const std::string&) {}, "\"Nowhere.pms\" was not found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = prepareRun(c.args);
        c.damage(root);
        std::vector<int> boxes;
        MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
            boxes.push_back(box.number());
            return box.number() == 66 ? kAnswerCancel : kAnswerYes;
        });
        testing::internal::CaptureStderr();
        CSimApp app;
        ASSERT_TRUE(app.InitInstance());
        bool flew = false;
        std::string band;
        int passes = 0;
        const uint32_t began = plat::time::tickMs();
        ui::run([&](int count) {
            const bool more = app.OnIdle(count);
            if (!theMainWindow) return false;
            ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
            const bool loaded = theMissionLoader && theMissionLoader->isMissionReady();
            if (loaded && theSimGameEventHandler->getSimTime() > 1.0 && !flew) {
                flew = true;
                for (const std::string& l : SimWindow::bandShown()) band += l + "|";
                ui::post(main, 1374, 0, 0);
            } else if ((!boxes.empty() && ++passes > 20) || plat::time::tickMs() - began > 60000) {
                ui::post(main, 1374, 0, 0);
            }
            return more;
        });
        app.ExitInstance();
        MessageBoxQueue::setModalScript({});
        const std::string said = testing::internal::GetCapturedStderr();
        // One line that says it, on the console.
        const size_t at = said.find(c.said);
        ASSERT_NE(at, std::string::npos) << said;
        const size_t line = said.rfind('\n', at);
        EXPECT_EQ(said.compare(line == std::string::npos ? 0 : line + 1, 6, "vexa: "), 0) << said;
        EXPECT_EQ(flew, c.flies);
        if (c.flies) {
            EXPECT_NE(band.find(c.said), std::string::npos) << band;
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<int>{c.box});
        }
        removeRun(root);
    }
}

// The plain start shows the shell over the main window's background; escape asks whether to
// leave, in a box the window shows (Yes goes on to the exit screen, which the mission choice
// walk clicks through).
TEST(ShellBoxes, TheLeaveQuestionShowsOverTheShell) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    std::vector<uint32_t> shown;
    int asked = 0;
    bool boxShown = false;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked = box.number();
        void* native = ui::nativeWindow(static_cast<ui::Handle>(theMainWindow->handle()));
        // The box's face (box colour 28324A inside its frame, at its lower left corner) on the
        // background (top 10203C).
        for (int i = 0; i < 50 && !boxShown; ++i) {
            ui::presentGdi(true);
            plat::time::sleepMs(20);
            if (plat::gl::readWindow(native, 800, 600, shown))
                boxShown = shown[size_t(370) * 800 + 245] == 0x28324Au && shown[size_t(5) * 800 + 400] != 0 &&
                           shown[size_t(5) * 800 + 400] != 0x28324Au;
        }
        return kAnswerYes;
    });
    int passes = 0;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // Escape as the input object sends it: its action 0, command 133. Sent again until the
        // question comes, since a loaded machine may still be bringing the shell up at the first.
        if (++passes % 20 == 0 && asked == 0) ui::post(main, 1330, 133, 0);
        if (asked != 0 || plat::time::tickMs() - start > 30000) {
            ui::post(main, 1374, 0, 0);
            return false;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(asked, 77);
    EXPECT_TRUE(boxShown);
    if (const char* keep = std::getenv("VEXA_KEEP_SHELL_SHOT"); keep && !shown.empty())
        plat::png::write(keep, 800, 600, shown);
    removeRun(root);
}

namespace {

// vexa_blockserver on a port of the system's choice, its output read through a pipe.
class BlockServerProcess {
public:
    explicit BlockServerProcess(const std::string& db) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = VEXA_BLOCKSERVER;
        std::vector<std::string> args = {program, "--db", db, "--port", "0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        fd_ = out[0];
    }
    ~BlockServerProcess() {
        stop();
        if (fd_ >= 0) ::close(fd_);
    }
    // Output until `text` shows (or 10 s pass).
    bool waitFor(const std::string& text) {
        for (int i = 0; i < 100 && output_.find(text) == std::string::npos; ++i) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) == 1) {
                char buf[512];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n <= 0) return false;
                output_.append(buf, size_t(n));
            }
        }
        return output_.find(text) != std::string::npos;
    }
    int port() const {
        const size_t at = output_.find("listening on port ");
        return at == std::string::npos ? 0 : std::atoi(output_.c_str() + at + 18);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

// The colours of the ground seen between the horizon and the top of the cockpit panel.
size_t groundColours(const std::string& bmp) {
    std::set<uint32_t> seen;
    for (int y = 280; y < 372; ++y)
        for (int x = 0; x < 800; ++x) {
            const size_t at = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
            seen.insert(uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
                        uint32_t(uint8_t(bmp[at + 2])) << 16);
        }
    return seen.size();
}

}  // namespace

TEST(FirstFlight, FliesSingle1FromBlockServer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    BlockServerProcess server(root + "/CTM_DB.ini");
    ASSERT_TRUE(server.waitFor("listening on port")) << server.output();
    ASSERT_GT(server.port(), 0);
    std::ofstream(root + "/stream.ini", std::ios::binary) << "[Network]\r\nPort=" << server.port() << "\r\n";
    std::ofstream(root + "/tgen.ini", std::ios::binary | std::ios::app) << "\r\n[Terrain]\r\nIPaddress=127.0.0.1\r\n";
    plat::ini::clearCache();

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    std::string shot;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - start > 60000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (shot.empty() && theSimGameEventHandler && theSimGameEventHandler->getSimTime() >= 2.0 &&
            !bridge.fadingIn() && bridge.framesRendered() >= 30) {
            ui::send(main, 1330, 151, 0);
            shot = bridge.lastScreenshot();
            ui::post(main, 1374, 0, 0);
        }
        return more;
    });
    app.ExitInstance();
    server.stop();
    const std::string log = dumpFile(root + "/error.c");
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(shot.empty()) << "no picture within 60 s\n" << log;
    EXPECT_GE(groundColours(dumpFile(root + "/" + shot)), 64u);
    EXPECT_EQ(log.find("stream"), std::string::npos) << log;
    ASSERT_TRUE(server.waitFor(" blocks")) << server.output();
    const size_t at = server.output().find("served ");
    ASSERT_NE(at, std::string::npos) << server.output();
    EXPECT_GT(std::atoi(server.output().c_str() + at + 7), 0) << server.output();
    if (const char* keep = std::getenv("VEXA_KEEP_SHOTS"))
        fs::copy_file(root + "/" + shot, std::string(keep) + ".remote.bmp", fs::copy_options::overwrite_existing);
    removeRun(root);
}

namespace {

// A flight of Single1 that comes to its end the way a lost mission does (the shell notification
// "mission over", code 0), the end-of-mission question answered with `answer`, and then the
// program watched for up to 60 s: what was asked, and where it led.
struct AfterTheQuestion {
    int asked = 0;
    int flightsStarted = 0;
    std::string firstMission, secondMission;
    double secondTime = 0;
    std::string secondShot;   // a screenshot of the second flight, when one flew
    int screen = 32;          // the shell's screen some seconds after a No
    std::vector<uint32_t> shellPicture;
    std::string root;
};

std::string selectedMission() {
    return theMissionLoader ? theMissionLoader->scenarioManager().selectedMissionName() : std::string();
}

AfterTheQuestion flyAndAnswerTheEndQuestion(int answer) {
    AfterTheQuestion r;
    r.root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    if (!app.InitInstance()) return r;
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    CMainWindow::setFlightStartHook([&] { ++r.flightsStarted; });
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        r.asked = box.number();
        return answer;
    });
    int stage = 0;
    uint32_t answeredAt = 0;
    const uint32_t start = plat::time::tickMs();
    ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        const uint32_t now = plat::time::tickMs();
        if (now - start > 120000 || (stage == 1 && now - answeredAt > 60000)) stage = 3;
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (stage == 0 && r.flightsStarted == 1 && t >= 1.0 && bridge.framesRendered() >= 10) {
            r.firstMission = selectedMission();
            SimGlobals::instance().shellNotifier().notify(0, nullptr);
            answeredAt = now;
            stage = 1;
        } else if (stage == 1 && answer == kAnswerYes && r.flightsStarted >= 2 && t >= 1.0 &&
                   !bridge.fadingIn() && bridge.framesRendered() >= 10) {
            r.secondMission = selectedMission();
            r.secondTime = t;
            ui::send(main, 1330, 151, 0);
            r.secondShot = dumpFile(r.root + "/" + bridge.lastScreenshot());
            stage = 3;
        } else if (stage == 1 && answer != kAnswerYes && now - answeredAt > 5000) {
            r.screen = theMainWindow->getCurrentScreenId();
            void* native = ui::nativeWindow(main);
            ui::presentGdi(true);
            plat::gl::readWindow(native, 800, 600, r.shellPicture);
            stage = 3;
        }
        if (stage == 3) {
            ui::post(main, 1374, 0, 0);
            return false;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    // The hook outlives the window and this frame: a later flight in the same program would call
    // it on a counter that is gone.
    CMainWindow::setFlightStartHook({});
    app.ExitInstance();
    return r;
}

}  // namespace

// "Do you want to fly this mission again?" answered Yes: the same mission flies anew, from its
// start, with its sky on the screen.
TEST(ShellBoxes, YesToFlyAgainFliesTheSameMissionAgain) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const AfterTheQuestion r = flyAndAnswerTheEndQuestion(kAnswerYes);
    EXPECT_EQ(r.asked, 79);
    ASSERT_EQ(r.flightsStarted, 2) << dumpFile(r.root + "/error.c");
    EXPECT_FALSE(r.firstMission.empty());
    EXPECT_EQ(r.secondMission, r.firstMission);
    // A new flight starts its clock again.
    EXPECT_LT(r.secondTime, 30.0);
    ASSERT_EQ(r.secondShot.size(), 1440054u);
    const SkyRows sky = skyRows(r.secondShot);
    EXPECT_GE(sky.mean, 90.0);
    EXPECT_EQ(sky.blackRows, 0);
    EXPECT_GE(sky.blueShare, 0.5);
    EXPECT_GT(std::fabs(meanOfRows(r.secondShot, 0, 150) - meanOfRows(r.secondShot, 450, 600)), 3.0);
    removeRun(r.root);
}

// Answered No: no new flight; the shell's closing screen is shown, its picture on the window.
TEST(ShellBoxes, NoToFlyAgainShowsTheClosingScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const AfterTheQuestion r = flyAndAnswerTheEndQuestion(kAnswerNo);
    EXPECT_EQ(r.asked, 79);
    EXPECT_EQ(r.flightsStarted, 1);
    EXPECT_EQ(r.screen, 31);
    ASSERT_EQ(r.shellPicture.size(), 800u * 600u);
    std::set<uint32_t> colours(r.shellPicture.begin(), r.shellPicture.end());
    EXPECT_GE(colours.size(), 16u);
    removeRun(r.root);
}
