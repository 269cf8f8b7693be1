// The mission lists: rows and their looks, the preselection, the pane and the Load button, the
// session's mirroring, the all-sets and "My Missions" screens, and the information pane.
#include "MissionScreensSupport.h"
#include "shell/MissionInfoWnd.h"
#include "shell/ScreenSingleAll.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ScreenSingleMyMissions.h"
#include "shell/ScreenCampaign.h"
#include "shell/ShellConstants.h"

using namespace missiontest;

namespace {

// Each test fills ms with rows and answers, opens a screen by its number, and then reads the list,
// the Load button and the pane, or what ms recorded. The rows must be in place before open(),
// because the screen fills its list while it opens; later changes to ms.sets show up only after
// another fill.
class MissionListTest : public MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        // The three pictures differ only in colour, so one pixel of the pane tells which mission
        // it is showing.
        writeBmp("Resource/M1.bmp", 380, 285, 0x204060);
        writeBmp("Resource/M2.bmp", 380, 285, 0x206040);
        writeBmp("Resource/M3.bmp", 380, 285, 0x602040);
    }
    // Looks compare by their pictures' places in the atlas and their text colour.
    static bool sameLook(const SkinItem& a, const SkinItem& b) {
        const ui::Rect ra = a.bmpNormal.getRect(), rb = b.bmpNormal.getRect();
        return ra.left == rb.left && ra.top == rb.top && ra.right == rb.right && ra.bottom == rb.bottom &&
               a.colorText == b.colorText;
    }
};

// The preselected M2 stands third in the set but second in the list, because the unavailable
// "Gone" before it is dropped. The test then presses Load twice, once accepted and once refused,
// and fills the list again with a name that matches no row.
TEST_F(MissionListTest, RowsTakeTheirLooksAndTheFoundMissionIsSelected) {
    const std::string& single = shellnames::SINGLE_MISSION_SETS[0];
    // The flags after the name and file are available, played and passed. M1 is unplayed and takes
    // the plain look, M2 is played and passed, and M3 is played but not passed, which gives the
    // failed look.
    ms.sets[single] = {row("M1", "\\M1", true, false, false), row("Gone", "\\M1", false, false, false),
                       row("M2", "\\M2", true, true, true), row("M3", "\\M3", true, true, false)};
    ms.preselect = "M2";
    open(9);
    auto& s = screen<ScreenSingleMissions>();
    ASSERT_EQ(s.list().getCount(), 3);  // the count of the fill: available rows only
    EXPECT_EQ(s.rows()[0].name, "M1");
    EXPECT_TRUE(sameLook(s.item(0), s.itemLook()));
    EXPECT_TRUE(sameLook(s.item(1), s.itemPassedLook()));
    EXPECT_TRUE(sameLook(s.item(2), s.itemFailedLook()));
    EXPECT_FALSE(sameLook(s.itemLook(), s.itemPassedLook()));
    EXPECT_EQ(s.item(1).text, "M2");
    EXPECT_EQ(s.list().getCurSel(), 1);
    EXPECT_FALSE(s.loadButton().isDisabled());
    ASSERT_TRUE(s.infoPane().picture());
    // The colour of M2.bmp: the pane followed the preselection without a click.
    EXPECT_EQ(s.infoPane().picture()->colourAt(200, 20), 0x206040u);
    // Load selects the row's mission by name.
    press(s.loadButton());
    EXPECT_EQ(ms.checked, std::vector<std::string>{"M2"});
    // A refused mission refills the list.
    ms.checkAnswer = false;
    // The new row is unseen until the list is filled again. A count of 4 (M1, M2, M3 and M4, still
    // without "Gone") therefore proves that the refusal caused a refill.
    ms.sets[single].push_back(row("M4", "\\M1", true, false, false));
    press(s.loadButton());
    EXPECT_EQ(s.list().getCount(), 4);
    // No preselected name matches: row 0.
    ms.preselect = "nothing";
    s.fillList();
    EXPECT_EQ(s.list().getCurSel(), 0);
    // Outside a session nothing is mirrored or reset.
    EXPECT_TRUE(ms.lobbyCommands.empty());
    EXPECT_EQ(ms.gameResets, 0);
}

// Three rows whose pictures must not be shown: one has no file, one climbs out with "..", and one
// is an absolute path. Each must disable Load and bring up the substitute picture, and a double
// click must not get round the disabled button.
TEST_F(MissionListTest, AMissingPictureOrAnEscapingNameDisablesLoad) {
    const std::string& single = shellnames::SINGLE_MISSION_SETS[0];
    ms.sets[single] = {row("M1", "\\M1", true, false, false), row("NoPicture", "\\Missing", true, false, false),
                       row("Escape", "..\\..\\Resource\\M1", true, false, false),
                       row("Absolute", "/etc/M1", true, false, false)};
    open(9);
    auto& s = screen<ScreenSingleMissions>();
    EXPECT_FALSE(s.loadButton().isDisabled());
    for (int i : {1, 2, 3}) {
        // Going back to the good row first enables Load again, so the disabled state checked below
        // comes from row i and not from the row before it.
        s.list().setCurSel(0);
        drain();
        ASSERT_FALSE(s.loadButton().isDisabled());
        s.list().setCurSel(i);
        drain();
        EXPECT_TRUE(s.loadButton().isDisabled()) << s.rows()[size_t(i)].name;
        ASSERT_TRUE(s.infoPane().picture());
        EXPECT_EQ(s.infoPane().picture()->colourAt(200, 20), 0x303030u) << "the picture for no information";
        // A double click on it loads nothing.
        s.onListSelect(ScreenMissionList::kListId, skin::kDoubleClicked);
        EXPECT_TRUE(ms.checked.empty());
    }
    s.list().setCurSel(0);
    drain();
    // The same double click on the good row does load, which shows that the empty record above was
    // not due to a notification that never arrived.
    s.onListSelect(ScreenMissionList::kListId, skin::kDoubleClicked);
    EXPECT_EQ(ms.checked, std::vector<std::string>{"M1"});
}

// Covers both ways to get no rows: the list call succeeds with a count of 0, or it fails outright.
// The screen must look the same in both cases, and pressing the still enabled Load must not reach
// checkMissionStatus.
TEST_F(MissionListTest, AnEmptySetShowsNoInformationAndKeepsLoad) {
    for (bool failing : {false, true}) {
        ms.failLists = failing;
        open(9);
        auto& s = screen<ScreenSingleMissions>();
        EXPECT_EQ(s.list().getCount(), 0);
        EXPECT_EQ(s.list().getCurSel(), -1);
        EXPECT_FALSE(s.loadButton().isDisabled()) << "Load keeps its state";
        ASSERT_TRUE(s.infoPane().picture());
        EXPECT_EQ(s.infoPane().picture()->colourAt(10, 10), 0x303030u);
        press(s.loadButton());
        EXPECT_TRUE(ms.checked.empty());
        // Closes the screen, so that the second pass opens it afresh with failing lists.
        shell.reset();
        drain();
    }
}

// Selects row 1 on several screens, as host and as client, and checks what is sent to the lobby,
// what is reset, and which controls stay enabled. Afterwards it plays the host's message back
// through the relay.
TEST_F(MissionListTest, TheSessionHostMirrorsItsChoicesAndAClientFollows) {
    struct Case {
        int screen;
        std::string category;
        bool host;
        bool sent;
    };
    const Case cases[] = {
        {9, shellnames::SINGLE_MISSION_SETS[0], true, true},
        {8, shellnames::SINGLE_MISSION_SETS[0], true, false},  // the all-sets list is not mirrored
        {4, shellnames::HISTORICAL_VIETNAM, true, true},
        {9, shellnames::SINGLE_MISSION_SETS[0], false, false},
    };
    for (const Case& c : cases) {
        // A fresh object clears the records, flags and rows of the case before.
        ms = MissionServices{};
        setShellServices(&ms);
        ms.multiplayer = true;
        ms.host = c.host;
        // The key matters to the campaign case alone; the other cases write it to the section "x".
        setSetting(c.category == shellnames::HISTORICAL_VIETNAM ? "History1" : "x", "PlayMovie", "0");
        ms.sets[c.category] = {row("M1", "\\M1", true, false, false), row("M2", "\\M2", true, false, false)};
        open(c.screen);
        auto* s = dynamic_cast<ScreenMissionList*>(shell->currentScreen());
        ASSERT_NE(s, nullptr);
        // Opening the screen already selects a row and may leave records. They are cleared here so
        // that the checks below see the one change to row 1.
        ms.lobbyCommands.clear();
        ms.gameResets = ms.sideResets = 0;
        ms.sideLimits.clear();
        s->list().setCurSel(1);
        drain();
        const std::string what = "screen " + std::to_string(c.screen) + (c.host ? " host" : " client");
        // The pair is the list's id and the chosen row, the same two values that
        // relayListSelection takes further down.
        if (c.sent) EXPECT_EQ(ms.lobbyCommands, (std::vector<std::pair<int, int>>{{209, 1}})) << what;
        else EXPECT_TRUE(ms.lobbyCommands.empty()) << what;
        // The resets and side limits depend on being host, not on mirroring: the all-sets screen
        // sends no command and still resets once.
        EXPECT_EQ(ms.gameResets, c.host ? 1 : 0) << what;
        EXPECT_EQ(ms.sideResets, c.host ? 1 : 0) << what;
        EXPECT_EQ(ms.sideLimits, c.host ? std::vector<std::string>{"M2"} : std::vector<std::string>{}) << what;
        EXPECT_EQ(ui::isEnabled(s->list().window()), c.host) << what;
        EXPECT_EQ(s->loadButton().isDisabled(), !c.host) << what;
        // The list is registered for the host's selections and leaves the registry with the screen.
        EXPECT_EQ(shell->relayLists.count(209), 1u);
        // Row 1 is selected at this point, so a selection of 0 shows that the relay moved it, for
        // the client's disabled list too.
        shell->relayListSelection(209, 0);
        EXPECT_EQ(s->list().getCurSel(), 0);
        shell.reset();
        drain();
    }
    open(9);
    EXPECT_EQ(shell->relayLists.count(209), 1u);
    go(0);
    EXPECT_EQ(shell->relayLists.count(209), 0u);
}

// The sets are joined into one list in set order, and the first row of each set that has rows
// wears that set's title look. Sets 1 and 3 give G1, G2 and U1 as rows 0, 1 and 2, so the
// preselected G2 is row 1 of the whole list.
TEST_F(MissionListTest, TheAllSetsScreenOpensEachSetWithItsTitleLook) {
    const auto& sets = shellnames::SINGLE_MISSION_SETS;
    ms.sets[sets[1]] = {row("G1", "\\M1", true, true, true), row("G2", "\\M2", true, false, false)};
    ms.sets[sets[3]] = {row("U1", "\\M3", true, true, false)};
    ms.preselect = "G2";
    open(8);
    auto& s = screen<ScreenSingleAll>();
    ASSERT_EQ(s.list().getCount(), 3);
    // Set 0 is empty: the first row is set 1's, in its passed title look.
    EXPECT_TRUE(sameLook(s.item(0), s.titlePassedLook(1)));
    EXPECT_FALSE(sameLook(s.item(0), s.titlePassedLook(0)));
    EXPECT_TRUE(sameLook(s.item(1), s.itemLook()));
    // U1 is the first row of set 3 and was played without being passed, hence the failed title
    // look of that set.
    EXPECT_TRUE(sameLook(s.item(2), s.titleFailedLook(3)));
    EXPECT_EQ(s.list().getCurSel(), 1);
    EXPECT_EQ(s.item(2).text, "U1");
    // All sets empty: nothing to show, and the filling says so.
    ms.sets.clear();
    EXPECT_FALSE(s.fillList());
    EXPECT_EQ(s.list().getCount(), 0);
    EXPECT_EQ(s.infoPane().picture()->colourAt(10, 10), 0x303030u);
}

// The local set holds a passed mission, "Mine", which would show as a single row in the passed
// look if the screen read its own list. Two plain rows with the host's names prove the other
// source.
TEST_F(MissionListTest, MyMissionsAtAClientAreTheHostsPlainAndDisabled) {
    ms.multiplayer = true;
    ms.hostNames = {"Host A", "Host B"};
    ms.sets[shellnames::SINGLE_MISSION_SETS[3]] = {row("Mine", "\\M1", true, true, true)};
    open(12);
    auto& s = screen<ScreenSingleMyMissions>();
    ASSERT_EQ(s.list().getCount(), 2);
    EXPECT_EQ(s.item(0).text, "Host A");
    EXPECT_TRUE(sameLook(s.item(1), s.itemLook()));
    EXPECT_EQ(s.list().getCurSel(), -1);
    EXPECT_FALSE(ui::isEnabled(s.list().window()));
}

// Tests the pane on its own, without a mission list. The main menu is opened only to provide a
// parent window, and the grey of P.bmp differs from every text and shadow colour looked for.
class InfoPaneTest : public MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        open(0);
        writeBmp("Resource/P.bmp", 200, 120, 0x808080);
    }
    // The colours inside and outside a rectangle of the pane's picture.
    static int count(const g2::Bitmap& b, uint32_t colour, const ui::Rect& r, bool inside) {
        // Right and bottom are exclusive: the rectangle 10, 10, 191, 61 covers x from 10 to 190
        // and y from 10 to 60. Only exact colour matches count, so blended glyph edges are
        // ignored.
        int n = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (in == inside && b.colourAt(x, y) == colour) ++n;
            }
        return n;
    }
    bool makePane(MissionInfoWnd& pane, const std::string& colour) {
        // The same file is rewritten for each colour, so the layout cache must be cleared before
        // create() reads it. An empty colour still writes the key, with no value after it.
        writeText("Pane.ini", "[MissionInfo]\r\npictExt=bmp\r\ntextExt=txt\r\neditExt=edt\r\ntextRect=10 10 190 60\r\n" +
                                  (colour.empty() ? std::string("textColor=\r\n") : "textColor=" + colour + "\r\n"));
        clearLayoutCache();
        return pane.create(shell->window(), 0, 0, 200, 120, 211, "Pane.ini", "MissionInfo");
    }
};

TEST_F(InfoPaneTest, TheTextIsDrawnTwiceInsideItsRectangle) {
    writeText("Resource/P.txt", "Briefing text drawn on the picture");
    struct Case {
        std::string value;
        uint32_t colour;
    };
    // Red sits in the low byte, so "255,0,0" becomes 0x0000FF. A tab separates as well as a comma,
    // and a missing part counts as 0: "0\t255" gives pure green. An empty value falls back to
    // white.
    for (const Case& c : {Case{"255,0,0", 0x0000FFu}, Case{"0\t255", 0x00FF00u}, Case{"", 0xFFFFFFu}}) {
        MissionInfoWnd pane;
        ASSERT_TRUE(makePane(pane, c.value));
        EXPECT_EQ(pane.textColor(), c.colour) << c.value;
        // The extension passed in does not matter: the pane puts its own pictExt and textExt in
        // its place and so finds P.bmp and P.txt.
        EXPECT_TRUE(pane.showInfo("Resource/P.xyz"));
        ASSERT_TRUE(pane.picture());
        EXPECT_EQ(pane.text(), "Briefing text drawn on the picture");
        const g2::Bitmap& b = *pane.picture();
        const ui::Rect text{10, 10, 191, 61};  // the shadow reaches one further
        EXPECT_GT(count(b, c.colour, text, true), 20) << c.value;
        EXPECT_GT(count(b, 0x141414, text, true), 20) << c.value;
        // Neither the text nor its shadow (0x141414) may leave a pixel outside the rectangle.
        EXPECT_EQ(count(b, c.colour, text, false), 0) << c.value;
        EXPECT_EQ(count(b, 0x141414, text, false), 0) << c.value;
    }
}

// One pane shows several pictures in turn, so the test also covers what a new showInfo must clear
// from the one before.
TEST_F(InfoPaneTest, AReadOnlyTextShowsAndLongTextsAreCut) {
    writeText("Resource/P.txt", std::string(5000, 'x'));
    ::chmod("Resource/P.txt", 0444);
    MissionInfoWnd pane;
    ASSERT_TRUE(makePane(pane, "255,255,0"));
    // A pane that already has its window refuses a second create and stays usable.
    EXPECT_FALSE(pane.create(shell->window(), 0, 0, 10, 10, 211, "Pane.ini", "MissionInfo"));
    EXPECT_TRUE(pane.showInfo("Resource/P.bmp"));
    EXPECT_EQ(pane.text().size(), MissionInfoWnd::kMaxText);
    ::chmod("Resource/P.txt", 0644);
    // The text field comes from its own file and goes with the next picture without one.
    writeText("Resource/P.edt", "field text");
    EXPECT_TRUE(pane.showInfo("Resource/P.bmp"));
    ASSERT_NE(pane.edit(), nullptr);
    EXPECT_EQ(ui::getEditText(pane.edit()), "field text");
    EXPECT_EQ(pane.field().text(), "field text");
    EXPECT_EQ(ui::getParent(pane.field().window()), pane.window());  // the skinned field on the pane
    writeBmp("Resource/Q.bmp", 200, 120, 0x404040);
    EXPECT_TRUE(pane.showInfo("Resource/Q.bmp"));
    // Q has neither an .edt nor a .txt file, so the field and the text of P must both be gone.
    EXPECT_EQ(pane.edit(), nullptr);
    EXPECT_TRUE(pane.text().empty());
    // No picture: the pane shows nothing and says so.
    EXPECT_FALSE(pane.showInfo("Resource/None.bmp"));
    EXPECT_FALSE(pane.picture());
}

}  // namespace
