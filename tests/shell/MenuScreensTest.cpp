// The main menu, the campaign screens, the demo screens, and the picture, grid-label and exit
// windows; the shell's names.
#include <algorithm>
#include <set>

#include "MissionScreensSupport.h"
#include "shell/ExitWnd.h"
#include "shell/GridLabelWnd.h"
#include "shell/PictureWnd.h"
#include "shell/ScreenCampaign.h"
#include "shell/ScreenCampaignFuture.h"
#include "shell/ScreenDemoExit.h"
#include "shell/ScreenDemoIntro1.h"
#include "shell/ScreenDemoIntro2.h"
#include "shell/ScreenMain.h"
#include "shell/ShellConstants.h"

using namespace missiontest;

namespace {

// The statistics pictures are all written in one flat colour and the hover picture in another, so
// a test can tell from a single pixel which one the image window holds.
class MainMenuTest : public MissionFixture {
protected:
    // Qme.bmp is the one hover picture written here. That is why the hover test finds a picture
    // for the first button and an empty image window for the next.
    void SetUp() override {
        MissionFixture::SetUp();
        for (int i = 1; i <= 4; ++i) writeBmp("Menu/Bmp/Main/random_" + std::to_string(i) + ".bmp", 380, 285, 0x402010);
        writeBmp("Menu/Bmp/Main/Qme.bmp", 380, 285, 0x00A000);
    }
};

// Each case stores a mode, opens the main menu and reads back two results: the layout drawn from
// that mode, and the mode the screen stored for the next visit. The stored names run from random_1
// to random_4 and then wrap to random_1.
TEST_F(MainMenuTest, EachVisitDrawsTheNextLayout) {
    struct Case {
        const char* mode;
        const char* written;
        int layout;
        size_t texts;  // values, then the date
    };
    // The mode is matched without regard to case: RANDOM_2 draws layout 2 with five values and the
    // date, six texts, and stores random_3. A name outside the four, an empty one or a path gives
    // layout 0 without texts and starts the cycle again at random_1.
    const Case cases[] = {
        {"random_1", "random_2", 1, 5}, {"RANDOM_2", "random_3", 2, 6}, {"Random_3", "random_4", 3, 6},
        {"random_4", "random_1", 4, 4}, {"random_9", "random_1", 0, 0}, {"", "random_1", 0, 0},
        {"..\\..\\x", "random_1", 0, 0},
    };
    // 7384 seconds are 2 hours, 3 minutes and 4 seconds. The menu prints this as "2:3", with no
    // leading zero on the minutes and the seconds dropped.
    ms.summary.flightTime = 7384;
    ms.summary.missionsPlayed = 3;
    ms.summary.missionsLeft = 7;
    for (const Case& c : cases) {
        setSetting("Menu", "PlayerMode", c.mode);
        open(0);
        auto& m = screen<ScreenMain>();
        EXPECT_EQ(m.layout(), c.layout) << c.mode;
        EXPECT_EQ(setting("Menu", "PlayerMode"), c.written) << c.mode;
        // The count is a fatal check because the lines below index into the texts, which would be
        // out of range if too few had been drawn.
        ASSERT_EQ(m.drawnTexts().size(), c.texts) << c.mode;
        if (c.texts) {
            EXPECT_EQ(m.drawnTexts()[0], "2:3");
            EXPECT_EQ(m.drawnTexts().back(), ScreenMain::today());
        }
        // Layout 2 is the case that shows where the summary's values land: missions played at
        // index 1 and missions left at index 4, just before the date at index 5. The picture's
        // file name keeps the capitals of the setting.
        if (c.layout == 2) {
            EXPECT_EQ(m.drawnTexts()[1], "3");
            EXPECT_EQ(m.drawnTexts()[4], "7");
            EXPECT_NE(m.statisticsFile().find("/bmp/Main/RANDOM_2.bmp"), std::string::npos);
        }
        // The mode names one file of the folder, nothing above it.
        const std::string name = m.statisticsFile().substr(m.statisticsFile().find("/bmp/Main/") + 10);
        // The 10 skipped characters are "/bmp/Main/" itself, so the rest should be a bare file
        // name. With the mode "..\..\x", a separator left in it would mean the setting had led out
        // of the folder.
        EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << c.mode;
        // Modes that have no file of their own, such as random_9 and the empty one, must still end
        // up with a picture on show.
        ASSERT_TRUE(m.imageWnd().picture()) << c.mode;
        // The reference m belongs to this shell's screen and must not be used after the reset.
        // Draining then clears what is still queued before the next case opens its own shell.
        shell.reset();
        drain();
    }
}

// A negative ratio or time in the summary means there is nothing to show, and the menu must print
// "0" for it instead of the negative number.
TEST_F(MainMenuTest, RatiosAndTimesWithoutLossesOrPassesPrintZero) {
    setSetting("Menu", "PlayerMode", "random_1");
    ms.summary.killRatio = -1;
    open(0);
    EXPECT_EQ(screen<ScreenMain>().drawnTexts()[3], "0");
    shell.reset();
    drain();
    setSetting("Menu", "PlayerMode", "random_4");
    ms.summary.bestPassedTime = -1;
    ms.summary.aaKillsPerMission = 1.5f;
    open(0);
    EXPECT_EQ(screen<ScreenMain>().drawnTexts()[1], "0");
    EXPECT_EQ(screen<ScreenMain>().drawnTexts()[2], "1.50");
    shell.reset();
    drain();
    ms.summary.bestPassedTime = 90;
    ms.summary.killRatio = 2.5f;
    // Opening the menu with random_4 has already stored random_1, so the mode is set again to get
    // the same layout. The best time of 90 seconds then prints in minutes with two decimals: 90 /
    // 60 is "1.50".
    setSetting("Menu", "PlayerMode", "random_4");
    open(0);
    EXPECT_EQ(screen<ScreenMain>().drawnTexts()[1], "1.50");
    EXPECT_EQ(ScreenMain::flightTime(59), "0:0");
    // 36061 seconds are 10 hours, 1 minute and 1 second, so the text is "10:1".
    EXPECT_EQ(ScreenMain::flightTime(3600 * 10 + 61), "10:1");
}

// The two halves of hovering are driven separately: the notice goes straight to onButton, which
// swaps the picture, while update looks at the cursor position and brings the statistics picture
// back once no button is under it.
TEST_F(MainMenuTest, HoverShowsTheButtonsPictureUntilTheMouseLeavesTheButtons) {
    setSetting("Menu", "PlayerMode", "random_1");
    open(0);
    auto& m = screen<ScreenMain>();
    const uint32_t statistics = m.imageWnd().picture()->colourAt(5, 5);
    EXPECT_EQ(statistics, 0x402010u);
    EXPECT_FALSE(m.onButton(101, skin::kHighlighted));
    EXPECT_TRUE(m.imageChanged());
    EXPECT_EQ(m.imageWnd().picture()->colourAt(5, 5), 0x00A000u);
    // Still on a button: the picture stays.
    const ui::Rect r = ui::getWindowRect(m.menuButton(0).window());
    // Two pixels in from the button's corner puts the cursor surely on the button, so update has
    // no reason to restore the statistics.
    ui::setCursorPos({r.left + 2, r.top + 2});
    m.update();
    EXPECT_EQ(m.imageWnd().picture()->colourAt(5, 5), 0x00A000u);
    // On to the next button and off them all.
    EXPECT_FALSE(m.onButton(102, skin::kHighlighted));
    EXPECT_FALSE(m.imageWnd().picture()) << "the training button has no picture here";
    ui::setCursorPos({790, 590});
    m.update();
    EXPECT_FALSE(m.imageChanged());
    EXPECT_EQ(m.imageWnd().picture()->colourAt(5, 5), statistics);
    // A click goes to the navigation bar; the check button keeps the start flag.
    EXPECT_FALSE(m.onButton(103, skin::kClicked));
    // The click does not change the screen by itself. The change is waiting in the queue, and
    // draining it brings up screen 9.
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 9);
    open(0);
    auto& again = screen<ScreenMain>();
    EXPECT_TRUE(again.showButton().isChecked());
    // The check button answers true although it has acted: the flag tested on the next line is
    // cleared by this very call.
    EXPECT_TRUE(again.onButton(100, skin::kUnchecked));
    EXPECT_FALSE(navigationState().showMainScreen);
    // Other music requests may stand around number 0, so the whole list is searched instead of its
    // last entry.
    EXPECT_NE(std::find(ms.music.begin(), ms.music.end(), 0), ms.music.end());
}

// The failed picture, the end picture and the missions' own picture each have their own colour, so
// one pixel shows which of them a campaign screen chose.
class CampaignTest : public MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        makeDirs("Menu/Movies");
        makeDirs("Menu/Bmp/Campaign");
        // Four bytes are enough for a movie file here, since the tests look at the requests kept
        // in ms.movies. No file is written for the second historical campaign, which the
        // missing-movie check relies on.
        for (const char* f : {"viet_su.wve", "ger_su.wve"}) writeText(std::string("Menu/Movies/") + f, "SCHl");
        writeBmp("Menu/Bmp/Campaign/Future1Failed.bmp", 380, 285, 0x000080);
        writeBmp("Menu/Bmp/Campaign/Future1End.bmp", 380, 285, 0x008000);
        writeBmp("Resource/C1.bmp", 380, 285, 0x800000);
        ms.sets[shellnames::HISTORICAL_VIETNAM] = {row("V1", "\\C1", true, false, false)};
        ms.sets[shellnames::FUTURE_GERMANY] = {row("G1", "\\C1", true, false, false),
                                              row("G2", "\\C1", true, false, false)};
    }
};

TEST_F(CampaignTest, TheHistoricalMoviePlaysOnTheFirstVisitOnly) {
    open(4);
    auto& c = screen<ScreenCampaign>();
    ASSERT_EQ(ms.movies.size(), 1u);
    EXPECT_EQ(ms.movies[0].file, "Menu\\Movies\\viet_su.wve");
    EXPECT_EQ(ms.movies[0].window, c.movieWnd().window());
    EXPECT_FALSE(ui::isVisible(c.infoPane().window()));
    // The flag is already cleared while the movie is still playing, so coming back to the screen
    // later does not start it again.
    EXPECT_EQ(setting("History1", "PlayMovie"), "0");
    // The campaign's theme, then the stop for the movie (the shell's own restarts aside).
    std::vector<int> themes;
    for (int t : ms.music)
        if (t != 5) themes.push_back(t);
    EXPECT_EQ(themes, (std::vector<int>{3, 6}));
    // The movie ends by itself: the pane comes back with the campaign's music.
    ms.playing = false;
    // The screen learns that a movie has ended by asking in update. Without this call it would
    // still count as playing and the pane would stay hidden.
    c.update();
    EXPECT_FALSE(c.moviePlaying());
    EXPECT_TRUE(ui::isVisible(c.infoPane().window()));
    EXPECT_EQ(ms.music.back(), 3);
    go(0);
    go(4);
    EXPECT_EQ(ms.movies.size(), 1u) << "the second visit plays none";
    // Its button plays it, and stops it; Load stops it first, then loads.
    auto& again = screen<ScreenCampaign>();
    // One button both starts and stops the movie, depending on whether it is playing, so three
    // presses leave it running for the Load check.
    press(again.playMovieButton());
    EXPECT_TRUE(again.moviePlaying());
    press(again.playMovieButton());
    EXPECT_FALSE(again.moviePlaying());
    press(again.playMovieButton());
    // The count is taken just before Load is pressed, so that the stops made by the movie button
    // do not satisfy the check below.
    const int stops = ms.movieStops;
    press(again.loadButton());
    EXPECT_FALSE(again.moviePlaying());
    EXPECT_GT(ms.movieStops, stops);
    EXPECT_EQ(ms.checked, std::vector<std::string>{"V1"});
    // A missing movie file plays nothing.
    go(0);
    // With the flag set to 1 this campaign would play its movie on entry; the absent file is what
    // keeps it from doing so.
    setSetting("History2", "PlayMovie", "1");
    go(5);
    EXPECT_FALSE(screen<ScreenCampaign>().moviePlaying());
}

TEST_F(CampaignTest, AFailedFutureCampaignStartsAgainAndOffersItsCurrentMission) {
    // The last number is the campaign's state as these tests use it: 0 not started, 1 active, 2
    // failed. The name before it is the current mission.
    ms.campaigns[shellnames::FUTURE_GERMANY] = ShellCampaignInfo{"", "G2", 2};
    open(6);
    auto& f = screen<ScreenCampaignFuture>();
    EXPECT_NE(f.missionPicture().find("Future1Failed"), std::string::npos);
    ASSERT_TRUE(f.missionInfoPane().picture());
    EXPECT_EQ(f.missionInfoPane().picture()->colourAt(5, 5), 0x000080u);
    ASSERT_NE(f.startButton().window(), nullptr);
    EXPECT_FALSE(f.startButton().isDisabled());
    EXPECT_FALSE(ui::isVisible(f.loadButton().window()));
    EXPECT_TRUE(ms.movies.empty()) << "only a campaign not started plays its movie";
    press(f.startButton());
    EXPECT_EQ(ms.started, std::vector<std::string>{shellnames::FUTURE_GERMANY});
    // After the start and one update the screen has changed over: the start button's window is
    // gone, Load has appeared, and the failure picture has given way to the mission's own.
    f.update();
    EXPECT_EQ(f.startButton().window(), nullptr);
    EXPECT_TRUE(ui::isVisible(f.loadButton().window()));
    EXPECT_FALSE(f.loadButton().isDisabled());
    EXPECT_EQ(f.missionInfoPane().picture()->colourAt(5, 5), 0x800000u);
    press(f.loadButton());
    // G2 is the second row of the set, so this shows that Load takes the campaign's current
    // mission and not the first in the list.
    EXPECT_EQ(ms.checked, std::vector<std::string>{"G2"});
}

TEST_F(CampaignTest, AFutureCampaignNotStartedPlaysItsMovieAndAClientMayNotStart) {
    ms.campaigns[shellnames::FUTURE_GERMANY] = ShellCampaignInfo{"", "", 0};
    ms.multiplayer = true;
    open(6);
    auto& f = screen<ScreenCampaignFuture>();
    ASSERT_EQ(ms.movies.size(), 1u);
    EXPECT_EQ(ms.movies[0].file, "Menu\\Movies\\ger_su.wve");
    EXPECT_TRUE(f.startButton().isDisabled());
    // Leaving for the menu and coming back makes the screen read the campaign information that was
    // changed in between.
    go(0);
    // Active at a client: Load is shown but disabled; an unknown current mission also disables it.
    ms.campaigns[shellnames::FUTURE_GERMANY] = ShellCampaignInfo{"", "G1", 1};
    go(6);
    EXPECT_TRUE(screen<ScreenCampaignFuture>().loadButton().isDisabled());
    go(0);
    // Multiplayer is switched off again so that the unknown mission name is the one remaining
    // reason for Load to be disabled.
    ms.multiplayer = false;
    ms.campaigns[shellnames::FUTURE_GERMANY] = ShellCampaignInfo{"", "Unknown", 1};
    go(6);
    auto& g = screen<ScreenCampaignFuture>();
    EXPECT_TRUE(g.loadButton().isDisabled());
    EXPECT_NE(g.missionPicture().find("NoMissionInfo"), std::string::npos);
}

// The two exit pictures differ in colour, so the tests can tell which file each of the window's
// pictures was loaded from.
class DemoTest : public MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        makeDirs("Menu/Bmp/Demo");
        writeBmp("Menu/Bmp/Demo/Exit1.bmp", 600, 400, 0x102030);
        writeBmp("Menu/Bmp/Demo/Exit2.bmp", 600, 400, 0x302010);
    }
};

TEST_F(DemoTest, TheButtonsReactToACompletedClickOnly) {
    open(29);
    auto& one = screen<ScreenDemoIntro1>();
    for (int code : {skin::kPushed, skin::kReleased, skin::kChecked}) EXPECT_TRUE(one.onButton(2101, code));
    // Draining first matters: a screen change wrongly queued by one of the three other codes would
    // come through here and fail the check.
    drain();
    EXPECT_EQ(shell->getCurrentScreenId(), 29);
    EXPECT_FALSE(one.onButton(2101, skin::kClicked));
    drain();
    ASSERT_EQ(shell->getCurrentScreenId(), 30);
    auto& two = screen<ScreenDemoIntro2>();
    EXPECT_TRUE(two.onButton(2103, skin::kPushed));
    EXPECT_TRUE(ms.checked.empty());
    EXPECT_FALSE(two.onButton(2103, skin::kClicked));
    EXPECT_EQ(ms.checked, std::vector<std::string>{"DemoMission"});
    // An identifier that belongs to no button is passed on with true, even for a completed click.
    EXPECT_TRUE(two.onButton(9999, skin::kClicked));
}

TEST_F(DemoTest, TheExitScreenEndsTheProgramOnTheSecondClickOrKey) {
    struct Case {
        uint32_t first, second;
    };
    for (const Case c : {Case{ui::WM_LBUTTONDOWN, ui::WM_LBUTTONDOWN}, Case{ui::WM_KEYDOWN, ui::WM_LBUTTONDOWN}}) {
        // The counter outlives the shell, so it has to start from zero for each case.
        ms.exits = 0;
        open(31);
        auto& e = screen<ScreenDemoExit>();
        ExitWnd& w = e.exitWnd();
        ASSERT_NE(w.window(), nullptr);
        // The exit window takes the focus during the shell's update, and keyboard messages go to
        // the window with the focus.
        shell->update();
        EXPECT_EQ(ui::getFocus(), w.window());
        EXPECT_TRUE(w.showingFirst());
        EXPECT_EQ(w.firstPicture().colourAt(5, 5), 0x102030u);
        EXPECT_EQ(w.secondPicture().colourAt(5, 5), 0x302010u);
        ui::send(w.window(), c.first, 0, 0);
        EXPECT_FALSE(w.showingFirst());
        EXPECT_EQ(ms.exits, 0);
        ui::send(w.window(), c.second, 0, 0);
        // The closing input is sent a second time on purpose: further clicks must not add another
        // exit request.
        ui::send(w.window(), c.second, 0, 0);
        EXPECT_EQ(ms.exits, 1) << "one request";
        // Focus taken elsewhere comes back on the next idle pass.
        ui::setFocus(shell->window());
        e.update();
        EXPECT_EQ(ui::getFocus(), w.window());
        shell.reset();
        drain();
    }
}

// The name is 64 characters long: 10 for the folders, 50 letters and 4 for the extension. Cut to
// 49 it keeps 39 of the letters and loses ".bmp", yet the window is still created.
TEST_F(DemoTest, TheSecondPictureNameIsCutToFortyNine) {
    const std::string name = "\\Bmp\\Demo\\" + std::string(50, 'n') + ".bmp";
    writeText("Cut.ini", "[S]\r\nExitBmp2Back=" + name + "\r\n");
    // The layout file has just been written, so the cache is emptied for its values to be read
    // from disk.
    clearLayoutCache();
    open(0);
    ExitWnd w;
    ASSERT_TRUE(w.create(shell->window(), ui::Rect{0, 0, 10, 10}, 2104, "Cut.ini", "S"));
    EXPECT_EQ(w.secondPictureName(), name.substr(0, 49));
}

TEST_F(MissionFixture, PictureWindowCreatesOnceAndShowsWhatItLoaded) {
    open(0);
    writeBmp("P.bmp", 40, 30, 0x123456);
    PictureWnd p;
    // The return value tells whether a window could show the picture, not whether it was loaded:
    // the call answers false, but the picture is there afterwards.
    EXPECT_FALSE(p.setPicture("P.bmp")) << "no window yet";
    ASSERT_TRUE(p.picture());
    ASSERT_TRUE(p.create(shell->window(), 10, 10, 30, 30, 5));
    const ui::Handle first = p.window();
    // A second create is refused and must leave the first window's handle in place.
    EXPECT_FALSE(p.create(shell->window(), 0, 0, 50, 50, 6));
    EXPECT_EQ(p.window(), first);
    // The picture is cut at the window's size on paint.
    ui::updateNow(p.window(), false);
    auto buffer = g2::existingWindowBuffer(p.window());
    ASSERT_TRUE(buffer);
    // The window runs from 10 to 30, so it is 20 wide and (19, 19) is its last pixel, while the
    // picture itself measures 40 by 30.
    EXPECT_EQ(buffer->width(), 20);
    EXPECT_EQ(buffer->colourAt(19, 19), 0x123456u);
    // A failed load also drops the picture shown before, so the window does not go on showing an
    // outdated one.
    EXPECT_FALSE(p.setPicture("Missing.bmp"));
    EXPECT_FALSE(p.picture());
    EXPECT_FALSE(p.setBitmap(nullptr));
}

TEST_F(MissionFixture, GridLabelsFillTwoColumnsOverTheBackground) {
    open(0);
    writeBmp("Grid.bmp", 200, 100, 0x202020);
    // Section G is complete; NoStep lacks its yStep and Signed has a negative xStart. Both of the
    // latter must make create fail.
    writeText("Grid.ini", "[G]\r\nxStart=10\r\nyStart=5\r\nxStep=100\r\nyStep=20\r\n[NoStep]\r\nxStart=1\r\nyStart=1\r\nxStep=1\r\n"
                          "[Signed]\r\nxStart=-1\r\nyStart=1\r\nxStep=1\r\nyStep=1\r\n");
    clearLayoutCache();
    GridLabelWnd g;
    ASSERT_TRUE(g.create(shell->window(), 0, 0, 200, 100, 7, "Grid.ini", "G"));
    ASSERT_TRUE(g.setBackground("Grid.bmp"));
    // A null array is allowed together with a count of zero and still composes the background,
    // which the colour set below proves pixel by pixel.
    g.drawLabels(nullptr, 0);
    ASSERT_TRUE(g.composed());
    std::set<uint32_t> colours;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) colours.insert(g.composed()->colourAt(x, y));
    EXPECT_EQ(colours, std::set<uint32_t>{0x202020u}) << "the bare background";
    const std::string texts[5] = {"A", "B", "C", "D", "EEEE"};
    g.drawLabels(texts, 5);
    // Each column holds four labels. Label 4 therefore starts the second one at x = 10 + 100 and y
    // = 5, while label 3 ends the first at y = 5 + 3 * 20 = 65.
    EXPECT_EQ(g.labelPosition(4).x, 110);
    EXPECT_EQ(g.labelPosition(4).y, 5);
    EXPECT_EQ(g.labelPosition(3).y, 65);
    // The fifth text is drawn at the top of the second column, nothing below it there.
    int white = 0, whiteBelow = 0;
    // The second column begins at x = 110, and its first row ends at y = 5 + 20 = 25. White pixels
    // are counted above and below that line separately.
    for (int y = 0; y < 100; ++y)
        for (int x = 110; x < 200; ++x)
            if (g.composed()->colourAt(x, y) == 0xFFFFFFu) (y < 25 ? white : whiteBelow)++;
    EXPECT_GT(white, 0);
    EXPECT_EQ(whiteBelow, 0);
    for (const char* section : {"NoStep", "Signed"}) {
        GridLabelWnd bad;
        EXPECT_FALSE(bad.create(shell->window(), 0, 0, 10, 10, 8, "Grid.ini", section)) << section;
        EXPECT_NE(bad.window(), nullptr) << "the window stays";
    }
}

// The texts are reached by position, so a name inserted or removed would shift those after it. The
// samples spread over the list catch such a shift, and they also fix the exact spelling and
// capitals.
TEST(ShellNames, TheHundredAndTenTextsInTheirOrder) {
    const auto& all = shellnames::allNames();
    // Each pointer is checked before the lines below dereference some of them.
    for (const std::string* s : all) ASSERT_NE(s, nullptr);
    EXPECT_EQ(*all[0], "Training - Basic");
    EXPECT_EQ(*all[10], "Single Missions - Single");
    EXPECT_EQ(*all[14], "Single Missions");
    EXPECT_EQ(*all[19], "Multiplayer - AllOutWar");
    EXPECT_EQ(*all[53], "Aim7B");
    EXPECT_EQ(*all[55], "AIM7M");
    EXPECT_EQ(*all[86], "NAPLAM");
    EXPECT_EQ(*all[87], "My Callsign");
    EXPECT_EQ(*all[95], "F-117");
    EXPECT_EQ(*all[96], "Blue");
    EXPECT_EQ(*all[109], "KC135");
    // The names serve as keys for the mission sets, so two equal ones would share a single entry.
    EXPECT_NE(shellnames::FUTURE_GERMANY, shellnames::SINGLE_MISSION_SETS[1]);
}

}  // namespace
