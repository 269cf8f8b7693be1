/*
 * Test scaffolding that runs a ShellWnd against fake services and lets a test decide when messages
 * are handled. The fixture registers its FakeServices before any shell exists, so calls from the
 * shell end up in counters and lists that the test reads back, while plain fields and the answer
 * function supply what the shell gets in return. Messages wait in the queue until drain()
 * dispatches them, so a test posts or requests something, drains, then checks. The file writers
 * stand apart from the fixture and report failures through gtest assertions.
 */
#pragma once
// The shell on the null host with recording services: the sample layouts written by uigen into
// the scratch folder, a parent window standing for the main window, boxes answered by a script,
// and the message loop drained by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ImageWriter.h"
#include "Recipe.h"
#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/NavigationState.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace shelltest {

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

// One recorded showBox call. It is filled by position in showBox, so the order of the fields
// matters.
struct Box {
    int number, style, context;
    bool wait;
};

class FakeServices : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    std::string programDir() override { return "."; }
    std::string resourceDir() override { return "Resource"; }
    std::string pilotDir() override { return "Pilots"; }
    // With no answer function set, each box is answered IDOK. A waiting call gets the answer as
    // its return value; a non-waiting one returns 0 and the answer travels as the last argument of
    // the posted reply message, so the shell sees it only after the next drain. Without a reply
    // window that answer is dropped, but the box is still recorded.
    int showBox(int number, int style, int context, bool wait, ui::Handle replyWindow, uint32_t replyMessage,
                uintptr_t replyWParam) override {
        boxes.push_back({number, style, context, wait});
        const int a = answer ? answer(number) : ui::IDOK;
        if (!wait && replyWindow) ui::post(replyWindow, replyMessage, replyWParam, a);
        return wait ? a : 0;
    }
    void updateBoxContext() override { ++contextUpdates; }
    bool isMultiplayer() override { return multiplayer; }
    bool isMultiplayerHost() override { return host; }
    void sendLobbyNotice(int id) override { notices.push_back(id); }
    void quitMultiplayerGame() override { ++quits; }
    bool isScoreReportingEnabled() override { return scoreReporting; }
    void postScoreReport() override { ++scoreReports; }
    // The field protocols is a bit mask indexed by protocol number: 5 makes 0 and 2 available and
    // 1 not.
    bool isNetProtocolAvailable(int p) override { return protocols & (1 << p); }
    int getSimulationState() override { return simState; }
    bool isMissionPassed() override { return passed; }
    void endMission() override { ++missionEnds; }
    void abortMission() override { ++aborts; }
    bool selectMission(const std::string& f) override {
        selected.push_back(f);
        return true;
    }
    void reselectMission() override { ++reselects; }
    void switchToSelectedAircraft() override { ++flights; }
    int countUserMissions() override { return userMissions; }
    void playMenuMusic(int kind, int) override { music.push_back(kind); }
    bool openWithSystem(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    void exitProgram() override { ++exits; }
    bool currentPilot(ShellPilot& out) override {
        out = pilot;
        return true;
    }
    // Ids are the list size after the push, so they start at 1, and loading the same path twice
    // gives two ids. That keeps them in the positive range for which soundDuration reports a
    // length.
    int loadSound(const std::string& path) override {
        loaded.push_back(path);
        return int(loaded.size());
    }
    void playSound(int id) override { played.push_back(id); }
    double soundDuration(int id) override { return id > 0 ? 0.25 : 0.0; }
    int messageLineCount() override { return int(lines.size()); }
    // The index is not checked; it must be from 0 to messageLineCount() - 1.
    std::string messageLine(int i) override { return lines[size_t(i)]; }
    std::string chatInputText() override { return chatText; }
    bool chatInputActive() override { return chatActive; }
    void focusChatInput() override { ++chatFocuses; }

    std::function<int(int)> answer;
    std::vector<Box> boxes;
    int contextUpdates = 0, quits = 0, scoreReports = 0, simState = 0, missionEnds = 0, aborts = 0, reselects = 0,
        flights = 0, userMissions = 0, exits = 0, protocols = 0;
    bool multiplayer = false, host = false, scoreReporting = false, passed = false;
    std::vector<int> notices, music, played;
    std::vector<std::string> selected, opened, loaded, lines;
    std::string chatText;
    bool chatActive = false;
    int chatFocuses = 0;
    ShellPilot pilot;

    std::vector<int> boxNumbers() const {
        std::vector<int> out;
        for (const Box& b : boxes) out.push_back(b.number);
        return out;
    }
};

// The sample layouts of data/ui, generated once per test program into the scratch folder.
inline void writeSampleLayouts() {
    // Set only at the very end: a failed assertion returns early, so the next test tries the
    // generation again.
    static bool done = false;
    if (done) return;
    for (const char* layout : {"Menu", "navigate", "dlgProgBar", "ScreenPlayback", "ScreenReference", "ScreenPilotRecords", "ScreenWeb", "dlgPref", "dlgResources", "ScreenTraining"}) {
        const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout + ".ui Menu >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << layout;
    }
    // The reference screen's zoom cursor.
    std::vector<imggen::Recipe> recipes;
    std::string error, bytes;
    ASSERT_TRUE(imggen::runRecipes("picture zoomIn.cur 32 32\nfill 00000000\nrect 4 4 14 14 FFFFFFFF\nhotspot 11 11\n",
                                   "test", recipes, error))
        << error;
    ASSERT_TRUE(imggen::encodeRecipe(recipes[0], bytes, error)) << error;
    ASSERT_TRUE(plat::fs::makeDirs("Menu/Cur"));
    ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/Cur/zoomIn.cur", bytes));
    done = true;
}

// A 24-bit bottom-up .bmp of one colour (0x00BBGGRR).
inline void writeBmp(const std::string& path, int w, int h, uint32_t colour) {
    // Rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8, a width
    // of 5 needs 15 and takes 16.
    const int stride = (w * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also provides the
    // row padding and the header fields that are not set below.
    std::string f(size_t(54 + stride * h), '\0');
    // Writes the low byte first whatever the host's byte order, as the format requires.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
    // One plane and 24 bits per pixel. Both fields are 16 bits wide, and their high bytes stay
    // zero from the fill.
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char* p = f.data() + 54 + size_t(y) * size_t(stride) + size_t(x) * 3;
            // The file stores blue, green, red, so 0x00FF0000 gives the bytes FF 00 00, which is
            // pure blue.
            p[0] = char(colour >> 16), p[1] = char(colour >> 8), p[2] = char(colour);
        }
    FILE* o = std::fopen(path.c_str(), "wb");
    ASSERT_NE(o, nullptr);
    std::fwrite(f.data(), 1, f.size(), o);
    std::fclose(o);
}

inline void writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends exactly as given in the text.
    FILE* o = std::fopen(path.c_str(), "wb");
    ASSERT_NE(o, nullptr);
    std::fwrite(text.data(), 1, text.size(), o);
    std::fclose(o);
}

// Layout files rewritten by a test are read afresh.
inline void clearLayoutCache() {
    // Both caches have to go, or a layout read by an earlier test could still be served from the
    // other one.
    plat::ini::clearCache();
    CachedProfile::instance().clear();
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        ui::forgetCursorPos();
        writeSampleLayouts();
        clearLayoutCache();
        // A state file left by an earlier test must not feed into this one.
        std::remove("default.mda");
        navigationState() = NavigationState{};
        // Must follow the reset above, which replaces the whole state including the file name.
        navigationState().fileName = "default.mda";
        ShellWnd::restartFlag() = false;
        setShellServices(&services);
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 800, 600};
        main = ui::createWindow(p);
        ASSERT_NE(main, nullptr);
        // Handles the messages from creating the window, so that they don't mix with those of the
        // test.
        drain();
    }
    void TearDown() override {
        // The shell goes before its parent window, and the services stay registered until the last
        // messages are drained, since handlers may still call them.
        shell.reset();
        ui::destroyWindow(main);
        drain();
        setShellServices(nullptr);
        plat::time::useVirtualClock(false);
    }
    // Runs until the queue is empty, including messages that handlers post on the way, so a
    // handler that always posts another would keep it from returning.
    static void drain() {
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
    }
    // A shell on the screen, its first switch done.
    ShellWnd& open(int screen = 0) {
        // On a second call the new shell is constructed before the assignment destroys the old
        // one.
        shell = std::make_unique<ShellWnd>();
        EXPECT_TRUE(shell->create(screen, main, nullptr));
        drain();
        return *shell;
    }
    // Needs open() first, as shell is null until then. The drain means the switch message has been
    // handled on return.
    void go(int id, bool confirm = true, bool back = false) {
        shell->requestScreen(id, confirm, back);
        drain();
    }
    // Counts the switch messages by taking them off the queue, so those switches no longer happen
    // and a second call returns 0. Call it after requestScreen directly, since go() has already
    // drained them.
    int pending() {
        int n = 0;
        ui::Message m;
        while (ui::peek(m, shell->window(), ShellWnd::kSwitchMessage, ShellWnd::kSwitchMessage)) ++n;
        return n;
    }
    std::vector<int> history() const { return {shell->history().begin(), shell->history().end()}; }

    FakeServices services;
    ui::Handle main = nullptr;
    std::unique_ptr<ShellWnd> shell;
};

}  // namespace shelltest
