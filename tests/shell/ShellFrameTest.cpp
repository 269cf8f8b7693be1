// The shell window: requests and the switch, the history, the confirmations before leaving a
// running flight, the navigation commands and actions, routing, fonts and menu sounds.
#include "ShellTestSupport.h"
#include "shell/MenuSounds.h"
#include "shell/ScreenBase.h"
#include "shell/ScreenDemoExit.h"
#include "shell/ScreenFactory.h"
#include "shell/ShellFontCache.h"
#include "ui/SkinNotify.h"

using namespace shelltest;

namespace {

class ShellFrameTest : public ShellFixture {};

TEST_F(ShellFrameTest, RequestsThatChangeNothingPostNothing) {
    ShellWnd idle;
    idle.requestScreen(8, true, false);  // no window yet
    EXPECT_EQ(idle.getCurrentScreenId(), ShellWnd::kNoScreen);
    open(0);
    ASSERT_EQ(shell->getCurrentScreenId(), 0);
    for (int id : {0, -1, 32}) {
        shell->requestScreen(id, true, false);
        EXPECT_EQ(pending(), 0) << id;
    }
    // A confirmation answered No switches nothing.
    ui::send(shell->window(), ShellWnd::kSwitchMessage, 8, ui::IDNO);
    EXPECT_EQ(shell->getCurrentScreenId(), 0);
    // Its Yes switches as a plain request would.
    ui::send(shell->window(), ShellWnd::kSwitchMessage, 8, ui::IDYES);
    EXPECT_EQ(shell->getCurrentScreenId(), 8);
    EXPECT_EQ(shell->getSavedScreenId(), 8);
}

// A switch paints the shell and its controls once, when the new screen is up: a background the
// screen draws as it starts shows in that paint, not in one of its own before it.
TEST_F(ShellFrameTest, ASwitchPaintsOnce) {
    open(0);
    for (int id : {8, 9, 19, 5, 0}) {
        const int before = shell->paintCount();
        go(id);
        ASSERT_EQ(shell->getCurrentScreenId(), id);
        EXPECT_EQ(shell->paintCount() - before, 1) << "screen " << id;
    }
}

TEST_F(ShellFrameTest, HistoryKeepsTheScreensToGoBackTo) {
    open(0);
    struct Step {
        int id;
        bool back;
        std::vector<int> history;
    };
    const Step steps[] = {
        {8, false, {0}},           {19, false, {0, 8}},      {21, false, {0, 8, 19}}, {20, false, {0, 8}},
        {22, false, {0, 8}},       {26, false, {0, 8}},      {5, false, {0, 8, 26}},  {24, false, {0, 8, 26, 5}},
        {19, false, {0, 8, 26, 5, 25}}, {5, true, {0, 8, 26, 5}}, {27, false, {5}},
    };
    for (const Step& s : steps) {
        go(s.id, true, s.back);
        // The last mission's replay is the playback screen, under its number.
        EXPECT_EQ(shell->getCurrentScreenId(), s.id == 24 ? 25 : s.id);
        EXPECT_EQ(history(), s.history) << "after " << s.id;
    }
    // The main screen empties it.
    go(0);
    EXPECT_TRUE(history().empty());
}

TEST_F(ShellFrameTest, LeavingTheRunningFlightAsksFirst) {
    struct Case {
        bool restart, passed;
        int box;
    };
    for (const Case c : {Case{true, false, 76}, Case{false, true, 70}, Case{false, false, 8}}) {
        services = FakeServices{};
        open(20);
        ShellWnd::restartFlag() = c.restart;
        services.passed = c.passed;
        services.simState = 1;
        services.answer = [](int) { return ui::IDNO; };
        go(8);
        ASSERT_EQ(services.boxNumbers(), std::vector<int>{c.box});
        EXPECT_EQ(services.boxes[0].context, 7);
        EXPECT_FALSE(services.boxes[0].wait);
        EXPECT_EQ(shell->getCurrentScreenId(), 20);
        EXPECT_EQ(services.missionEnds, 0);
        // Yes comes back as the switch with the same parameter.
        services.answer = [](int) { return ui::IDYES; };
        go(8);
        EXPECT_EQ(shell->getCurrentScreenId(), 8);
        shell.reset();
    }
    // A planning screen is left for another one without asking or ending; for the main screen
    // the flight ends, unasked.
    services = FakeServices{};
    services.simState = 1;
    open(19);
    go(21);
    EXPECT_EQ(shell->getCurrentScreenId(), 21);
    EXPECT_EQ(services.missionEnds, 0);
    go(0);
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(services.missionEnds, 1);
}

TEST_F(ShellFrameTest, NavigationCommandsAndTheirRefusals) {
    open(8);
    auto nav = [&](uintptr_t w, intptr_t command) {
        const intptr_t r = ui::send(shell->window(), ShellWnd::kNavigateMessage, w, command);
        drain();
        return r;
    };
    // No protocol: box 69 and a refusal; with TCP/IP the connection screen.
    EXPECT_EQ(nav(1, 5), 0);
    EXPECT_EQ(services.boxNumbers(), std::vector<int>{69});
    services.protocols = 1 << 3;
    EXPECT_EQ(nav(1, 5), 1);
    EXPECT_EQ(shell->getCurrentScreenId(), 26);
    // No mission of the user's own.
    EXPECT_EQ(nav(1, 14), 0);
    EXPECT_EQ(services.boxes.back().number, 67);
    services.userMissions = 2;
    EXPECT_EQ(nav(1, 21), 1);
    EXPECT_EQ(shell->getCurrentScreenId(), 12);
    // Training 3 by rank: a second lieutenant on the training banner is refused.
    struct Rank {
        const char* rank;
        int bannerCommand;
        intptr_t result;
        int screen;
    };
    for (const Rank r : {Rank{"2nd Lt", 25, 0, 1}, Rank{"2nd Lt", 20, 1, 1}, Rank{"2nd Ltx", 25, 1, 3}}) {
        go(r.bannerCommand == 25 ? 1 : 8);
        ASSERT_EQ(shell->navigation().getCurrentCommand(), r.bannerCommand);
        services.pilot.rank = r.rank;
        const size_t boxes = services.boxes.size();
        EXPECT_EQ(nav(1, 27), r.result) << r.rank;
        EXPECT_EQ(shell->getCurrentScreenId(), r.screen) << r.rank << " from " << r.bannerCommand;
        EXPECT_EQ(services.boxes.size() - boxes, r.result == 0 ? 1u : 0u);
    }
    // Past the table and an unknown action: nothing, and 1.
    const int before = shell->getCurrentScreenId();
    EXPECT_EQ(nav(1, 39), 1);
    EXPECT_EQ(nav(2, 4), 1);
    EXPECT_EQ(shell->getCurrentScreenId(), before);
    // Restart while flying asks box 8 and, on Yes, selects the mission again.
    services.simState = 1;
    services.answer = [](int) { return ui::IDYES; };
    EXPECT_EQ(nav(2, 6), 1);
    EXPECT_EQ(services.boxes.back().number, 8);
    EXPECT_EQ(services.missionEnds, 1);
    EXPECT_EQ(services.reselects, 1);
    EXPECT_TRUE(ShellWnd::restartFlag());
}

TEST_F(ShellFrameTest, WebPageOpensOnlyInsideTheDataRoot) {
    open(8);
    struct Case {
        const char* url;
        size_t opened;
    };
    // The sample layout writes the page after the root's "%s", with a separator in front.
    ASSERT_TRUE(plat::fs::makeDirs("Menu/Web"));
    writeText("Menu/Web/index.html", "<html></html>");
    for (const Case c : {Case{"Web\\index.html", 1}, Case{"\\Web\\index.html", 1}, Case{"\\Web\\missing.html", 0},
                         Case{"..\\..\\etc\\passwd", 0}, Case{"/etc/passwd", 0}}) {
        writeText("Menu/Dat/ScreenWeb.ini", std::string("[General]\r\nURL=") + c.url + "\r\n");
        clearLayoutCache();
        services.opened.clear();
        EXPECT_EQ(ui::send(shell->window(), ShellWnd::kNavigateMessage, 1, 28), 1);
        EXPECT_EQ(services.opened.size(), c.opened) << c.url;
    }
}

// A screen of the test's own: it can keep the Back button or a quit-session answer from the
// shell, and counts what reaches it.
class ProbeScreen : public ScreenBase {
public:
    explicit ProbeScreen(ShellWnd& s) : ScreenBase(s) { screenId = 9; }
    bool onButton(int id, int code) override {
        buttons.push_back(id * 100 + code);
        return passButtons;
    }
    bool onAppMessage(uint32_t m, uintptr_t, intptr_t) override {
        messages.push_back(int(m));
        return passMessages;
    }
    std::vector<int> buttons, messages;
    bool passButtons = true, passMessages = true;
};

TEST_F(ShellFrameTest, NotificationsGoToTheScreenFirst) {
    ProbeScreen* probe = nullptr;
    setScreenFactoryOverride([&](ShellWnd& s, int id) -> std::unique_ptr<ScreenBase> {
        if (id != 9) return nullptr;
        auto p = std::make_unique<ProbeScreen>(s);
        probe = p.get();
        return p;
    });
    services.multiplayer = true;
    services.host = true;
    open(0);
    go(9);
    ASSERT_NE(probe, nullptr);
    // The screen keeps the quit-session answer: the session stays.
    probe->passMessages = false;
    ui::send(shell->window(), ShellWnd::kQuitSessionAnswer, 0, ui::IDYES);
    EXPECT_EQ(services.quits, 0);
    probe->passMessages = true;
    ui::send(shell->window(), ShellWnd::kQuitSessionAnswer, 0, ui::IDNO);
    EXPECT_EQ(services.quits, 0);
    ui::send(shell->window(), ShellWnd::kQuitSessionAnswer, 0, ui::IDYES);
    drain();
    EXPECT_EQ(services.quits, 1);
    EXPECT_EQ(shell->getCurrentScreenId(), 26);
    setScreenFactoryOverride(nullptr);
}

TEST_F(ShellFrameTest, TheBackButtonWaitsForTheScreen) {
    ProbeScreen* probe = nullptr;
    setScreenFactoryOverride([&](ShellWnd& s, int id) -> std::unique_ptr<ScreenBase> {
        if (id != 9) return nullptr;
        auto p = std::make_unique<ProbeScreen>(s);
        probe = p.get();
        return p;
    });
    open(8);
    go(9);
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(shell->backButton().window(), nullptr);
    probe->passButtons = false;
    ui::send(shell->window(), skin::kButtonNotify, skin::kClicked, intptr_t(shell->backButton().window()));
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 9);
    EXPECT_EQ(probe->buttons, std::vector<int>{ShellWnd::kBackButtonId * 100 + skin::kClicked});
    probe->passButtons = true;
    ui::send(shell->window(), skin::kButtonNotify, skin::kClicked, intptr_t(shell->backButton().window()));
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 8);
    EXPECT_TRUE(history().empty());
    setScreenFactoryOverride(nullptr);
}

TEST_F(ShellFrameTest, ScreenSixteenLeavesTheSlotEmpty) {
    open(8);
    go(16);
    EXPECT_EQ(shell->currentScreen(), nullptr);
    EXPECT_EQ(shell->getCurrentScreenId(), ShellWnd::kNoScreen);
    EXPECT_FALSE(ui::isVisible(shell->navigation().banner().window()));
    // Routed notifications are dropped, the Back button's too.
    ui::send(shell->window(), skin::kButtonNotify, skin::kClicked, intptr_t(shell->backButton().window()));
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), ShellWnd::kNoScreen);
    EXPECT_EQ(history(), std::vector<int>{8});
}

TEST_F(ShellFrameTest, TheTableSetsTheBannerAndTheReturnTarget) {
    struct Row {
        int id;
        bool mp;
        int nav;
        bool back;
    };
    for (const Row r : {Row{0, false, 0, false}, Row{4, true, 6, true}, Row{12, false, 21, true}, Row{15, true, 11, true},
                        Row{16, false, 39, true}, Row{18, false, 33, true}, Row{24, false, 39, false},
                        Row{27, false, 5, true}}) {
        const ScreenEntry e = screenEntry(r.id, r.mp, 33);
        EXPECT_EQ(e.navigationState, r.nav) << r.id;
        EXPECT_EQ(e.showBack, r.back) << r.id;
    }
    open(0);
    for (int id : {17, 24, 19, 13}) go(id);
    EXPECT_EQ(shell->getSavedScreenId(), 13);
    go(26);
    EXPECT_EQ(shell->getSavedScreenId(), 13);
}

TEST_F(ShellFrameTest, AMissionGivenAtCreationFliesOnceAfterTheFirstSwitch) {
    const std::string file = "Single1.pms";
    shell = std::make_unique<ShellWnd>();
    ASSERT_TRUE(shell->create(0, main, &file));
    EXPECT_TRUE(services.selected.empty());
    drain();
    EXPECT_EQ(services.selected, std::vector<std::string>{file});
    go(8);
    EXPECT_EQ(services.selected.size(), 1u);
    // A recording goes to the playback screen instead.
    shell.reset();
    services.selected.clear();
    shell = std::make_unique<ShellWnd>();
    ASSERT_TRUE(shell->create(25, main, &file));
    drain();
    EXPECT_TRUE(services.selected.empty());
    EXPECT_EQ(shell->getCurrentScreenId(), 25);
}

TEST_F(ShellFrameTest, EscapeOnTheDemoScreenAsksBoxSeventySeven) {
    open(30);
    services.answer = [](int) { return ui::IDNO; };
    shell->onKeyMessage();
    drain();
    EXPECT_EQ(services.boxNumbers(), std::vector<int>{77});
    EXPECT_EQ(shell->getCurrentScreenId(), 30);
    services.answer = [](int) { return ui::IDYES; };
    shell->onKeyMessage();
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 31);
    // The exit screen's two pictures, then the end.
    EXPECT_EQ(services.exits, 0);
    auto* exitScreen = dynamic_cast<ScreenDemoExit*>(shell->currentScreen());
    ASSERT_NE(exitScreen, nullptr);
    const ui::Handle exitWnd = exitScreen->exitWnd().window();
    ASSERT_NE(exitWnd, nullptr);
    for (int click = 0; click < 2; ++click) ui::send(exitWnd, ui::WM_LBUTTONDOWN, 1, 0);
    EXPECT_EQ(services.exits, 1);
}

TEST_F(ShellFrameTest, LoadingNotificationsDriveTheFlyNowDialog) {
    open(8);
    shell->onLoadProgress(10);
    ASSERT_TRUE(shell->flyNowDialog().exists());
    EXPECT_FALSE(ui::isEnabled(shell->window()));
    shell->onLoadProgress(60);
    EXPECT_EQ(shell->flyNowDialog().progress().value(), 60);
    EXPECT_EQ(services.music.back(), 6);
    shell->onMissionReady();
    EXPECT_FALSE(shell->flyNowDialog().exists());
    EXPECT_TRUE(ui::isEnabled(shell->window()));
    // A mission chosen from a list opens on its planning map; nothing flies before its Fly.
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 19);
    EXPECT_EQ(services.flights, 0);
    // Loaded from anywhere else (a fly-now, the command line's mission), it flies at once.
    go(0);
    shell->onLoadProgress(10);
    shell->onMissionReady();
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 0);
    EXPECT_EQ(services.flights, 1);
    // An abandoned load after a restart goes back to the menus.
    ShellWnd::restartFlag() = true;
    shell->onLoadProgress(5);
    shell->onLoadEnded();
    EXPECT_FALSE(shell->flyNowDialog().exists());
    EXPECT_FALSE(ShellWnd::restartFlag());
    EXPECT_EQ(services.music.back(), 5);
}

TEST_F(ShellFrameTest, AMissingTerrainCdIsAskedForUntilCancel) {
    open(8);
    struct Terrain : FakeServices {
        bool terrainReachable(int& cd) override {
            cd = 2;
            return ++asks > 2;
        }
        int asks = 0;
    } terrain;
    terrain.answer = [](int) { return ui::IDOK; };
    setShellServices(&terrain);
    shell->onLoadProgress(2);
    EXPECT_EQ(terrain.boxNumbers(), (std::vector<int>{66, 66}));
    EXPECT_EQ(shell->flyNowDialog().progress().value(), 2);
    shell->flyNowDialog().close();
    terrain.asks = -10;
    terrain.answer = [](int) { return ui::IDCANCEL; };
    shell->onLoadProgress(2);
    EXPECT_EQ(terrain.aborts, 1);
    EXPECT_EQ(shell->flyNowDialog().progress().value(), 0);
    setShellServices(&services);
}

TEST_F(ShellFrameTest, FontsAndMenuSounds) {
    EXPECT_EQ(ShellWnd::getFont(4), nullptr);
    EXPECT_EQ(ShellWnd::getFont(51), nullptr);
    const g2::FontPtr f19 = ShellWnd::getFont(19), f20 = ShellWnd::getFont(20);
    ASSERT_NE(f19, nullptr);
    ASSERT_NE(f20, nullptr);
    EXPECT_EQ(f19->requestedHeight(), -25);
    EXPECT_EQ(f19->weight(), 400);
    EXPECT_EQ(f20->requestedHeight(), -27);
    EXPECT_EQ(f20->weight(), 600);
    EXPECT_EQ(ShellWnd::getFont(20), f20);

    MenuSounds sounds;
    sounds.load("Menu");
    ASSERT_EQ(services.loaded.size(), 8u);
    EXPECT_EQ(services.loaded[0], "Menu\\Wav\\Sfx\\1.wav");
    EXPECT_EQ(sounds.playSound(0), 0);
    EXPECT_EQ(sounds.playSound(9), 0);
    EXPECT_TRUE(services.played.empty());
    EXPECT_EQ(sounds.playSound(3), 250);
    EXPECT_EQ(services.played, std::vector<int>{3});
}

TEST_F(ShellFrameTest, RelayedStatesActOnlyOnRegisteredKeys) {
    open(14);
    SkinButton b;
    ButtonStyle style;
    style.kind = ButtonStyle::Check;
    style.rect = {0, 0, 10, 10};
    ASSERT_TRUE(b.createWithStyle(shell->window(), 55, &style));
    shell->relayButtons[7] = &b;
    shell->relayButtonState(7, 4);
    EXPECT_FALSE(b.isChecked());
    shell->relayButtonState(8, 8);
    EXPECT_FALSE(b.isChecked());
    shell->relayButtonState(7, 8);
    EXPECT_TRUE(b.isChecked());
    shell->relayButtonState(7, 9);
    EXPECT_FALSE(b.isChecked());
    shell->relayButtons.clear();
    b.destroy();
}

}  // namespace
