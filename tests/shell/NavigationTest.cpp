// The navigation bar: its state file, the banner of each command, the groups it remembers, the
// menu popup and its availability.
#include <cstdio>

#include "ShellTestSupport.h"
#include "ui/SkinNotify.h"

using namespace shelltest;

namespace {

class NavigationTest : public ShellFixture {};

std::string readAll(const char* path) {
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

TEST_F(NavigationTest, TheStateFileRoundTripsAndRefusesWhatDoesNotFit) {
    NavigationState s;
    s.fileName = "state.mda";
    s.showMainScreen = false;
    s.lastCommand[9] = 26;
    s.lastCommand[12] = -7;
    ASSERT_TRUE(s.write());
    const std::string bytes = readAll("state.mda");
    ASSERT_EQ(bytes.size(), 57u);
    EXPECT_EQ(bytes[1], 52);
    NavigationState back;
    back.fileName = "state.mda";
    back.read();
    EXPECT_FALSE(back.showMainScreen);
    EXPECT_EQ(back.lastCommand, s.lastCommand);

    // A count other than 52 takes only the flag; 52 with the ints cut short keeps the defaults.
    const NavigationState defaults;
    for (const size_t size : {size_t(57), size_t(30)}) {
        std::string b = bytes.substr(0, size);
        if (size == 57) b[1] = 51;
        NavigationState n;
        n.parse(reinterpret_cast<const uint8_t*>(b.data()), b.size());
        EXPECT_FALSE(n.showMainScreen) << size;
        EXPECT_EQ(n.lastCommand, defaults.lastCommand) << size;
    }
    // A missing or empty file changes nothing.
    NavigationState none;
    none.fileName = "missing.mda";
    none.read();
    none.parse(nullptr, 0);
    EXPECT_TRUE(none.showMainScreen);
}

TEST_F(NavigationTest, SelectShowsTheCommandsLayoutAndRemembersItsGroups) {
    open(0);
    BannerPanelWnd& banner = shell->navigation().banner();
    auto& last = navigationState().lastCommand;
    banner.select(3);
    EXPECT_EQ(last[3], 3);
    EXPECT_EQ(last[1], 3);
    EXPECT_EQ(last[0], 3);
    EXPECT_EQ(last[2], 1);

    banner.select(8);
    for (int i = 0; i < BannerPanelWnd::kButtons; ++i)
        EXPECT_EQ(ui::isVisible(banner.button(i).window()), i >= 8 && i <= 13) << i;
    EXPECT_TRUE(banner.button(10).isChecked());
    EXPECT_FALSE(banner.button(9).isChecked());
    for (int t = 0; t < BannerPanelWnd::kTabs; ++t) EXPECT_EQ(ui::isVisible(banner.tab(t).window()), t == 5) << t;
    EXPECT_EQ(banner.tab(5).getCurTab(), 1);
    EXPECT_EQ(last[6], 8);
    EXPECT_EQ(last[4], 8);
    EXPECT_EQ(last[0], 3);  // multiplayer commands leave the start command alone

    // Commands without buttons show the banner alone; outside the table nothing changes.
    banner.select(18);
    EXPECT_TRUE(ui::isVisible(banner.window()));
    for (int i = 0; i < BannerPanelWnd::kButtons; ++i) EXPECT_FALSE(ui::isVisible(banner.button(i).window()));
    banner.select(39);
    banner.select(-1);
    EXPECT_EQ(banner.current(), 18);

    EXPECT_EQ(BannerPanelWnd::tabCommand(6, 4), 14);
    EXPECT_EQ(BannerPanelWnd::tabCommand(7, 3), -1);
    EXPECT_EQ(BannerPanelWnd::tabCommand(9, 0), -1);
}

TEST_F(NavigationTest, BannerChoicesNavigateAndARefusalRestoresTheBanner) {
    open(8);
    BannerPanelWnd& banner = shell->navigation().banner();
    ASSERT_EQ(banner.current(), 20);
    // Tab page 4 of the multiplayer singles stands for command 14: refused without missions.
    ui::send(banner.window(), skin::kTabNotify, uintptr_t(4) << 16, intptr_t(banner.tab(6).window()));
    drain();
    EXPECT_EQ(services.boxNumbers(), std::vector<int>{67});
    EXPECT_EQ(banner.current(), 20);
    EXPECT_TRUE(banner.button(14).isChecked());
    // Button 18 checked: command 21 (the user's missions), now allowed.
    services.userMissions = 1;
    banner.button(18).setCheck(1, true);
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 12);
    EXPECT_EQ(banner.current(), 21);
    EXPECT_EQ(navigationState().lastCommand[8], 21);
}

TEST_F(NavigationTest, TheMenuOpensFromItsOpenerAndClosesWhenUnavailable) {
    open(8);
    NavigationWnd& nav = shell->navigation();
    ASSERT_NE(nav.opener().window(), nullptr);
    EXPECT_TRUE(ui::isVisible(nav.opener().window()));  // the menu is available off the main screen
    nav.opener().setCheck(1, true);
    drain();
    ASSERT_TRUE(nav.isShown());
    EXPECT_FALSE(ui::isEnabled(nav.opener().window()));
    EXPECT_EQ(services.played.size(), 1u);  // menu sound 1
    nav.setAvailable(false);
    EXPECT_FALSE(nav.isShown());
    EXPECT_FALSE(nav.opener().isChecked());
    // The activation goes back to the main window, not to the child the menu belongs to: the
    // program's keys are read only while the main window is active.
    EXPECT_EQ(ui::getActiveWindow(), main);
    // Losing the activation closes it as well.
    nav.setAvailable(true);
    nav.opener().setCheck(1, true);
    drain();
    ASSERT_TRUE(nav.isShown());
    ui::setActiveWindow(main);
    EXPECT_FALSE(nav.isShown());
    // So does a press anywhere else in the program; the opener is clickable again.
    nav.opener().setCheck(1, true);
    drain();
    ASSERT_TRUE(nav.isShown());
    ui::dispatch(ui::Message{main, ui::WM_LBUTTONDOWN, 1, intptr_t((uint32_t(400) << 16) | 500u), 0, {}});
    drain();
    EXPECT_FALSE(nav.isShown());
    EXPECT_TRUE(ui::isEnabled(nav.opener().window()));
    EXPECT_FALSE(nav.opener().isChecked());
    // On the main screen the menu is unavailable and its opener hidden.
    go(0);
    EXPECT_FALSE(ui::isVisible(nav.opener().window()));
}

TEST_F(NavigationTest, StartButtonsRunTheirActions) {
    open(8);
    NavigationWnd& nav = shell->navigation();
    navigationState().lastCommand[9] = 26;
    nav.navigateStart(8);  // training: the last training command
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 2);
    nav.navigateStart(4);
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 0);
    // A click in a session asks before leaving it.
    services.multiplayer = true;
    services.answer = [](int) { return ui::IDNO; };
    ui::send(nav.window(), skin::kButtonNotify, skin::kClicked, intptr_t(nav.startButton(12).window()));
    drain();
    EXPECT_EQ(services.boxNumbers(), std::vector<int>{11});
    EXPECT_EQ(shell->getCurrentScreenId(), 0);
    services.answer = [](int) { return ui::IDYES; };
    ui::send(nav.window(), skin::kButtonNotify, skin::kClicked, intptr_t(nav.startButton(12).window()));
    drain();
    EXPECT_EQ(services.quits, 1);
    EXPECT_EQ(shell->getCurrentScreenId(), 17);
}

TEST_F(NavigationTest, WithoutTheMainScreenFlagTheShellStartsOnTheLastCommand) {
    NavigationState saved;
    saved.fileName = "default.mda";
    saved.showMainScreen = false;
    saved.lastCommand[0] = 26;
    ASSERT_TRUE(saved.write());
    open(0);
    EXPECT_EQ(shell->getCurrentScreenId(), 2);
    EXPECT_EQ(shell->navigation().getCurrentCommand(), 26);
}

TEST_F(NavigationTest, TheShellWritesTheStateWhenItGoes) {
    open(0);
    shell->navigation().banner().select(26);
    shell.reset();
    const std::string bytes = readAll("default.mda");
    ASSERT_EQ(bytes.size(), 57u);
    NavigationState s;
    s.parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(s.lastCommand[9], 26);
    EXPECT_EQ(s.lastCommand[0], 26);
}

}  // namespace
