// The debriefing and the pilot records on the null host: recording services for the debrief, the
// career and the pilot store, the sample layouts, and each panel's draw log.
#include <cmath>

#include "ShellTestSupport.h"
#include "shell/AnnouncementDlg.h"
#include "shell/ChartDRWnd.h"
#include "shell/ChartFLWnd.h"
#include "shell/ChartPPWnd.h"
#include "shell/DossierWnd.h"
#include "shell/LossesWnd.h"
#include "shell/MisLogWnd.h"
#include "shell/MissionStatisticsWnd.h"
#include "shell/NewPilotDlg.h"
#include "shell/RanksWnd.h"
#include "shell/RecordServices.h"
#include "shell/ScreenDebrief.h"
#include "shell/ScreenPlaybackLastMission.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/StatWnd.h"
#include "shell/SummaryWnd.h"
#include "shell/SummaryWndAOW.h"
#include "shell/WeaponTableWnd.h"
#include "platform/video/png.h"
#include "ui/ScrollHook.h"
#include "ui/SkinNotify.h"
#include "tests/support/GoldenPicture.h"

using namespace shelltest;

namespace {

// Answers the counted-list calls of the interface in the usual two steps. With a null buffer it
// only reports the size; with a buffer too small it reports the size needed, copies nothing and
// fails; otherwise it copies and sets the count to what was written. With three records and a
// count of 2, the count becomes 3 and the result is false.
template <class T>
bool give(const std::vector<T>& from, T* to, int& count) {
    // The comma operator does the assignment first and then yields true as the result. The same
    // form is used in many one-line methods of the fakes below.
    if (!to) return count = int(from.size()), true;
    if (count < int(from.size())) return count = int(from.size()), false;
    for (size_t i = 0; i < from.size(); ++i) to[i] = from[i];
    count = int(from.size());
    return true;
}

// Answers each query from a public field that a test fills in, normally before it builds the panel
// that will read it. Nothing is computed or checked for consistency here, so totals and
// percentages have to be given to agree with the lists. The pilot commands also note themselves in
// calls, in the order they arrive, so that tests can check the sequence.
class FakeRecords : public RecordServices {
public:
    // The summary is filled in whether or not the mission counts as decided; only the return value
    // tells the two apart.
    bool getMissionSummary(DebriefSummary& out) override { return out = summary, decided; }
    bool getMissionSummaryLines(DebriefEventLine* l, int& n) override { return give(summaryLines, l, n); }
    bool getMissionLog(ResultLine* l, int& n) override { return give(log, l, n); }
    bool getAllOutWarScores(PlayerScore* p, int& n) override { return give(players, p, n); }
    bool getDebriefAnnouncements(DebriefAward* a, int& n) override { return give(awards, a, n); }
    bool getMissionKills(KillGroup* g, int& n) override { return give(kills, g, n); }
    bool getMissionKillScores(int parts[4]) override {
        for (int i = 0; i < 4; ++i) parts[i] = scores[i];
        return true;
    }
    bool getMissionAircraftStats(ControlledObject* o, int& n) override { return give(controlled, o, n); }
    bool getMissionFlightTotals(ControlTotals& t) override { return t = totals, true; }
    bool isLastMissionRecorded() override { return recorded; }
    // An empty string stands for having no rank picture, and makes the query fail. The end movie
    // and the chosen file below follow the same rule.
    bool careerQuery(std::string& icon) override { return icon = rankIcon, !rankIcon.empty(); }
    bool getCampaignEndMovie(std::string& m) override { return m = movie, !movie.empty(); }
    bool isAllOutWarMission(const std::string&) override { return allOutWar; }
    bool getCareerWeaponStats(WeaponStatEntry* w, int& n) override { return give(weapons, w, n); }
    bool getCareerLossCauses(DeathCauseEntry* c, int& n) override { return give(causes, c, n); }
    void getCareerRatioHistory(FlightLevelRatio* p, int& n) override { give(ratios, p, n); }
    bool getCareerAircraftStats(UsageEntry* u, int& n) override { return give(usage, u, n); }
    bool getCareerKills(SubcategoryTally* t, int& n) override { return give(tallies, t, n); }
    bool getCareerRanks(AwardEntry* r, int& n) override { return give(ranks, r, n); }
    bool getMissionCategoryStats(MissionSetStats* s, int& n) override { return give(sets, s, n); }
    bool listPilots(PilotInfo* p, int& n) override { return give(pilots, p, n); }
    // The current pilot is kept by name and looked up on each call. If the name matches no pilot,
    // for instance just after that pilot was deleted, the call fails and leaves the output as it
    // was.
    bool getCurrentPilot(PilotInfo& p) override {
        for (const PilotInfo& x : pilots)
            if (x.name == current) return p = x, true;
        return false;
    }
    // The name is not checked against the list, so a test can see exactly what the panel asked
    // for.
    bool selectPilot(const std::string& name) override { return current = name, calls.push_back("select " + name), true; }
    // Only notes the request; the stored pilot keeps his old picture. Tests therefore look at the
    // call text and not at the pilots list.
    bool updateCurrentPilot(const PilotInfo& p) override {
        calls.push_back("update " + p.name + " " + p.pictureFile);
        return true;
    }
    // The new pilot goes to the end of the list with the lowest figures and no picture, and is not
    // made current. That takes a separate selectPilot call.
    bool createPilot(const std::string& name, const std::string& callsign) override {
        calls.push_back("create " + name + " " + callsign);
        pilots.push_back({name, callsign, "2nd Lt", 0, 0, 0, "", ""});
        return true;
    }
    // Leaves current naming the deleted pilot, so getCurrentPilot fails until another one is
    // selected.
    bool deletePilot(const std::string& name) override {
        calls.push_back("delete " + name);
        std::erase_if(pilots, [&](const PilotInfo& p) { return p.name == name; });
        return true;
    }
    // Stands for the file dialog: an empty chosenFile is the user's cancel.
    bool chooseFileToOpen(const std::string&, const std::string&, std::string& path) override {
        return path = chosenFile, !chosenFile.empty();
    }
    bool sendScoreReport() override { return ++reports, true; }

    DebriefSummary summary;
    bool decided = true, recorded = true, allOutWar = false;
    std::string rankIcon;  // the current rank's picture, a file of the resource folder
    std::vector<DebriefEventLine> summaryLines, log;
    std::vector<PlayerScore> players;
    std::vector<DebriefAward> awards;
    std::vector<KillGroup> kills;
    int scores[4] = {};
    std::vector<ControlledObject> controlled;
    ControlTotals totals;
    std::string movie, chosenFile, current;
    std::vector<WeaponStatEntry> weapons;
    std::vector<DeathCauseEntry> causes;
    std::vector<FlightLevelRatio> ratios;
    std::vector<UsageEntry> usage;
    std::vector<SubcategoryTally> tallies;
    std::vector<AwardEntry> ranks;
    std::vector<MissionSetStats> sets;
    std::vector<PilotInfo> pilots;
    std::vector<std::string> calls;
    int reports = 0;
};

// Adds a movie player that has no clock. A movie started here plays until stopMoviePlayback is
// called, so a test decides when it ends, and the file's content is never looked at.
class MovieServices : public FakeServices {
public:
    void startMoviePlayback(ui::Handle, int, int, int, int, const std::string& file) override {
        movies.push_back(file);
        playing = true;
    }
    void stopMoviePlayback() override { playing = false, ++stops; }
    bool isMoviePlaying() override { return playing; }
    // Keeps the name it was asked about, so that a test can tell that a mission was checked and
    // which one.
    bool checkMissionStatus(const std::string& m) override { return checked.push_back(m), true; }
    bool getSelectedMissionName(std::string& n) override { return n = "Single1.pms", true; }
    std::vector<std::string> movies, checked;
    bool playing = false;
    int stops = 0;
};

// Puts the two fakes and a bitmap cache in place for each test. The panels vector is declared
// last, so it is destroyed first, while the cache and the services its panels may use still exist.
class DebriefTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Installed after the base SetUp, so that s is the one in force even if the base installs
        // services of its own.
        setShellServices(&s);
        setRecordServices(&r);
        // The layouts are generated once per process because each one runs an external program.
        // The flag is set only after every step has passed; a failed assertion leaves SetUp early,
        // and the next test tries again.
        static bool generated = false;
        if (!generated) {
            for (const char* layout : {"ScreenDebrief", "dlgNew", "ScreenSpecial", "screenMPConn"}) {
                const std::string cmd =
                    std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout + ".ui Menu >/dev/null";
                ASSERT_EQ(std::system(cmd.c_str()), 0) << layout;
            }
            ASSERT_TRUE(plat::fs::makeDirs("Menu/DAT"));
            const std::string strings = std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini";
            std::string text;
            ASSERT_TRUE(plat::fs::readFile(strings, text));
            ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/strings.ini", text));
            generated = true;
        }
        // Done for every test, because some tests write layouts of their own and a parsed copy
        // must not carry over to the next one.
        clearLayoutCache();
        BitmapCache::setShared(&cache);
    }
    void TearDown() override {
        setRecordServices(nullptr);
        ShellFixture::TearDown();
        // The shared pointer refers to a member of this fixture, so it must not outlive it. It is
        // cleared only if it still points here, which leaves a cache set by someone else alone.
        if (BitmapCache::shared() == &cache) BitmapCache::setShared(nullptr);
    }
    // Opens the shell on screen 0 and moves on to the debrief. The cast is unchecked, so the
    // number must be one that leads to a ScreenDebrief; the tests use 22 and 23. Whatever the
    // screen should find in r and s has to be set before this call.
    ScreenDebrief& debrief(int id = 22) {
        open(0);
        go(id);
        return *static_cast<ScreenDebrief*>(shell->currentScreen());
    }
    // Creates and paints a panel, then hands it over to the fixture. The reference is taken before
    // the move and stays good as the vector grows, because the vector holds pointers and not the
    // panels themselves. A failed create is reported but does not stop the test.
    template <class P>
    P& make(std::unique_ptr<P> p, const char* layout = "Menu/DAT/ScreenDebrief.ini") {
        EXPECT_TRUE(p->create(main, {0, 0, 530, 460}, layout));
        p->paintNow();
        auto& ref = *p;
        panels.push_back(std::move(p));
        return ref;
    }
    MovieServices s;
    FakeRecords r;
    BitmapCache cache;
    std::vector<std::unique_ptr<PilotRecordPanel>> panels;
};

// A picture against its golden (VEXA_UPDATE_GOLDENS=1 writes it).
void compareGolden(const g2::BitmapPtr& b, const std::string& name) {
    expectGoldenPicture(b, VEXA_TEST_DATA "/shell/golden", name);
}

// Fills only the slots the tests need: 0 and 2 are the two halves of the title, 4 the message and
// 5 the picture. The dialog joins the halves with a space, as in "Lt Ann".
DebriefAward award(const std::string& title1, const std::string& title2, const std::string& text, const std::string& pic) {
    DebriefAward a;
    a.texts[0] = title1, a.texts[2] = title2, a.texts[4] = text, a.texts[5] = pic;
    return a;
}

TEST_F(DebriefTest, TheModeAndTheSessionChooseCategoriesAndCommands) {
    // The first five flags are the situation and the last five the expected buttons and list. Each
    // row after the first differs from "ordinary" in one respect. For playback and replay the
    // column says whether the button exists at all, while the three names ending in On say whether
    // the control is enabled.
    struct Case {
        const char* what;
        bool aow, recorded, mp, host, reporting;
        int id;
        int categories;
        bool playback, replay, replayOn, continueOn, listOn;
    } cases[] = {
        {"ordinary", false, true, false, false, false, 22, 5, true, true, true, true, true},
        {"all-out war", true, true, false, false, false, 22, 2, true, false, false, true, true},
        {"not recorded", false, false, false, false, false, 22, 5, false, true, true, true, true},
        {"host", false, true, true, true, false, 22, 5, true, true, false, true, true},
        {"client", false, true, true, false, false, 23, 5, true, true, false, false, true},
        {"score reporting", false, true, false, false, true, 22, 5, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The situation has to be complete before the screen is opened, since the screen picks its
        // categories and buttons from it.
        r.allOutWar = c.aow, r.recorded = c.recorded;
        s.multiplayer = c.mp, s.host = c.host, s.scoreReporting = c.reporting;
        ScreenDebrief& d = debrief(c.id);
        // The client's row opens number 23, yet the screen still gives its own number as 22.
        EXPECT_EQ(d.getScreenId(), 22);
        EXPECT_EQ(d.categoryCount(), c.categories);
        EXPECT_EQ(d.categoryList().getCount(), c.categories);
        EXPECT_EQ(d.categoryName(0), "Summary");
        EXPECT_EQ(d.button(ScreenDebrief::kPlayback).window() != nullptr, c.playback);
        EXPECT_EQ(d.button(ScreenDebrief::kReplay).window() != nullptr, c.replay);
        // The enabled state is looked at only when the button has a window, so in the all-out war
        // row replayOn goes untested.
        if (c.replay) {
            EXPECT_EQ(!d.button(ScreenDebrief::kReplay).isDisabled(), c.replayOn);
        }
        EXPECT_EQ(!d.button(ScreenDebrief::kContinue).isDisabled(), c.continueOn);
        EXPECT_EQ(ui::isEnabled(d.categoryList().window()), c.listOn);
        EXPECT_EQ(r.reports, c.reporting ? 1 : 0);
        for (int i = 0; i < d.categoryCount(); ++i) EXPECT_EQ(d.panel(i).visible(), i == 0) << i;
        // The shell is taken down and its messages are worked off before the next row changes the
        // services, so nothing of the old screen runs against the new settings. The report count
        // starts again from zero for the same reason.
        shell.reset();
        drain();
        r.reports = 0;
    }
}

// In a session the shell's LEAVE stands on the debrief beside the panels, none of which hides
// any part of it.
TEST_F(DebriefTest, LeaveStandsClearOfThePanelsInASession) {
    s.multiplayer = true, s.host = true;
    ScreenDebrief& d = debrief();
    const ui::Handle leave = shell->quitSessionButton().window();
    ASSERT_NE(leave, nullptr);
    ASSERT_TRUE(ui::isVisible(leave));
    const ui::Rect l = ui::getWindowRect(leave);
    for (int i = 0; i < d.categoryCount(); ++i) {
        const ui::Rect p = ui::getWindowRect(d.panel(i).window());
        // Two rectangles are apart if one lies wholly to the side of, above or below the other.
        // Right and bottom are exclusive, so touching edges count as apart.
        EXPECT_TRUE(l.left >= p.right || l.right <= p.left || l.top >= p.bottom || l.bottom <= p.top)
            << "panel " << i << " (" << p.left << "," << p.top << ")-(" << p.right << "," << p.bottom << ") over LEAVE ("
            << l.left << "," << l.top << ")-(" << l.right << "," << l.bottom << ")";
    }
    const ui::Rect list = ui::getWindowRect(d.categoryList().window());
    EXPECT_TRUE(l.left >= list.right || l.top >= list.bottom);
}

TEST_F(DebriefTest, CategoriesShowOnePanelAndTheCommandsGoWhereTheyShould) {
    ScreenDebrief& d = debrief();
    // The list tells the screen of the change by message, so the queue is drained before the
    // panels are looked at.
    d.categoryList().setCurSel(1);
    drain();
    EXPECT_EQ(d.selectedCategory(), 1);
    EXPECT_FALSE(d.panel(0).visible());
    EXPECT_TRUE(d.panel(1).visible());
    // The mission's status is checked on the click, with the name the services give as the
    // selected mission. The return value is no sign of success: the Playback click below also
    // returns false and still changes the screen.
    EXPECT_FALSE(d.onButton(ScreenDebrief::kReplay, skin::kClicked));
    EXPECT_EQ(s.checked, std::vector<std::string>{"Single1.pms"});
    EXPECT_TRUE(d.onButton(ScreenDebrief::kReplay, skin::kPushed));
    EXPECT_FALSE(d.onButton(ScreenDebrief::kPlayback, skin::kClicked));
    drain();
    // Screen 24, the last mission's replay: the playback screen under its own number.
    EXPECT_NE(dynamic_cast<ScreenPlaybackLastMission*>(shell->currentScreen()), nullptr);
    EXPECT_EQ(shell->getCurrentScreenId(), 25);
}

// Continue goes back to the screen the mission was chosen on; a lobby (the special missions)
// only while the session lasts: a player who left it continues to the connection screen.
TEST_F(DebriefTest, ContinueReturnsToTheLobbyOnlyInASession) {
    for (bool session : {true, false}) {
        SCOPED_TRACE(session);
        s.multiplayer = true, s.host = true;
        open(0);
        go(13);
        // The saved screen is where Continue will lead, so the test makes sure the lobby was
        // remembered before it moves on to the debrief.
        ASSERT_EQ(shell->getSavedScreenId(), 13);
        go(22);
        // The session flag changes only once the debrief is up, as when a player leaves while
        // reading it. Continue has to go by the flag at the time of the click, not by its value
        // when the screen was opened.
        s.multiplayer = session;
        ScreenDebrief& d = *static_cast<ScreenDebrief*>(shell->currentScreen());
        EXPECT_FALSE(d.onButton(ScreenDebrief::kContinue, skin::kClicked));
        drain();
        EXPECT_EQ(shell->getCurrentScreenId(), session ? 13 : 26);
        shell.reset();
        drain();
    }
}

// Follows the dialog through its stages. The first update creates it and disables the shell; the
// second, with no movie running, shows the first award; each advance moves on by one, and the
// advance past the last award closes the dialog and enables the shell again.
TEST_F(DebriefTest, AnnouncementsFollowEachOtherOverADisabledShell) {
    ASSERT_TRUE(plat::fs::makeDirs("Resource"));
    // The dialog looks for the award's picture name without its extension, followed by
    // "Announcement.bmp": rank_lt.bmp becomes rank_ltAnnouncement.bmp. Nothing of that form is
    // written for m.bmp, so the second award shows the general medal picture.
    writeBmp("Resource/rank_ltAnnouncement.bmp", 40, 40, 0x00FF00);
    r.awards = {award("Lt", "Ann", "Congratulations", "rank_lt.bmp"), award("Canyon Star", "", "For valour", "m.bmp")};
    ScreenDebrief& d = debrief();
    EXPECT_EQ(d.announcements(), nullptr);
    d.update();
    AnnouncementDlg* a = d.announcements();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(ui::isEnabled(shell->window()));
    EXPECT_TRUE(a->moviePhase());
    // The title field does not exist during the movie phase; it is created when the first award is
    // shown.
    EXPECT_EQ(a->titleEdit().window(), nullptr);
    d.update();
    EXPECT_EQ(a->shown(), 0);
    EXPECT_EQ(a->title(), "Lt Ann");
    EXPECT_EQ(a->picture(), "Resource/rank_ltAnnouncement.bmp");
    EXPECT_NE(a->titleEdit().window(), nullptr);
    a->advance();
    EXPECT_EQ(a->shown(), 1);
    EXPECT_EQ(a->picture(), "Menu/bmp/Debrief/annMedal.bmp");
    a->advance();
    EXPECT_FALSE(a->alive());
    EXPECT_TRUE(ui::isEnabled(shell->window()));
}

TEST_F(DebriefTest, TheEndMoviePlaysFirstAndOkStopsIt) {
    ASSERT_TRUE(plat::fs::makeDirs("Menu/Movies"));
    // The movie only has to exist as a file, as the fake player never opens it.
    writeText("Menu/Movies/end.avi", "x");
    r.movie = "end.avi";
    const DebriefAward one[] = {award("Medal", "", "Done", "x.bmp")};
    // The constructor itself starts the movie and the music, so r.movie must be set before this
    // line.
    AnnouncementDlg a("Menu/DAT/ScreenDebrief.ini", "AnnouncementDlg", one, 1, main);
    EXPECT_EQ(s.movies, std::vector<std::string>{"Menu/Movies/end.avi"});
    EXPECT_EQ(s.music, std::vector<int>{6});
    a.update();
    EXPECT_EQ(a.shown(), -1) << "nothing shows while the movie plays";
    // While the movie plays, advancing stops it and does not move on to an award. The first award,
    // with its change of music, comes with the next update.
    a.advance();
    EXPECT_FALSE(s.playing);
    a.update();
    EXPECT_EQ(a.shown(), 0);
    EXPECT_EQ(s.music, (std::vector<int>{6, 5}));
}

TEST_F(DebriefTest, ADialogWithoutItsLayoutGivesTheShellBack) {
    // The section has a medal position but nothing else the dialog needs. Creation fails, and the
    // window it would have disabled must be left enabled, or the player could not go on. Later
    // calls of update and advance have to do nothing.
    writeText("Menu/Dat/broken.ini", "[AnnouncementDlg]\r\nPointMedal=1 1\r\n");
    clearLayoutCache();
    const DebriefAward one[] = {award("Medal", "", "Done", "x.bmp")};
    AnnouncementDlg a("Menu/Dat/broken.ini", "AnnouncementDlg", one, 1, main);
    EXPECT_FALSE(a.alive());
    EXPECT_TRUE(ui::isEnabled(main));
    a.update();
    a.advance();
    EXPECT_EQ(a.shown(), -1);
}

TEST_F(DebriefTest, TheSummaryShowsTheVerdictAndTheScores) {
    r.summary.resultText = "Mission accomplished";
    r.summary.resultCode = 2;
    r.summary.passed = true;
    // The total is worked out by hand: 120 - 30 + 50 = 140. The fake does no sums of its own.
    r.summary.killTotal = 120, r.summary.lossTotal = -30, r.summary.missionBonus = 50, r.summary.score = 140;
    DebriefEventLine l;
    l.set(0, 1, "A long result line that needs more than one line of the list to say what it says, and more");
    r.summaryLines = {l};
    auto& w = make(std::make_unique<SummaryWnd>());
    EXPECT_EQ(w.listSection(), "SummaryListPassed");
    // The verdict comes first in the list and the one event line after it, which is why there are
    // two items.
    ASSERT_EQ(w.items().size(), 2u);
    EXPECT_EQ(w.items()[0]->colorText, SummaryWnd::kOtherKind);
    EXPECT_EQ(w.items()[1]->colorText, SummaryWnd::kKind1);
    EXPECT_GT(w.items()[1]->bmpNormal.height(), w.items()[0]->bmpNormal.height()) << "the wrapped line is taller";
    EXPECT_EQ(w.textAt(w.rect(SummaryWnd::KillScoreRect))->text, "120");
    EXPECT_EQ(w.textAt(w.rect(SummaryWnd::PenaltyRect))->text, "No scoring");
    EXPECT_EQ(w.textAt(w.rect(SummaryWnd::TotalScoreRect))->text, "140");
    r.summary.multiplayer = true;  // no verdict: neutral whatever the passed byte says
    auto& n = make(std::make_unique<SummaryWnd>());
    EXPECT_EQ(n.listSection(), "SummaryListNeutral");
}

TEST_F(DebriefTest, GoldenSummaryOfAPassedMissionAndBarChart) {
    // The values go by position, in the order the fields are declared; a field added in the middle
    // would shift all the later ones.
    r.summary = {"Mission accomplished", 2, true, false, 120, -30, 50, 100, 140};
    DebriefEventLine a, b;
    a.set(0, 2, "All targets destroyed."), b.set(0, 1, "Austin 2 was shot down by an SA-8 while he covered the egress.");
    r.summaryLines = {a, b};
    auto& w = make(std::make_unique<SummaryWnd>());
    // The golden is composed from the main window, so the panel must be visible and freshly
    // painted before the picture is taken.
    w.show(true);
    drain();
    w.paintNow();
    g2::BitmapPtr frame = g2::composeWindow(main);
    compareGolden(frame, "debrief_summary");
    r.controlled = {{"F-16", 600, 1, 0.5f}, {"F/A-18", 1200, 7, 7.3f}};
    r.totals = {1800, 8, 0, 2.67f};
    ChartPPWnd pp("Menu/DAT/ScreenDebrief.ini", true);
    ASSERT_TRUE(pp.create());
    compareGolden(pp.picture(), "chart_bar");
}

TEST_F(DebriefTest, TheLogAndTheAllOutWarListFormatTheirFigures) {
    DebriefEventLine a, b;
    a.set(3725, 2, "Takeoff"), b.set(90000, 1, "Lost");
    r.log = {a, b};
    auto& log = make(std::make_unique<MisLogWnd>());
    ASSERT_EQ(log.items().size(), 2u);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the log drops the seconds. 90000
    // seconds are 25 hours, which shows that the hours do not start again after 24.
    EXPECT_EQ(log.items()[0]->firstColumn, "01:02");
    EXPECT_EQ(log.items()[1]->firstColumn, "25:00");
    EXPECT_EQ(log.items()[1]->colorText, MisLogWnd::kKind1);
    r.players = {{"Ann", 3, 2}, {"Bob", 2, 3}, {"Cy", 4, 0}};
    auto& aow = make(std::make_unique<SummaryWndAOW>());
    ASSERT_EQ(aow.items().size(), 3u);
    // 3 to 2 gives 1.5 with no trailing zero, 2 to 3 is rounded to 0.67, and a player without
    // losses gets words because there is nothing to divide by.
    EXPECT_EQ(aow.items()[0]->ratioText(), "1.5");
    EXPECT_EQ(aow.items()[1]->ratioText(), "0.67");
    EXPECT_EQ(aow.items()[2]->ratioText(), "no losses");
    // The top is 0 although this is the third row, so the rectangle is relative to its own row.
    EXPECT_EQ(aow.items()[2]->rectRatio, (ui::Rect{400, 0, 470, 28}));
}

TEST_F(DebriefTest, AMissingOffsetLeavesTheLogEmpty) {
    for (const char* offset : {"", "x", "0", "-5"}) {
        writeText("Menu/Dat/log.ini", std::string("[MisLogWnd]\r\noffset=") + offset + "\r\n");
        // The same file is rewritten on each pass. Without this the later passes would be given
        // the first one's parsed layout.
        clearLayoutCache();
        MisLogWnd w;
        EXPECT_FALSE(w.create(main, {0, 0, 100, 100}, "Menu/Dat/log.ini")) << offset;
        EXPECT_TRUE(w.items().empty());
    }
}

TEST_F(DebriefTest, FiguresFormatAsThePlayerReadsThem) {
    // Weapons (a table reads the texts of its empty cells).
    const WeaponTableWnd table;
    // Ten fired with four hits is 40%, and ten fired for two kills is 5.00 a kill.
    WeaponStatEntry w{"AIM9M", "AA Missile", 10, 2, 4, 40, 5.0f};
    EXPECT_EQ(WeaponTableWnd::weaponRow(w), (WeaponTableWnd::Row{"10", "40%", "2", "5.00"}));
    const auto groups = WeaponTableWnd::groupTotals({w, {"AGM65D", "AGMissiles", 4, 0, 1, 25, 0}, {"X", "Other", 9, 9, 9, 100, 1}});
    EXPECT_EQ(WeaponTableWnd::groupRow(groups[0]), (WeaponTableWnd::Row{"10", "40%", "2", "5.00"}));
    EXPECT_EQ(groups[3].name, "GuidedBomb");
    // The AGMissiles entry is counted in this group: one hit in four is 25%. With no kills there
    // is no rate per kill, so words take its place.
    EXPECT_EQ(WeaponTableWnd::groupRow(groups[3]), (WeaponTableWnd::Row{"4", "25%", "0", "no kills"}));
    EXPECT_EQ(WeaponTableWnd::groupRow(groups[1])[1], "no hits");
    EXPECT_EQ(WeaponTableWnd::advancedRow("AIM9M"), 7);
    // Weapon names are matched with their case, and -1 means that the name has no row.
    EXPECT_EQ(WeaponTableWnd::advancedRow("aim9m"), -1);
    // Times and ratios.
    EXPECT_EQ(MissionStatisticsWnd::successTime(3725), "02:05");
    EXPECT_EQ(MissionStatisticsWnd::successTime(-1), "00:00");
    // From 100 hours on the seconds are left out: 360300 seconds give "100:05". Below that all
    // three parts are shown, so 3725 seconds give "01:02:05".
    EXPECT_EQ(StatWnd::controlTime(100 * 3600 + 5 * 60), "100:05");
    EXPECT_EQ(StatWnd::controlTime(3725), "01:02:05");
    EXPECT_EQ(RanksWnd::promotionTime(100 * 3600 + 5 * 60), "100:05");
    // Here -1 marks a figure that does not exist. The two times then read 00:00 and the percentage
    // and ratios read as dashes, while counts that are really zero are printed as 0.
    MissionSetStats none{"Red Flag", 0, -1, -1, -1, -1.0f, 0, -1.0f, 0};
    EXPECT_EQ(MissionStatisticsWnd::figures(none),
              (std::vector<std::string>{"0", "00:00", "00:00", "--", "--", "0", "--", "0"}));
    // Picture names, with and without an extension.
    EXPECT_EQ(RanksWnd::pictureName("rank_lt.bmp", "PRRanks.bmp"), "rank_ltPRRanks.bmp");
    EXPECT_EQ(RanksWnd::pictureName("a", "PRRanks.bmp"), "aPRRanks.bmp");
    // Asked before the file is written, so the general medal picture is the answer. Once the file
    // exists, the same question gives the award's own picture.
    EXPECT_EQ(AnnouncementDlg::picturePath("Resource", "a"), "Menu/bmp/Debrief/annMedal.bmp");
    ASSERT_TRUE(plat::fs::makeDirs("Resource"));
    writeBmp("Resource/aAnnouncement.bmp", 4, 4, 0);
    EXPECT_EQ(AnnouncementDlg::picturePath("Resource", "a"), "Resource/aAnnouncement.bmp");
    // The charts' scales.
    // 205 units over an axis of 10: 20.5 a unit, not the 20 of integer division.
    const ChartScale bar = ChartDialog::verticalScale(205, 5, 4, {0.5, 7.3});
    // The largest value, 7.3, spread over five steps needs 1.46 a step. The step used is 2, which
    // takes the axis to 10.
    EXPECT_EQ(bar.step, 2);
    EXPECT_EQ(bar.axisMax, 10);
    const auto bars = ChartPPWnd::layoutBars({{"F-16", 0, 1, 0.5f}, {"F-18", 0, 7, 7.3f}}, -1, {0, 0, 300, 205}, 20, bar);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].fill, ChartPPWnd::Red);
    EXPECT_EQ(bars[1].fill, ChartPPWnd::Green);
    // 20.5 units times 7.3 is 149.65, cut to 149, so the bar starts at 56. The float is widened to
    // double here as well, so that both sides round alike.
    EXPECT_EQ(bars[1].top, 205 - int(20.5 * double(7.3f)));
    EXPECT_EQ(bars[1].label, "7.3");
    EXPECT_EQ(bars[2].name, "Total");
    // The total of -1 means that there were no losses. It still gets its bar, after those of the
    // aircraft.
    EXPECT_EQ(bars[2].fill, ChartPPWnd::NoLosses);
    // Without aircraft there is no total bar either, even though a total is passed in.
    EXPECT_TRUE(ChartPPWnd::layoutBars({}, 1, {0, 0, 300, 200}, 20, bar).empty());
    EXPECT_FALSE(ChartDialog::verticalScale(200, 0, 0, {1}).valid);
    // Up to 100 hours the axis ends on the next full ten, and 100 itself stays. Beyond that it
    // ends on the next hundred above, so 300 already gives 400. Zero hours still get an axis of
    // 10.
    for (auto [hour, axis] : {std::pair{37, 40}, {100, 100}, {250, 300}, {300, 400}, {0, 10}})
        EXPECT_EQ(ChartFLWnd::hourAxisMaximum(hour), axis) << hour;
    std::vector<PieCause> pie{{"SAM", 1, 33.33}, {"Gun", 1, 33.33}, {"AAM", 1, 33.34}};
    // The shares are cut to one decimal, which leaves 99.9. The missing tenth goes to the third
    // cause, so that the printed figures add up to 100.
    ChartDRWnd::normalise(pie);
    EXPECT_DOUBLE_EQ(pie[0].percentage, 33.3);
    EXPECT_NEAR(pie[2].percentage, 33.4, 1e-9);
    // The level of ratio one lies at y = 100, half way down a line from 0 to 200, so the cut falls
    // at x = 50. Since y grows downwards, the first half is the one above that level, and it is
    // green.
    const auto split = ChartFLWnd::splitAtOne({0, 0}, {100, 200}, 100);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_TRUE(split[0].green);
    EXPECT_EQ(split[0].to, (ui::Point{50, 100}));
    EXPECT_FALSE(split[1].green);
}

TEST_F(DebriefTest, ChartsWithUnusableLayoutsDrawNothing) {
    writeText("Menu/Dat/charts.ini",
              "[ChartPPWnd]\r\nRectInner=10 10 200 200\r\ntotalYLines=0\r\nnumbersXPosition=5\r\n"
              "[ChartFLWnd]\r\nRectInner=10 10 200 200\r\ntotalXLines=1\r\ntotalYLines=5\r\nscaleYNumbersXPosition=5\r\n"
              "[ChartDRWnd]\r\nRectInner=10 10 200 200\r\ndiameter=0\r\n");
    clearLayoutCache();
    // There are figures for the charts to draw, so the empty results below come from the layouts
    // and not from missing data. Creation still succeeds; only the drawing is left out.
    r.controlled = {{"F-16", 60, 1, 2.0f}};
    r.ratios = {{1, 2.0f}};
    ChartPPWnd pp("Menu/Dat/charts.ini", true);
    ASSERT_TRUE(pp.create());
    EXPECT_TRUE(pp.bars().empty());
    ChartFLWnd fl("Menu/Dat/charts.ini");
    ASSERT_TRUE(fl.create());
    EXPECT_TRUE(fl.segments().empty());
    ChartDRWnd dr("Menu/Dat/charts.ini", false);
    ASSERT_TRUE(dr.create());
    dr.render();
    EXPECT_TRUE(dr.texts().empty());
}

TEST_F(DebriefTest, TheSampleChartsDrawTheirFigures) {
    r.controlled = {{"F-16", 60, 1, 0.5f}, {"F-18", 60, 7, 7.3f}};
    r.totals = {120, 8, 0, 2.0f};
    ChartPPWnd pp("Menu/DAT/ScreenDebrief.ini", true);
    ASSERT_TRUE(pp.create());
    EXPECT_EQ(pp.bars().size(), 3u);
    EXPECT_EQ(pp.axisValues(), (std::vector<int>{0, 2, 4, 6, 8, 10}));
    r.causes = {{"SAM", 2, 100.0f}};
    ChartDRWnd dr("Menu/DAT/ScreenDebrief.ini", false);
    ASSERT_TRUE(dr.create());
    // The texts and the painted picture are read after an explicit render, whereas the bar chart
    // above has its bars as soon as it is created.
    dr.render();
    EXPECT_EQ(dr.texts(), (std::vector<std::string>{"SAM\r\n100.0%", "Total-2"}));
    ASSERT_NE(dr.lastPaint(), nullptr);
    const ui::Rect in = dr.inner();
    // The point lies off the centre, well inside the circle, and shows the fill itself.
    EXPECT_EQ(dr.lastPaint()->colourAt((in.left + in.right) / 2 + 50, (in.top + in.bottom) / 2 + 30), 0x0000FFu)
        << "a single cause fills the circle in the first colour";
}

TEST_F(DebriefTest, LossesColumnsLineUpAcrossTheKinds) {
    // Two groups of the first kind and seven of the second. The widest kind sets the column count
    // for all three, so even the third kind, with no records, has seven columns. The side total of
    // the first kind is 2 x 3 = 6 and the personal one 2 x 1 = 2.
    for (int i = 0; i < 2; ++i) r.kills.push_back({1, "Fighters" + std::to_string(i), "", 3, 1});
    for (int i = 0; i < 7; ++i) r.kills.push_back({2, "Tanks" + std::to_string(i), "", 1, 0});
    r.scores[3] = -1;
    auto& w = make(std::make_unique<LossesWnd>(true, true));
    EXPECT_EQ(w.columnCount(), 7);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w.kind(k).columns.size(), 7u) << k;
    EXPECT_EQ(w.kind(0).columns[1], w.kind(1).columns[1].left == w.kind(0).columns[1].left ? w.kind(0).columns[1] : ui::Rect{});
    EXPECT_EQ(w.kind(0).labels[0], "3xFighters0");
    EXPECT_EQ(w.kind(0).side, 6);
    EXPECT_EQ(w.kind(0).personal, 2);
    EXPECT_EQ(w.kind(2).records, 0);
    int noScoring = 0;
    for (const DrawnText& t : w.drawLog()) noScoring += t.text == "No scoring";
    EXPECT_EQ(noScoring, 3);
    // Only one group is left after this, yet the refreshed panel keeps its seven columns.
    r.kills.resize(1);
    w.refresh();
    EXPECT_EQ(w.columnCount(), 7) << "the count never falls";
}

TEST_F(DebriefTest, NewPilotNamesAreChecked) {
    const std::vector<std::string> existing{"Ann"};
    // The number is that of the message box, and 0 means accepted. With both fields empty the name
    // is reported first. Names that differ only in case count as the same, and characters such as
    // # or those of a path are refused. Sixteen letters are too many and fifteen are allowed; a
    // space inside the callsign is fine.
    struct Case {
        const char* name;
        const char* callsign;
        int message;
    } cases[] = {{"", "", 29},
                 {"A", "", 27},
                 {"ANN", "Viper", 28},
                 {"Bob", "Vi#per", 32},
                 {"../x", "Viper", 32},
                 {"ABCDEFGHIJKLMNOP", "Viper", 33},
                 {"Bob", "ABCDEFGHIJKLMNOP", 34},
                 {"ABCDEFGHIJKLMNO", "Red Viper", 0}};
    for (const Case& c : cases) {
        bool focusCallsign = false;
        EXPECT_EQ(NewPilotDlg::check(c.name, c.callsign, existing, focusCallsign), c.message) << c.name << "/" << c.callsign;
    }
}

TEST_F(DebriefTest, TheNewPilotDialogKeepsItsFieldsUntilTheyPass) {
    NewPilotDlg dlg({"Ann"});
    ASSERT_TRUE(dlg.create());
    ui::setWindowText(dlg.nameEdit().window(), "ann");
    ui::setWindowText(dlg.callsignEdit().window(), "Viper");
    // A refused name leaves the dialog open with both fields as typed. That is why only the name
    // is replaced below and the callsign is still there at the end.
    EXPECT_FALSE(dlg.onOk());
    EXPECT_EQ(services.boxNumbers().size(), 0u);
    EXPECT_EQ(s.boxNumbers(), std::vector<int>{28});
    ui::setWindowText(dlg.nameEdit().window(), "Bob");
    EXPECT_TRUE(dlg.onOk());
    EXPECT_EQ(dlg.name(), "Bob");
    EXPECT_EQ(dlg.callsign(), "Viper");
    EXPECT_EQ(dlg.result(), ui::IDOK);
}

// Answers the question for a new pilot directly, so that no modal dialog waits for input during
// the test.
class ScriptedDossier : public DossierWnd {
public:
    bool askNewPilot(std::string& name, std::string& callsign) override {
        name = "Cy", callsign = "Hawk";
        return true;
    }
};

class DossierTest : public DebriefTest {
protected:
    // Adds the pilot records layout and the pictures the dossier looks for. The base SetUp has
    // already emptied the layout cache, but this layout is generated after that, so the cache is
    // emptied once more at the end.
    void SetUp() override {
        DebriefTest::SetUp();
        const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/ScreenPilotRecords.ui Menu >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_TRUE(plat::fs::makeDirs("Menu/Bmp/PilotRecords"));
        for (int i = 1; i <= 3; ++i) writeBmp("Menu/Bmp/PilotRecords/PilotPhoto" + std::to_string(i) + ".bmp", 10, 12, 0x101010u * unsigned(i));
        writeBmp("imported.bmp", 10, 12, 0x00FFFF);
        clearLayoutCache();
    }
    // The dossier is created and painted at once, so the pilots and the current name must be in r
    // before this call.
    DossierWnd& dossier(std::unique_ptr<DossierWnd> d = std::make_unique<DossierWnd>()) {
        return make(std::move(d), "Menu/DAT/ScreenPilotRecords.ini");
    }
};

TEST_F(DossierTest, ASinglePilotIsAskedAboutAndKept) {
    r.pilots = {{"Ann", "Viper", "2nd Lt", 0, 0, 0, "", ""}};
    r.current = "Ann";
    // Yes to every question: the refusal must come from the panel and not from the answer. Box 30
    // asks, box 31 follows, and the pilot stays.
    s.answer = [](int) { return ui::IDYES; };
    DossierWnd& d = dossier();
    d.removePilot();
    EXPECT_EQ(s.boxNumbers(), (std::vector<int>{30, 31}));
    EXPECT_EQ(r.pilots.size(), 1u);
}

TEST_F(DossierTest, PhotosStepAndTheImportedOneIsStoredOnASwitch) {
    r.pilots = {{"Ann", "Viper", "2nd Lt", 10, 2, 3725, "[None]", ""},
                {"Bob", "Hawk", "Lt", 5, 1, 60, "Menu\\bmp\\PilotRecords\\PilotPhoto2.bmp", ""}};
    r.current = "Bob";
    DossierWnd& d = dossier();
    EXPECT_EQ(d.photoPath(1), r.pilots[1].pictureFile);
    EXPECT_EQ(d.currentIndex(), 1);
    EXPECT_EQ(d.photoIndex(), 1) << "a stock photo opens as itself";
    // Three stock photos and one slot for an imported picture, which is at index 3 and empty until
    // something is imported.
    EXPECT_EQ(d.photoCount(), 4);
    d.stepPhoto(-1);
    d.stepPhoto(-1);
    EXPECT_EQ(d.photoIndex(), 2) << "left from the first goes to the last stock photo; the empty slot is skipped";
    r.chosenFile = "imported.bmp";
    d.importPhoto();
    EXPECT_EQ(d.photoIndex(), 3);
    d.pilotList().setCurSel(0);
    d.onPilotSelected();
    // The update has to come before the selection, because it applies to whoever is current. The
    // other way round, Bob's new photo would be stored for Ann.
    EXPECT_EQ(r.calls[0], "update Bob imported.bmp");
    EXPECT_EQ(r.calls[1], "select Ann");
    EXPECT_EQ(d.photoIndex(), 0) << "[None] opens with the first stock photo";
    EXPECT_TRUE(d.drew("01:02:05"));
}

TEST_F(DossierTest, APilotMadeWithoutAPhotoShowsTheFirstStockPhotoAndHisRankPicture) {
    // The pilot store's own "none" for no photo, as a pilot it made holds it; the rank's
    // picture is a file of the resource folder, which is named without a final separator.
    r.pilots = {{"Ann", "Viper", "2nd Lt", 0, 0, 0, "none", ""}};
    r.current = "Ann";
    r.rankIcon = "rank_2ndlt.bmp";
    ASSERT_TRUE(plat::fs::makeDirs("Resource"));
    writeBmp("Resource/rank_2ndlt.bmp", 16, 8, 0x00C0A040);
    DossierWnd& d = dossier();
    EXPECT_EQ(d.photoIndex(), 0);
    EXPECT_TRUE(d.showsRank());
}

TEST_F(DossierTest, TheWeaponTableScrollsOnlyAViewTallerThanItself) {
    r.weapons = {{"AIM9M", "AA Missile", 10, 2, 4, 40, 5.0f}};
    WeaponTableWnd table;
    ASSERT_TRUE(table.create(main, {0, 0, 480, 400}, "Menu/DAT/ScreenPilotRecords.ini"));
    EXPECT_EQ(table.basicRows()[0], (WeaponTableWnd::Row{"10", "40%", "2", "5.00"}));
    EXPECT_EQ(table.advancedRows()[7], (WeaponTableWnd::Row{"10", "40%", "2", "5.00"}));
    ASSERT_NE(table.scroll().hook(), nullptr);
    // The hook reports 3 when both bars are shown, so the vertical bar counts as visible in that
    // case too.
    const auto barShown = [&] { return table.scroll().hook()->visible() == ui::SB_VERT || table.scroll().hook()->visible() == 3; };
    EXPECT_FALSE(barShown());
    // The basic view fits into the 400 units of height, while the advanced one with its row for
    // each weapon does not. One line of scrolling moves it by 10.
    table.setView(false);
    EXPECT_TRUE(barShown());
    ui::send(table.window(), ui::WM_VSCROLL, ui::SB_LINEDOWN, 0);
    EXPECT_EQ(table.scrollPos(), 10);
    // Plays the part of another pilot's record. Reloading must replace the totals and not add to
    // them, so the first group's row becomes empty again.
    r.weapons = {{"AG Gun", "AG Gun", 100, 0, 0, 0, 0}};
    table.reload();
    EXPECT_EQ(table.basicRows()[0], WeaponTableWnd::Row{}) << "the totals are the new pilot's only";
    EXPECT_EQ(table.advancedRows()[35][3], "no kills");
}

// At the layout's place the basic view is the table's own picture to its last row: its row names,
// and no bare black of the window under a picture shorter than the window.
TEST_F(DossierTest, TheWeaponTablesBasicViewFillsItsPlaceWithItsRowNames) {
    ui::Rect place;
    readIniRect(place, "Menu/DAT/ScreenPilotRecords.ini", "WeaponTableWnd", "rect");
    ASSERT_GT(place.height(), 0);
    WeaponTableWnd table;
    ASSERT_TRUE(table.create(main, {0, 0, place.width(), place.height()}, "Menu/DAT/ScreenPilotRecords.ini"));
    ui::updateNow(table.window(), true);
    const g2::BitmapPtr shown = g2::composeWindow(table.window());
    ASSERT_TRUE(shown);
    // Looks only at the left 140 columns, where the row names stand. Pure black would be window
    // left uncovered, and pixels whose two low colour bytes both exceed 120 are taken as
    // lettering.
    int black = 0, light = 0;
    for (int y = 0; y < shown->height(); ++y)
        for (int x = 0; x < 140; ++x) {
            const uint32_t c = shown->colourAt(x, y) & 0xFFFFFF;
            black += c == 0;
            light += (c & 0xFF) > 120 && (c >> 8 & 0xFF) > 120;
        }
    EXPECT_EQ(black, 0);
    EXPECT_GT(light, 50) << "no row names";
}

TEST_F(DossierTest, GoldenDossier) {
    r.pilots = {{"Ann", "Viper", "Captain", 1250, 12, 3725 * 3, "", ""}, {"Bob", "Hawk", "Lt", 5, 1, 60, "", ""}};
    r.current = "Ann";
    DossierWnd& d = dossier();
    d.show(true);
    drain();
    d.paintNow();
    compareGolden(g2::composeWindow(main), "dossier");
}

TEST_F(DossierTest, RemovingTheLastPilotMakesTheNewLastCurrentAndNewPilotsStartFresh) {
    r.pilots = {{"Ann", "Viper", "2nd Lt", 0, 0, 0, "", ""}, {"Bob", "Hawk", "Lt", 0, 0, 0, "", ""},
                {"Cat", "Lynx", "Lt", 0, 0, 0, "", ""}};
    r.current = "Cat";
    s.answer = [](int) { return ui::IDYES; };
    DossierWnd& d = dossier();
    d.removePilot();
    // The pilot is deleted first and the new last one selected after that; index 2 no longer
    // exists, so the current index moves back to 1.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"delete Cat", "select Bob"}));
    EXPECT_EQ(d.currentIndex(), 1);
    EXPECT_EQ(d.pilots().size(), 2u);
    // Emptied so that the first entry below belongs to the new pilot and not to the removal. The
    // second dossier works on the same fake and starts with the two pilots that are left.
    r.calls.clear();
    auto& n = static_cast<ScriptedDossier&>(dossier(std::make_unique<ScriptedDossier>()));
    n.newPilot();
    ASSERT_EQ(n.pilots().size(), 3u);
    // The rank and the flight time were set by the store when it made the pilot, so the panel must
    // have read its list again.
    EXPECT_EQ(n.pilots().back().rank, "2nd Lt");
    EXPECT_EQ(n.pilots().back().flightTime, 0);
    EXPECT_EQ(r.current, "Cy");
    EXPECT_EQ(r.calls[0], "create Cy Hawk");
    EXPECT_TRUE(n.drew("00:00:00"));
}

TEST_F(DossierTest, ThePilotRecordsScreenBuildsItsNinePanels) {
    r.pilots = {{"Ann", "Viper", "2nd Lt", 0, 0, 0, "", ""}};
    r.current = "Ann";
    r.ranks = {{"Lt", "rank_lt.bmp", "", "[None]", 100 * 3600 + 300, 0}};
    r.sets = {{"All", 3, 66, 3725, 3000, 1.5f, 3, 0.5f, 1}};
    open(0);
    go(17);
    auto& p = *static_cast<ScreenPilotRecords*>(shell->currentScreen());
    EXPECT_EQ(p.panel(0).section(), "DossierWnd");
    EXPECT_EQ(p.panel(8).section(), "MedalsWnd");
    // The panel is picked through the list, as a player would do it, and the queue is drained so
    // that it is shown before it is painted.
    p.categoryList().setCurSel(7);
    drain();
    auto& ranks = static_cast<RanksWnd&>(p.panel(7));
    ranks.paintNow();
    EXPECT_TRUE(ranks.drew("100:05"));
    // No rank_ltPRRanks.bmp is written for this test, and the general rank picture is drawn in its
    // place.
    EXPECT_EQ(ranks.drawnPictures(), std::vector<std::string>{"Menu/bmp/pilotrecords/TestRankPicture.bmp"});
    auto& stats = static_cast<MissionStatisticsWnd&>(p.panel(6));
    stats.paintNow();
    EXPECT_EQ(stats.textAt(stats.rect(MissionStatisticsWnd::AverageTime))->text, "02:05");
}

}  // namespace
