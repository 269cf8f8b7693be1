// The pilot records, web, training screens, the preferences and resources dialogs and the
// briefing link windows, on the null host with recording services.
#include <algorithm>

#include "ShellTestSupport.h"
#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "shell/BriefObjectWnd.h"
#include "shell/BriefPictureWnd.h"
#include "shell/BriefWnd.h"
#include "shell/ResourcesDialog.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/ScreenTraining.h"
#include "shell/ScreenWeb.h"
#include "shell/dlgPref.h"
#include "ui/SkinNotify.h"

using namespace shelltest;

namespace {

// Canned answers for the shell's questions, with a log of what the shell asked in return. The
// tests act through a screen or dialog and then read these vectors, so the order and number of
// entries matter as much as their values.
class ScreenServices : public FakeServices {
public:
    std::string resourcePrefix() override { return "Resource/"; }
    // Works in two passes. With null rows it records the set name, reports 3 and returns false;
    // with rows it fills them and returns true. The name is logged on the counting pass only, so
    // loading one list leaves one entry in `sets`.
    bool getMissionList(MissionListRow* rows, int& count, const std::string& set) override {
        static const char* const kNames[] = {"Training1.pms", "Training2.pms", "Training3.pms"};
        if (!rows) {
            sets.push_back(set);
            count = 3;
            return false;
        }
        // Bounded by the caller's count as well as by the three names, and the count is then cut
        // to the rows written: room for 2 gives 2 rows, room for 10 gives 3.
        for (int i = 0; i < 3 && i < count; ++i) rows[i].name = kNames[i], rows[i].available = true;
        count = std::min(count, 3);
        return true;
    }
    // The comma expression logs the name and then yields true, since push_back itself returns
    // nothing.
    bool checkMissionStatus(const std::string& name) override { return flown.push_back(name), true; }
    // Both missions that offer aircraft have the F-16 in row 1, behind a different first choice,
    // so a remembered F-16 can be told from the default row 0. Training3.pms matches neither line
    // and returns false with an empty list.
    bool getMissionAircraftChoices(const std::string& m, std::vector<std::pair<std::string, std::string>>& out) override {
        out.clear();
        if (m == "Training1.pms") out = {{"F/A-18", "a"}, {"F-16", "b"}};
        if (m == "Training2.pms") out = {{"F-14", "a"}, {"F-16", "b"}};
        return !out.empty();
    }
    void selectPlayerAircraft(const std::string& a) override { aircraft.push_back(a); }
    // Categories other than these two come back empty with a result of 0, which is how the
    // dialog's second list ends up with no rows.
    int listCampaignResources(const std::string& category, const std::string&, std::vector<Resource>& out) override {
        out.clear();
        if (category == "Pilots") out = {{"Maj. Hale", "ready", 1, 90}, {"Capt. Ruiz", "wounded", 1, 15}};
        if (category == "AG") out = {{"MK82", "", 24, 60}};
        return int(out.size());
    }
    bool canRequestSupply(const std::string&) override { return true; }
    bool quitCampaign(const std::string& set) override { return quitSets.push_back(set), true; }
    // Only declared here: the body builds a TestPage, which is not a complete type until further
    // down.
    std::unique_ptr<PrefPageWnd> makePreferencePage(int tab) override;
    // `changed` is a bit mask with one bit per preference tab. Each call adds an entry, so an
    // empty vector means nothing was applied.
    void applyPreferencePages(unsigned changed, PrefPageWnd*) override { applied.push_back(changed); }
    void savePreferences() override { ++saves; }
    void writeMenuVolumes(int m, int b, int s) override { volumes = {m, b, s}; }

    std::vector<std::string> sets, aircraft, quitSets, flown;
    std::vector<unsigned> applied;
    std::vector<int> volumes;
    int saves = 0;
    // Read live by the page of tab 1 each time it is asked whether it changed, so a test can set
    // it before the dialog exists.
    bool soundChanged = false;
    // One log for all pages, which keeps the order of calls between different pages visible.
    std::vector<std::string> pageCalls;
};

// A preference page that only reports what the dialog asks of it. It keeps a reference to the
// services, so they must outlive the page; here they belong to the fixture, while the dialogs are
// locals of the test body.
class TestPage : public PrefPageWnd {
public:
    TestPage(ScreenServices& s, int tab) : PrefPageWnd("TestPage", 1000 + tab), _s(s), _tab(tab) {}
    void commit() override { _s.pageCalls.push_back("commit " + std::to_string(_tab)); }
    void restoreDefaults() override { _s.pageCalls.push_back("defaults " + std::to_string(_tab)); }
    void refresh() override {}
    // Tab 1 is the only page that can report a change, so a dialog with `soundChanged` false has
    // nothing to ask about or save.
    bool isChanged() const override { return _tab == 1 && _s.soundChanged; }

private:
    ScreenServices& _s;
    int _tab;
};

std::unique_ptr<PrefPageWnd> ScreenServices::makePreferencePage(int tab) { return std::make_unique<TestPage>(*this, tab); }

class ScreensTest : public ShellFixture {
protected:
    // The last aircraft is static and would carry over from one test to the next. Without the
    // clear, a remembered F-16 could replace the expected first row in the training test.
    void SetUp() override {
        ShellFixture::SetUp();
        setShellServices(&s);
        ScreenTraining::lastAircraft().clear();
    }
    ScreenServices s;
};

TEST_F(ScreensTest, PilotRecordsShowTheDossierFirstAndOneWindowAtATime) {
    ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/strings.ini",
                                          "[screenPilotRecords]\r\ncategory0=Dossier\r\ncategory0Tip=Who you are\r\n"
                                          "category1=Pass and fail\r\n"));
    // The file has to be written before this, and the cache dropped before the screen opens, so
    // that the screen reads the new strings and not ones cached earlier.
    clearLayoutCache();
    open(0);
    go(17);
    auto& r = *static_cast<ScreenPilotRecords*>(shell->currentScreen());
    EXPECT_EQ(r.currentCategory(), 0);
    EXPECT_EQ(r.categoryList().getCurSel(), 0);
    EXPECT_EQ(r.categoryName(0), "Dossier");
    EXPECT_EQ(r.categoryTip(0), "Who you are");
    // The file names only categories 0 and 1; a category without a key gets an empty name, not an
    // error.
    EXPECT_EQ(r.categoryName(8), "");
    EXPECT_EQ(r.multiRect(), (ui::Rect{250, 60, 780, 520}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.panel(i).visible(), i == 0) << i;
    EXPECT_EQ(r.panel(0).screen(), &r);
    r.categoryList().setCurSel(4);
    drain();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.panel(i).visible(), i == 4) << i;
    r.categoryList().setCurSel(4);  // the one shown: nothing changes
    drain();
    EXPECT_EQ(r.currentCategory(), 4);
    // Panel 4 is the visible one here, yet panel 0 is the one left out: the dossier is skipped by
    // its index, not because of what is shown. The counts of exactly 1 also prove that switching
    // categories did not refresh a panel.
    r.refreshPanels();
    EXPECT_EQ(r.panel(0).refreshes(), 0);
    for (int i = 1; i < 9; ++i) EXPECT_EQ(r.panel(i).refreshes(), 1) << i;
    // The same button gives a different result by notification: a plain click is reported as not
    // handled, a check as handled.
    EXPECT_FALSE(r.onButton(ScreenPilotRecords::kSpareButton, skin::kClicked));
    EXPECT_TRUE(r.onButton(ScreenPilotRecords::kSpareButton, skin::kChecked));
    EXPECT_FALSE(r.isReturnTarget());
}

TEST_F(ScreensTest, TheWebPageShowsInsideItsContainerWithoutItsScripts) {
    ASSERT_TRUE(plat::fs::makeDirs("Menu/Web"));
    // Each part of the page has its counterpart in the checks below. Script, style and object
    // contents must be missing from the text, the two entities must be decoded, and of the two
    // images only the one inside the web folder may be listed.
    ASSERT_TRUE(plat::fs::writeFileAtomic(
        "Menu/Web/index.html",
        "<html><head><script>document.write('RUN')</script><style>p{}</style></head>"
        "<body><h1>News</h1><p>New&nbsp;missions &amp; aircraft</p><img src=\"logo.bmp\"><img src=\"../../x.bmp\">"
        "<object data=\"plugin.swf\">PLUGIN</object></body></html>"));
    writeBmp("Menu/Web/logo.bmp", 20, 10, 0x00203040);
    // backRect holds left, top, right and bottom, not a size: 100 100 500 400 makes a container
    // 400 wide and 300 high. The URL's leading slash counts from the Menu folder.
    ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/ScreenWeb.ini", "[General]\r\nbackRect=100 100 500 400\r\nURL=/Web/index.html\r\n"));
    clearLayoutCache();
    open(0);
    go(28);
    auto& w = *static_cast<ScreenWeb*>(shell->currentScreen());
    ASSERT_NE(w.container(), nullptr);
    const ui::Rect c = ui::getWindowRect(w.container());
    const ui::Rect sh = ui::getWindowRect(shell->window());
    EXPECT_EQ(c.left - sh.left, 100);
    EXPECT_EQ(c.top - sh.top, 100);
    EXPECT_EQ(c.width(), 400);
    EXPECT_EQ(c.height(), 300);
    const ui::Rect v = ui::getWindowRect(w.view().window());
    // The view's outer window overhangs its container: 5 to the left and above, and, being 35
    // larger each way, 30 to the right and below (435 - 5 - 400 = 30).
    EXPECT_EQ(v.left - c.left, -5);
    EXPECT_EQ(v.top - c.top, -5);
    EXPECT_EQ(v.width(), 435);
    EXPECT_EQ(v.height(), 335);
    // The page itself lies over the container's area: nothing of it is clipped away.
    const ui::Rect page = ui::getWindowRect(w.view().control());
    EXPECT_EQ(page.left, c.left);
    EXPECT_EQ(page.top, c.top);
    EXPECT_EQ(page.width(), c.width());
    EXPECT_EQ(page.height(), c.height());
    EXPECT_EQ(w.view().text(), "News\nNew missions & aircraft\n");
    EXPECT_EQ(w.view().pictures(), std::vector<std::string>{"Menu/Web/logo.bmp"});
    // Its pages are no briefings: their "showtarget:" and "showobject:" are ordinary links.
    EXPECT_FALSE(w.view().briefingPage());
    EXPECT_TRUE(w.onButton(1, skin::kClicked));
    EXPECT_FALSE(w.onButton(ScreenWeb::kUpdateButton, skin::kUnchecked));
    EXPECT_FALSE(w.isReturnTarget());
    // Only local addresses load.
    for (const char* a : {"http://example.com/x.html", "javascript:alert(1)", "about:blank", "ftp://h/x"})
        EXPECT_FALSE(w.view().navigate(a)) << a;
    EXPECT_TRUE(w.view().navigate("file:Menu/Web/index.html"));
}

TEST_F(ScreensTest, TrainingPicturesAircraftAndTheLastChoice) {
    plat::fs::makeDirs("Resource");
    // Training3 gets no picture on purpose; its row is the one that must be listed but not
    // flyable.
    writeBmp("Resource/Training1.bmp", 30, 20, 0x00406080);
    writeBmp("Resource/Training2.bmp", 30, 20, 0x00406080);
    open(0);
    go(1);
    auto& t = *static_cast<ScreenTraining*>(shell->currentScreen());
    EXPECT_EQ(s.sets, std::vector<std::string>{"Training - Basic"});
    ASSERT_EQ(t.missionList().getCount(), 3);
    EXPECT_EQ(t.pictureShown(), "Resource/Training1.bmp");
    EXPECT_FALSE(t.flyButton().isDisabled());
    ASSERT_EQ(t.jetsList().getCount(), 2);
    EXPECT_EQ(t.jetsList().getCurSel(), 0);
    // The player chooses the F-16; a mission offering it again preselects it.
    t.jetsList().setCurSel(1);
    drain();
    EXPECT_EQ(ScreenTraining::lastAircraft(), "F-16");
    EXPECT_EQ(s.aircraft.back(), "F-16");
    // The choice is kept outside any one screen, so it must survive the move to another training
    // screen, which is fetched anew as t2.
    go(2);
    auto& t2 = *static_cast<ScreenTraining*>(shell->currentScreen());
    t2.missionList().setCurSel(1);
    drain();
    EXPECT_EQ(t2.jetsList().getCurSel(), 1);
    // A missing picture: listed, not flyable, no aircraft choice kept.
    t2.missionList().setCurSel(2);
    drain();
    EXPECT_TRUE(t2.flyButton().isDisabled());
    EXPECT_EQ(t2.pictureShown(), "");
    EXPECT_EQ(t2.jetsList().getCount(), 0);
    // An empty aircraft list must not wipe the remembered choice, or passing over such a mission
    // would lose it.
    EXPECT_EQ(ScreenTraining::lastAircraft(), "F-16");
    // A multiplayer client may not fly from here.
    s.multiplayer = true;
    // Row 0 has its picture and was flyable before, so being a multiplayer client is the only
    // thing left that can disable the button.
    t2.missionList().setCurSel(0);
    drain();
    EXPECT_TRUE(t2.flyButton().isDisabled());
    // Reset before the next screen opens, since its fly button is expected to be enabled.
    s.multiplayer = false;
    // Red Flag has no aircraft list.
    go(3);
    auto& t3 = *static_cast<ScreenTraining*>(shell->currentScreen());
    // The list object still exists on this screen and may be asked for; it just never got a
    // window.
    EXPECT_EQ(t3.jetsList().window(), nullptr);
    EXPECT_EQ(t3.missionSet(), "Red Flag");
    EXPECT_FALSE(t3.flyButton().isDisabled());
    t3.onButton(ScreenTraining::kLoadButtonId, skin::kClicked);
    // Exactly one entry: choosing missions above did not run the status check, only the load
    // button did.
    ASSERT_EQ(s.flown.size(), 1u);
    EXPECT_EQ(s.flown.back(), "Training1.pms");
}

TEST_F(ScreensTest, PreferencesAcceptCancelAndTheVolumes) {
    open(0);
    {
        // The inner scope matters: the menu volumes are checked after the dialog is destroyed, not
        // after OK is pressed.
        dlgPref d(*shell);
        ASSERT_TRUE(d.create());
        EXPECT_EQ(d.tabSection(), "PreferencePropertyTab");
        EXPECT_EQ(d.pageRect(), (ui::Rect{10, 50, 590, 370}));
        ASSERT_NE(d.currentPage(), nullptr);
        EXPECT_EQ(d.currentPage(), d.page(0));
        EXPECT_NE(d.page(0)->pageWindow(), nullptr);
        // Another tab: one page window at a time.
        d.tabs().setCurTab(3, true);
        drain();
        EXPECT_EQ(d.currentPage(), d.page(3));
        // The page object stays while its window goes, so page(0) remains valid but its
        // pageWindow() is null.
        EXPECT_EQ(d.page(0)->pageWindow(), nullptr);
        d.onButton(dlgPref::kDefault, skin::kClicked);
        EXPECT_EQ(s.pageCalls, std::vector<std::string>{"defaults 3"});
        // Accepting with no change: no box, no save.
        s.pageCalls.clear();
        d.onButton(dlgPref::kOk, skin::kClicked);
        EXPECT_EQ(d.result(), ui::IDOK);
        EXPECT_TRUE(s.boxes.empty());
        EXPECT_EQ(s.saves, 0);
        // The page in view commits first, then the rest in ascending order. Pages whose window is
        // closed, or was never opened, are committed too.
        EXPECT_EQ(s.pageCalls, (std::vector<std::string>{"commit 3", "commit 0", "commit 1", "commit 2", "commit 4"}));
        s.setMasterVolume(0.755f);
        s.setBackgroundVolume(0.5f);
        s.setMenuSfxVolume(1.0f);
    }
    // The volumes were set after OK and still arrive here, so they are written as the dialog goes
    // away. They become whole percentages with the fraction dropped: 0.755 gives 75.
    EXPECT_EQ(s.volumes, (std::vector<int>{75, 50, 100}));

    // A changed sound page answered No: both volumes back as they were when the page came.
    s.soundChanged = true;
    // These must be set before the dialog is created, because they are the values it remembers.
    // The 0.9 and 0.8 set later stand for the player moving the sliders.
    s.setMasterVolume(0.4f);
    s.setBackgroundVolume(0.3f);
    s.answer = [](int) { return ui::IDNO; };
    {
        dlgPref d(*shell);
        ASSERT_TRUE(d.create());
        s.setMasterVolume(0.9f);
        s.setBackgroundVolume(0.8f);
        // Closing asks about changes just as OK does. No discards them, so the result is a cancel
        // and no mask is applied.
        d.onButton(dlgPref::kClose, skin::kClicked);
        EXPECT_EQ(s.boxNumbers(), std::vector<int>{43});
        EXPECT_EQ(d.result(), ui::IDCANCEL);
        EXPECT_TRUE(s.applied.empty());
    }
    EXPECT_EQ(s.masterVolume(), 0.4f);
    EXPECT_EQ(s.backgroundVolume(), 0.3f);
    // Yes applies the changed pages and saves.
    s.answer = [](int) { return ui::IDYES; };
    {
        dlgPref d(*shell);
        ASSERT_TRUE(d.create());
        d.onButton(dlgPref::kOk, skin::kClicked);
        // One call with a mask holding just the sound bit, though all five pages exist.
        EXPECT_EQ(s.applied, std::vector<unsigned>{1u << dlgPref::Sound});
        EXPECT_EQ(s.saves, 1);
    }
    // With a mission running the strip is the disabled style.
    s.simState = 1;
    dlgPref d(*shell);
    ASSERT_TRUE(d.create());
    EXPECT_EQ(d.tabSection(), "PreferencePropertyTabDisable");
}

TEST_F(ScreensTest, ResourcesSizesPagesAndQuitting) {
    open(0);
    ResourcesDialog& r = shell->resourcesDialog();
    ASSERT_TRUE(r.create(*shell, "Future - Germany"));
    EXPECT_FALSE(r.expanded());
    EXPECT_FALSE(r.minimised());
    EXPECT_EQ(r.list(0).getCount(), 2);
    EXPECT_EQ(r.list(1).getCount(), 0);
    EXPECT_EQ(r.list(2).getCount(), 1);
    EXPECT_FALSE(r.button(ResourcesDialog::kSupply)->isDisabled());
    EXPECT_TRUE(r.button(ResourcesDialog::kDeploy)->isDisabled());
    // The dialog has three widths: 200 as it opens, 340 expanded and 60 minimised.
    EXPECT_EQ(ui::getWindowRect(r.window()).width(), 200);
    // Advanced: the tab and the page's list.
    r.button(ResourcesDialog::kResource)->setCheck(1, true);
    drain();
    ASSERT_TRUE(r.expanded());
    EXPECT_EQ(ui::getWindowRect(r.window()).width(), 340);
    r.tab().setCurTab(2, true);
    drain();
    EXPECT_EQ(r.currentPage(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ui::isVisible(r.list(i).window()), i == 2) << i;
    // A page outside the four is ignored.
    ui::send(r.window(), skin::kTabNotify, uintptr_t(7) << 16, 0);
    // The message carries the page in its upper 16 bits. Page 7 is out of the range 0 to 3, so
    // page 2 must stay rather than index past the lists.
    EXPECT_EQ(r.currentPage(), 2);
    // Minimising and restoring keep the size and the page.
    const int right = ui::getWindowRect(r.window()).right;
    // Resizing holds the right edge still: going from 340 to 60 moves the left edge 280 to the
    // right.
    r.toggleMinimised();
    EXPECT_TRUE(r.minimised());
    EXPECT_EQ(ui::getWindowRect(r.window()).width(), 60);
    EXPECT_EQ(ui::getWindowRect(r.window()).right, right);
    r.toggleMinimised();
    EXPECT_TRUE(r.expanded());
    EXPECT_EQ(r.currentPage(), 2);
    EXPECT_TRUE(ui::isVisible(r.list(2).window()));
    // Quit answered No does nothing; Yes quits the campaign and goes to the main screen.
    s.answer = [](int) { return ui::IDNO; };
    r.button(ResourcesDialog::kQuit)->setPushed(false, false, false);
    // The notification is sent straight to the dialog, which tells its buttons apart by the window
    // handle in the last argument.
    ui::send(r.window(), skin::kButtonNotify, skin::kClicked, intptr_t(r.button(ResourcesDialog::kQuit)->window()));
    EXPECT_EQ(s.boxNumbers(), std::vector<int>{81});
    EXPECT_TRUE(s.quitSets.empty());
    s.answer = [](int) { return ui::IDYES; };
    ui::send(r.window(), skin::kButtonNotify, skin::kClicked, intptr_t(r.button(ResourcesDialog::kQuit)->window()));
    EXPECT_EQ(s.quitSets, std::vector<std::string>{"Future - Germany"});
    // Quitting has not closed the dialog, so the first close has work to do and returns true; the
    // second finds it closed and returns false.
    EXPECT_TRUE(r.close());
    EXPECT_FALSE(r.close());
    // Closed, the lists hold no rows of their own; opened again, the rows are new.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.list(i).getCount(), 0) << i;
    ASSERT_TRUE(r.create(*shell, "Future - Germany"));
    drain();
    EXPECT_EQ(r.list(0).getCount(), 2);
    ASSERT_NE(r.list(0).getItem(1), nullptr);
    EXPECT_FALSE(r.list(0).getItem(1)->text.empty());
    EXPECT_TRUE(r.close());
}

// Over a screen with a point of its own the dialog stands there; a face too wide for that spot
// is pulled inside the shell's left edge, and the narrower face goes back to the spot.
TEST_F(ScreensTest, ResourcesStandAtTheirScreensPointAndStayInsideTheShell) {
    open(0);
    ResourcesDialog& r = shell->resourcesDialog();
    ASSERT_TRUE(r.create(*shell, "Future - Germany"));
    const ui::Rect sh = ui::getWindowRect(shell->window());
    // Left, top and right edges relative to the shell, so the expected numbers do not depend on
    // where the shell window stands.
    const auto at = [&] {
        const ui::Rect d = ui::getWindowRect(r.window());
        return std::vector<int>{d.left - sh.left, d.top - sh.top, d.right - sh.left};
    };
    EXPECT_EQ(at(), (std::vector<int>{400, 260, 600}));  // the dialog's own point, right edge 600
    r.placeFor(22);
    EXPECT_EQ(at(), (std::vector<int>{25, 300, 225}));
    // Keeping the right edge at 225 would put the left at 225 - 340 = -115, so the dialog is
    // pulled to 0 and its right edge becomes 340.
    r.setExpanded(true);
    EXPECT_EQ(at(), (std::vector<int>{0, 300, 340}));
    // Back to 25, not to 340 - 200 = 140: the pull inside the shell is temporary and must not
    // overwrite the remembered right edge.
    r.setExpanded(false);
    EXPECT_EQ(at(), (std::vector<int>{25, 300, 225}));
    // Moved by the player, a face keeps the right edge he gave it.
    const ui::Rect d = ui::getWindowRect(r.window());
    // The zero width and height are ignored because of SWP_NOSIZE. The left edge goes from 25 to
    // 325 and the right to 525, so the expanded face then starts at 525 - 340 = 185.
    ui::setPos(r.window(), nullptr, d.left + 300, d.top, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    r.setExpanded(true);
    EXPECT_EQ(at(), (std::vector<int>{185, 300, 525}));
    EXPECT_TRUE(r.close());
}

TEST_F(ScreensTest, BriefingLinksCascadeAndStayUnderTheirRoots) {
    plat::fs::makeDirs("Resource/Brief");
    for (const char* f : {"a.bmp", "b.bmp"}) writeBmp(std::string("Resource/Brief/") + f, 16, 12, 0x00808080);
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/Brief/doc.rtf", "{\\rtf1 Target area\\par}"));
    // A real file just outside the resource folder. Links that climb to it must fail because of
    // their path, not because nothing is there.
    ASSERT_TRUE(plat::fs::writeFileAtomic("outside.bmp", "BM"));
    open(0);
    BriefRtfWnd rtf;
    ASSERT_TRUE(rtf.create(main, 0, "Menu/DAT/Menu.ini", "Resource/Brief/doc.rtf", {100, 50, 550, 400}));
    // Seven pictures: 20 left and 20 down each, the seventh where the first was.
    std::vector<ui::Rect> at;
    for (int i = 0; i < 7; ++i) {
        rtf.onLink(3, "Brief/a.bmp");
        ASSERT_EQ(rtf.opened().size(), size_t(i + 1));
        at.push_back(ui::getWindowRect(rtf.opened().back()->window()));
    }
    // The cascade starts from the briefing's own rectangle: right edge 550, top 50 + 20 = 70. The
    // next is at 530 and 90, and after six steps the position wraps to the first.
    EXPECT_EQ(at[0].right, 550);
    EXPECT_EQ(at[0].top, 70);
    EXPECT_EQ(at[1].right, 530);
    EXPECT_EQ(at[1].top, 90);
    EXPECT_EQ(at[6].right, at[0].right);
    EXPECT_EQ(at[6].top, at[0].top);
    // Rich-text links test the file; escaping ones open nothing.
    for (const char* bad : {"Brief/missing.3ds", "../outside.bmp", "/etc/passwd", "Brief/../../outside.bmp"}) {
        rtf.onLink(2, bad);
        rtf.onLink(3, bad);
    }
    EXPECT_EQ(rtf.opened().size(), 7u);
    // The first argument is the link kind. Kind 0 opens this document, while kinds 1 and 4 open
    // nothing although the same file exists.
    rtf.onLink(0, "Brief/doc.rtf");
    EXPECT_EQ(rtf.opened().size(), 8u);
    rtf.onLink(1, "Brief/doc.rtf");
    rtf.onLink(4, "Brief/doc.rtf");
    EXPECT_EQ(rtf.opened().size(), 8u);
    // Two targets: one window, showing the second.
    rtf.onLink(5, "Bridge");
    BriefTargetWnd* target = rtf.targetWnd();
    ASSERT_NE(target, nullptr);
    rtf.onLink(5, "Depot");
    // The pointer must be the same: a second target reuses the window and only changes the name
    // shown.
    EXPECT_EQ(rtf.targetWnd(), target);
    EXPECT_EQ(target->name(), "Depot");

    // HTML: "showobject:" opens even for a missing model; other links must exist beside the page.
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/Brief/page.html", "<p>Brief</p>"));
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/Brief/next.html", "<p>Next</p>"));
    BriefWnd html;
    ASSERT_TRUE(html.create(main, "Menu/DAT/Menu.ini", "Resource/Brief/page.html", 10, 10, 545, 455));
    // Link kinds are numbered differently here: kind 1 opens an object window, while in the
    // rich-text window it opened nothing.
    html.onLink(1, "Brief/nothing.3ds");
    ASSERT_EQ(html.opened().size(), 1u);
    EXPECT_EQ(static_cast<BriefObjectWnd*>(html.opened()[0].get())->model(), resolveUnder("Resource/", "Brief/nothing.3ds"));
    // A model may be missing but may not lie outside the root, so the path is checked apart from
    // whether the file exists.
    html.onLink(1, "../../etc/passwd");
    html.onLink(2, "gone.html");
    EXPECT_EQ(html.opened().size(), 1u);
    HtmlLink link{2, "http://elsewhere/x/next.html"};
    // The message carries a pointer to the local link, so it has to be sent and handled before
    // this returns, not posted. Of the address only the last part is used: next.html is looked up
    // beside the current page.
    ui::send(html.window(), BriefHtmlWnd::kLinkMessage, uintptr_t(&link), 0);
    ASSERT_EQ(html.opened().size(), 2u);
    EXPECT_EQ(static_cast<BriefHtmlWnd*>(html.opened()[1].get())->file(), resolveUnder("Resource/Brief/", "next.html"));
    // A generated file goes with the window.
    ASSERT_TRUE(plat::fs::writeFileAtomic("generated.html", "x"));
    // From here the window owns the file: destroying the window deletes it and also empties the
    // list of windows opened from it.
    html.setGeneratedFile("generated.html");
    html.destroyWindow();
    EXPECT_FALSE(plat::fs::exists("generated.html"));
    EXPECT_TRUE(html.opened().empty());
}

}  // namespace
