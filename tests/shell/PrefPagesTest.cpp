// The preference pages in the preferences dialog, on the null host with a store of records
// held by the test: levels, score, bindings, device states, display modes and what OK hands back.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "ShellTestSupport.h"
#include "platform/video/png.h"
#include "shell/DeviceWnd.h"
#include "shell/GameplayWnd.h"
#include "shell/GraphWnd.h"
#include "shell/KeyboardWnd.h"
#include "shell/dlgPref.h"
#include "ui/SkinNotify.h"
#include "tests/support/GoldenPicture.h"

using namespace shelltest;

namespace {

// A preferences store as the program's answers it, small enough to read.
class PrefServices : public FakeServices {
public:
    // Level 3 is the current record. The six actions are 15 to 20 on keys 0x10 to 0x15; the first
    // two also hold joystick buttons 0 and 1, and -1 means no button.
    PrefServices() {
        gameplay.gameplayLevel = 3;
        setLevel(gameplay, 3);
        for (int i = 0; i < 6; ++i) {
            KeyMapping m;
            m.actionId = 15 + i;
            m.description = "Action " + std::to_string(m.actionId);
            m.keyboardEvent = 0x10 + i;  // Q, W, E...
            m.joystickEvent = i < 2 ? i : -1;
            mappings.push_back(m);
        }
        mappings[0].firstExpression = "pause";
        // Points added to the score, by setting. The tests' expected percentages are worked out
        // from these numbers, so a changed entry changes them too.
        static const float table[29] = {0, 0, 0, -10, 0, 0, 0, 5, 0, 10, -15, -200, -200, -10, -50,
                                        -25, 0, 0, -10, -20, 0, 20, 0, 5, 0, -5, 0, 0, -15};
        std::copy(table, table + 29, adjustments.entries);
    }
    // The built-in gameplay levels (1 cheat .. 4 realistic).
    static void setLevel(GameplayPrefs& b, int level) {
        // The level must be 1 to 4, since it indexes the four-element lists without a check. For
        // example, {1, 1, 0, 0} gives true at level 2 (element 1) and false at level 3 (element
        // 2).
        const int i = level - 1;
        auto on = [&](std::initializer_list<int> l) { return l.begin()[i] != 0; };
        b.gameplayLevel = level;
        b.noWind = b.noWeather = b.noBlackouts = b.noSpins = b.noStalls = on({1, 1, 0, 0});
        b.easyLanding = b.easyAiming = on({1, 1, 1, 0});
        b.easyTargeting = on({1, 1, 0, 0});
        b.invulnerable = b.noCrashes = b.noMalfunctions = b.unlimitedWeapon = b.unlimitedFuel = on({1, 0, 0, 0});
        b.fullWaypointName = b.missionRecording = b.displayObjectName = b.menuTooltips = on({1, 1, 1, 0});
        b.basicFlightModel = on({1, 1, 0, 0});
        // Exactly one of the three flags is set. Level 3 reads element 2 of the list, which is 1,
        // so the flags become false, true, false.
        for (int e = 0; e < 3; ++e) b.enemyLevel[e] = e == std::initializer_list<int>{0, 1, 1, 2}.begin()[i];
        b.realisticHeadMovement = on({0, 0, 1, 1});
        b.waypointCompass = on({1, 1, 0, 0});
        b.cheatRadar = on({1, 0, 0, 0});
        b.autoWebUpdating = false;
    }
    bool getGameplayPreset(GameplayPrefs& out, int level) override {
        // Level -1 asks for the current record, 0 for the default level and 1 to 4 for a built-in
        // one. Another number leaves out as it came, still with true.
        if (level == -1) out = gameplay;
        else if (level == 0) setLevel(out, defaultGameplayLevel);
        else if (level >= 1 && level <= 4) setLevel(out, level);
        return true;
    }
    // Each record handed back is appended, so a test can tell from the size whether and how often
    // a page handed one over.
    bool setGameplayPrefs(const GameplayPrefs& p) override { return handedGameplay.push_back(p), true; }
    bool getScoreAdjustments(ScoreAdjustments& out) override { return out = adjustments, true; }
    bool getGraphicsPreset(GraphicsPrefs& out, int level) override {
        // Levels 1 to 4 write three fields and leave the rest of the caller's record alone, while
        // 0 replaces the whole record. Level 4, for instance, gives terrainMeshLod 5 and
        // objectsLod 4.
        if (level == -1) out = graphics;
        else if (level == 0) out = GraphicsPrefs{}, out.graphicLevel = 2;
        else if (level >= 1 && level <= 4) out.graphicLevel = level, out.terrainMeshLod = level + 1, out.objectsLod = level;
        return true;
    }
    bool setGraphicsPrefs(const GraphicsPrefs& p) override { return handedGraphics.push_back(p), true; }
    bool getControlPrefs(ControlPrefs& out, int level) override {
        // The default has everything switched on and a dead zone of 3; any level other than 0 gets
        // the current record.
        out = level == 0 ? ControlPrefs{true, true, true, true, 3} : controls;
        return true;
    }
    bool setControlPrefs(const ControlPrefs& p) override { return handedControls.push_back(p), true; }
    bool getKeyMappings(KeyMapping* out, int& count, int level) override {
        // count is the caller's room on the way in and the number of rows on the way out.
        const int n = std::min(count, int(mappings.size()));
        for (int i = 0; i < n; ++i) out[i] = mappings[size_t(i)];
        // The defaults differ from the current rows in the key alone; 0x3B to 0x40 are F1 to F6.
        // Joystick buttons and expressions stay as they are.
        if (level == 0)
            for (int i = 0; i < n; ++i) out[i].keyboardEvent = 0x3B + i;  // F1...
        count = n;
        return true;
    }
    bool setKeyMappings(const KeyMapping* m, const int& count) override {
        // Replaces the earlier list, so a test sees the last one handed back.
        handedMappings.assign(m, m + count);
        return true;
    }
    bool getSystemProfile(SystemProfile& out) override { return out = profile, true; }
    bool hasKatmaiCpu() override { return katmai; }
    int getDisplayModes(DisplayMode* out) override {
        // The interface passes no room for out, so the count is held to 20 entries here.
        const int n = std::min(int(modes.size()), 20);
        std::copy(modes.begin(), modes.begin() + n, out);
        return n;
    }
    bool getKeyboardState(uint8_t* state) override {
        // Writes 256 bytes, one for each key code, which is the room the caller must provide.
        std::copy(keys.begin(), keys.end(), state);
        return true;
    }
    bool hasJoystickDevice() override { return joystick; }
    bool isForceFeedbackJoystick() override { return forceFeedback; }
    bool hasSpeechRecognizer() override { return recognizer; }
    // Creating and deleting share one counter, so a count of 0 proves that neither happened.
    void createSpeechRecognizer() override { recognizer = true, ++recognizerCalls; }
    void deleteSpeechRecognizer() override { recognizer = false, ++recognizerCalls; }
    void savePreferences() override { ++saves; }

    // Sets the whole keyboard: keys held from an earlier call are released first, and 0x80 is the
    // bit for a key that is down.
    void press(std::initializer_list<int> codes) {
        keys.fill(0);
        for (int c : codes) keys[size_t(c)] = 0x80;
    }

    GameplayPrefs gameplay;
    int defaultGameplayLevel = 3;
    GraphicsPrefs graphics;
    ControlPrefs controls;
    ScoreAdjustments adjustments;
    std::vector<KeyMapping> mappings;
    SystemProfile profile;
    bool katmai = true, joystick = false, forceFeedback = false, recognizer = false;
    int recognizerCalls = 0, saves = 0;
    std::vector<DisplayMode> modes;
    // Indexed by key code, 0x80 for down; press() fills it and getKeyboardState() hands it to the
    // page.
    std::array<uint8_t, 256> keys{};
    std::vector<GameplayPrefs> handedGameplay;
    std::vector<GraphicsPrefs> handedGraphics;
    std::vector<ControlPrefs> handedControls;
    std::vector<KeyMapping> handedMappings;
};

class PrefPagesTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        std::string strings;
        // The shipped strings are used, so the texts the tests expect, such as "No scoring",
        // depend on that file.
        ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini", strings));
        ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/strings.ini", strings));
        ASSERT_TRUE(plat::fs::writeFileAtomic("sim.ibx", "[Sound]\r\nSpeechRecognition=1\r\n"));
        // Must follow the writes, or values cached from earlier files could be read in their
        // place.
        clearLayoutCache();
        setShellServices(&s);
        // Matches SpeechRecognition=1 in the file above, so the recognizer and the stored switch
        // start out agreeing.
        s.recognizer = true;
        open(0);
    }
    // Opens a new dialog over the current store. Tests set up the store's records first, and
    // references to pages of an earlier dialog are no longer valid afterwards.
    dlgPref& dialog(int tab = 0) {
        d = std::make_unique<dlgPref>(*shell);
        EXPECT_TRUE(d->create());
        // The dialog already starts on tab 0. Skipping the switch leaves the other pages unshown,
        // which the first test depends on.
        if (tab) showTab(tab);
        return *d;
    }
    void showTab(int tab) {
        d->tabs().setCurTab(tab, true);
        drain();
    }
    // The cast is unchecked: the page type must be the one that belongs to the tab.
    template <class Page>
    Page& page(int tab) {
        return *static_cast<Page*>(d->page(tab));
    }
    // The answer is set before the press because the question comes up during it. It is given to
    // whichever box asks, and stays in force for later ones.
    void ok(int answer) {
        s.answer = [answer](int) { return answer; };
        d->onButton(dlgPref::kOk, skin::kClicked);
    }
    // Sends the page the notification a clicked button would send, with the button's window as the
    // sender, so no mouse position is needed.
    static void click(AppWindow& page, SkinButton& b) {
        ui::send(page.window(), skin::kButtonNotify, skin::kClicked, intptr_t(b.window()));
    }
    // The window's picture against a golden of the test data.
    void compareGolden(ui::Handle w, const std::string& name) {
        drain();
        expectGoldenPicture(g2::composeWindow(w), VEXA_TEST_DATA "/shell/golden", name);
    }
    // The dialog was built on a reference to the shell, so it goes before the fixture takes the
    // shell down.
    void TearDown() override {
        d.reset();
        ShellFixture::TearDown();
    }

    // Declared before the dialog, so it is destroyed after it and still answers while the dialog
    // goes.
    PrefServices s;
    std::unique_ptr<dlgPref> d;
};

// --- the page base ---------------------------------------------------------------------------------

TEST_F(PrefPagesTest, PagesNeverShownAreNeitherCommittedNorHandedBack) {
    // The store's current records differ from what the pages would show as defaults.
    s.controls = {true, false, false, false, 7};
    dialog();
    EXPECT_EQ(d->currentPage(), d->page(dlgPref::Graph));
    // No tab has been switched to yet, so these three pages have not been shown.
    for (int tab : {dlgPref::Device, dlgPref::Keyboard, dlgPref::Gameplay}) EXPECT_TRUE(d->page(tab)->isPristine()) << tab;
    d->onButton(dlgPref::kDefault, skin::kClicked);  // only the graphics page
    ok(ui::IDYES);
    // Had the unseen device page been committed, its controls could have replaced the stored dead
    // zone of 7 with something the user never saw.
    EXPECT_TRUE(s.handedControls.empty());
    EXPECT_TRUE(s.handedMappings.empty());
    EXPECT_TRUE(s.handedGameplay.empty());
    EXPECT_EQ(s.handedGraphics.size(), 1u);
}

TEST_F(PrefPagesTest, TheSameTabAgainRebuildsTheControlsAndKeepsTheRecord) {
    s.joystick = true;
    s.controls = {true, false, false, false, 4};
    dialog(dlgPref::Device);
    auto& dev = page<DeviceWnd>(dlgPref::Device);
    // Changes the controls and leaves the record alone; both changes have to outlast the loss of
    // the page's windows below.
    dev.button(DeviceWnd::RudderPedals).setCheck(1, true);
    dev.deadBand().setPos(6);
    showTab(dlgPref::Keyboard);
    // Leaving the tab destroys the page's windows but not the page object, so the reference dev
    // stays usable.
    EXPECT_EQ(dev.pageWindow(), nullptr);
    EXPECT_EQ(dev.button(DeviceWnd::RudderPedals).window(), nullptr);
    showTab(dlgPref::Device);
    ASSERT_NE(dev.button(DeviceWnd::RudderPedals).window(), nullptr);
    EXPECT_TRUE(dev.button(DeviceWnd::RudderPedals).isChecked());
    EXPECT_EQ(dev.prefs().deadZone, 4);  // only commit takes the controls
    ok(ui::IDYES);
    ASSERT_EQ(s.handedControls.size(), 1u);
    EXPECT_TRUE(s.handedControls[0].useRudder);
    // The 6 set before the rebuild arrives, although prefs() still held 4 just before OK: values
    // not yet committed outlast the windows they were set in.
    EXPECT_EQ(s.handedControls[0].deadZone, 6);
}

// A 24-bit picture: blue, with a red block at [10, 30) x [10, 20).
void writeTwoColourBmp(const std::string& path) {
    // Rows of a BMP are padded to 4 bytes; 40 pixels of 3 bytes make 120, which needs no padding.
    const int w = 40, h = 30, stride = 120;
    // 54 bytes are the file header (14) and the info header (40), so the file is 54 + 120 * 30 =
    // 3654 bytes. The zero fill covers each header field not set below.
    std::string f(size_t(54 + stride * h), '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f[0] = 'B', f[1] = 'M';
    // The negative height stores the top row first, so y in the loop below counts from the top of
    // the picture.
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, w), put32(22, uint32_t(-h));
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char* p = f.data() + 54 + size_t(y) * stride + size_t(x) * 3;
            const bool red = x >= 10 && x < 30 && y >= 10 && y < 20;
            // Pixels are stored as blue, green, red; green keeps the zero of the fill.
            p[0] = char(red ? 0 : 255), p[2] = char(red ? 255 : 0);
        }
    ASSERT_TRUE(plat::fs::writeFileAtomic(path, f));
}

TEST_F(PrefPagesTest, TheBackgroundSliceIsPaintedAtTheCornerAndAMissingOneLeavesAWorkingPage) {
    writeTwoColourBmp("Menu/slice.bmp");
    // The four numbers are edges: left 10, top 10, right 30, bottom 20. That cuts out exactly the
    // red block, 20 by 10. Taken as a width and height of 30 and 20, the slice would bring blue in
    // at x = 20.
    ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/pages.ini", "[DeviceWnd]\r\nbmp=/slice.bmp,10,10,30,20\r\n"));
    clearLayoutCache();
    AppWindow parent;
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = {0, 0, 100, 100};
    p.parent = main;
    ASSERT_TRUE(parent.createWindow(p));
    DeviceWnd dev;
    ASSERT_TRUE(dev.load(&parent, "Menu/DAT/pages.ini"));
    ASSERT_TRUE(dev.create(&parent, {0, 0, 60, 40}, "Menu/DAT/pages.ini"));
    // A page that already has its window refuses to be created again.
    EXPECT_FALSE(dev.create(&parent, {0, 0, 60, 40}, "Menu/DAT/pages.ini"));
    ui::updateNow(dev.window(), false);
    auto buffer = g2::existingWindowBuffer(dev.window());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->colourAt(0, 0), g2::rgb(255, 0, 0));
    // The last pixel of the slice, source (29, 19), so with (0, 0) both opposite corners are
    // checked.
    EXPECT_EQ(buffer->colourAt(19, 9), g2::rgb(255, 0, 0));
    // Source (30, 10) would land here and is blue, as is source (10, 20) at (0, 10) below.
    EXPECT_NE(buffer->colourAt(20, 0), g2::rgb(0, 0, 255));  // nothing beyond the slice
    EXPECT_NE(buffer->colourAt(0, 10), g2::rgb(0, 0, 255));
    EXPECT_TRUE(dev.destroy());
    // The second call finds no window left and says so with false.
    EXPECT_FALSE(dev.destroy());

    GameplayWnd game;  // no section at all: no slice, no score rectangle, no styles
    ASSERT_TRUE(game.load(&parent, "Menu/DAT/pages.ini"));
    ASSERT_TRUE(game.create(&parent, {0, 0, 60, 40}, "Menu/DAT/pages.ini"));
    EXPECT_FALSE(game.background());
    EXPECT_EQ(game.scoreRect(), ui::Rect{});
    // The score does not depend on the layout: the store's level 3 record still gives 100.
    EXPECT_EQ(game.shownScore(), 100);
}

// --- the gameplay page -----------------------------------------------------------------------------

TEST_F(PrefPagesTest, EachLevelScoresItsPercentAndHandsBackNoLockedCheat) {
    struct Case {
        int radio, level, score;
        bool cheatRadar;
    };
    s.gameplay.autoWebUpdating = true;  // no level sets it: every level is a change
    for (const Case c : {Case{0, 1, 25, true}, Case{1, 2, 60, false}, Case{2, 3, 100, false}, Case{3, 4, 140, false}}) {
        // Empties the list from the round before, so that a size of 1 below counts this round
        // alone.
        s.handedGameplay.clear();
        dialog(dlgPref::Gameplay);
        auto& g = page<GameplayWnd>(dlgPref::Gameplay);
        // Level 3 is the store's current level and its radio starts out checked, so there is
        // nothing to click.
        if (c.level != 3) g.radio(c.radio).setCheck(1, true);
        EXPECT_EQ(g.shownScore(), c.score) << c.level;
        EXPECT_EQ(g.scoreText(), std::to_string(c.score) + "% score") << c.level;
        EXPECT_FALSE(g.custom());
        // The cheats tab shows the level's cheat radar; its five locked boxes stay off and disabled.
        g.tabs().setCurTab(2, true);
        drain();
        GameTabPage& cheats = g.tabPage(2);
        EXPECT_EQ(cheats.button(1043)->isChecked(), c.cheatRadar);
        for (int id : {1049, 1050, 1061, 1062, 1063}) {
            EXPECT_FALSE(cheats.button(id)->isChecked()) << id;
            EXPECT_TRUE(cheats.button(id)->isDisabled()) << id;
        }
        ok(ui::IDYES);
        ASSERT_EQ(s.handedGameplay.size(), 1u) << c.level;
        const GameplayPrefs& r = s.handedGameplay[0];
        EXPECT_EQ(r.gameplayLevel, c.level);
        EXPECT_EQ(r.cheatRadar, c.cheatRadar);
        // setLevel() switches the five cheats on at level 1 and menuTooltips on at levels 1 to 3,
        // so it is the page that has to clear them before handing the record back.
        EXPECT_FALSE(r.invulnerable || r.noCrashes || r.noMalfunctions || r.unlimitedWeapon || r.unlimitedFuel ||
                     r.menuTooltips)
            << c.level;
        // Destroys this dialog before the next round builds one; the assignment in dialog() would
        // construct the new one while the old still existed.
        d.reset();
    }
}

TEST_F(PrefPagesTest, TheFirstChangeByHandMakesTheLevelCustomOnceAndTheScoreFollowsEveryClick) {
    dialog(dlgPref::Gameplay);
    auto& g = page<GameplayWnd>(dlgPref::Gameplay);
    EXPECT_TRUE(g.radio(2).isChecked());
    GameTabPage& skills = g.tabPage(0);
    SkinButton& noBlackouts = *skills.button(1042);
    SkinButton& easyAiming = *skills.button(1046);
    // Level 3 has this box off and easy aiming on, so both clicks are real changes: 100 - 10 = 90,
    // then 90 + 10 = 100.
    noBlackouts.setCheck(1, true);  // -10
    EXPECT_TRUE(g.radio(4).isChecked());
    EXPECT_TRUE(g.custom());
    EXPECT_EQ(g.prefs().gameplayLevel, GameplayWnd::kCustomLevel);
    EXPECT_EQ(g.shownScore(), 90);
    easyAiming.setCheck(0, true);  // +10
    EXPECT_EQ(g.shownScore(), 100);
    // The score is back at 100, the value of level 3, but the level is not worked out from the
    // score and stays custom.
    EXPECT_TRUE(g.radio(4).isChecked());
    EXPECT_FALSE(g.radio(2).isChecked());
    // The enemy radios write one level into the preview.
    g.tabs().setCurTab(1, true);
    drain();
    // The flag moves from index 1, where level 3 has it, to index 2, and the score goes from 100
    // to 120.
    g.tabPage(1).button(1039)->setCheck(1, true);  // expert: +20
    EXPECT_EQ(g.shownScore(), 120);
    EXPECT_TRUE(g.preview().enemyLevel[2]);
    EXPECT_FALSE(g.preview().enemyLevel[1]);
    // Commit takes the shown tab pages' boxes into the record handed back.
    ok(ui::IDYES);
    ASSERT_EQ(s.handedGameplay.size(), 1u);
    EXPECT_TRUE(s.handedGameplay[0].noBlackouts);
    EXPECT_FALSE(s.handedGameplay[0].easyAiming);
    EXPECT_TRUE(s.handedGameplay[0].enemyLevel[2]);
    EXPECT_EQ(s.handedGameplay[0].gameplayLevel, 5);
}

TEST_F(PrefPagesTest, AScoreOfZeroOrLessShowsTheNoScoringText) {
    s.adjustments.entries[1] = -150;  // no wind, set at the easy level
    dialog(dlgPref::Gameplay);
    auto& g = page<GameplayWnd>(dlgPref::Gameplay);
    g.radio(1).setCheck(1, true);
    // Level 2 normally scores 60 and has noWind on, so 60 - 150 = -90. The number stays negative;
    // the text alone hides it.
    EXPECT_EQ(g.shownScore(), -90);
    EXPECT_EQ(g.scoreText(), "No scoring");
    ASSERT_NE(g.scorePicture(), nullptr);
    EXPECT_EQ(g.scorePicture()->width(), g.background().width());
}

TEST_F(PrefPagesTest, TheSpeechSwitchChangesOnlyWhenTheChangesAreKept) {
    std::string before;
    ASSERT_TRUE(plat::fs::readFile("sim.ibx", before));
    dialog(dlgPref::Gameplay);
    // The switch starts on from sim.ibx and the default turns it off, but that is still just the
    // page's state.
    d->onButton(dlgPref::kDefault, skin::kClicked);
    EXPECT_FALSE(page<GameplayWnd>(dlgPref::Gameplay).speechRecognition());
    ok(ui::IDNO);
    // Box 43 is the sole question asked, and No to it drops the changes.
    EXPECT_EQ(s.boxNumbers(), std::vector<int>{43});
    std::string after;
    ASSERT_TRUE(plat::fs::readFile("sim.ibx", after));
    // The whole file is compared, so even rewriting the same setting in another form would be
    // noticed.
    EXPECT_EQ(after, before);
    EXPECT_EQ(s.recognizerCalls, 0);
    EXPECT_TRUE(s.handedGameplay.empty());

    dialog(dlgPref::Gameplay);
    d->onButton(dlgPref::kDefault, skin::kClicked);
    ok(ui::IDYES);
    // The file was read through the cache before, so the value must be fetched afresh.
    clearLayoutCache();
    // The fallback 7 tells a missing key apart from a written 0.
    EXPECT_EQ(plat::ini::getInt("Sound", "SpeechRecognition", 7, "sim.ibx"), 0u);
    EXPECT_FALSE(s.recognizer);
    // The recognizer is now off after one call, so that call was the deletion.
    EXPECT_EQ(s.recognizerCalls, 1);
}

TEST_F(PrefPagesTest, DefaultRestoresTheDefaultLevelAndItsRadio) {
    // Level 5 stands for custom. With noWind on and a default level other than 3, a default that
    // reset just the radio, or kept the old flags, would show.
    s.gameplay.gameplayLevel = 5;
    s.gameplay.noWind = true;
    s.defaultGameplayLevel = 4;
    dialog(dlgPref::Gameplay);
    auto& g = page<GameplayWnd>(dlgPref::Gameplay);
    EXPECT_TRUE(g.custom());
    EXPECT_TRUE(g.radio(4).isChecked());
    d->onButton(dlgPref::kDefault, skin::kClicked);
    // Radios count from 0 and levels from 1, so level 4 is radio 3.
    EXPECT_TRUE(g.radio(3).isChecked());
    EXPECT_FALSE(g.custom());
    EXPECT_EQ(g.prefs().gameplayLevel, 4);
    EXPECT_FALSE(g.prefs().noWind);
    EXPECT_FALSE(g.tabPage(0).button(1040)->isChecked());
    EXPECT_EQ(g.shownScore(), 140);
}

TEST_F(PrefPagesTest, GoldenGameplayPageAtRealistic) {
    dialog(dlgPref::Gameplay);
    // Starts from level 3, so the picture also depends on the boxes and score being repainted
    // after the click.
    page<GameplayWnd>(dlgPref::Gameplay).radio(3).setCheck(1, true);
    compareGolden(d->window(), "pref_gameplay_realistic");
}

// --- the keyboard page -----------------------------------------------------------------------------

TEST_F(PrefPagesTest, AKeyWithItsModifiersBindsTheSelectedRow) {
    dialog(dlgPref::Keyboard);
    auto& k = page<KeyboardWnd>(dlgPref::Keyboard);
    ASSERT_EQ(k.rowCount(), 6);
    EXPECT_EQ(k.list().getCurSel(), 0);
    EXPECT_EQ(k.row(0).text, " Action 15");
    EXPECT_EQ(k.row(0).keyText, "Q");
    // Joystick buttons are stored from 0 and shown from 1.
    EXPECT_EQ(k.row(0).joystickText, "Button 1");
    // The expression is shown with a space on either side.
    EXPECT_EQ(k.row(0).voiceText, " pause ");
    EXPECT_EQ(k.row(2).action, 17);
    struct Case {
        std::initializer_list<int> down;
        int event;
        const char* text;
    };
    // The low half is the key, the upper half the modifiers. Codes 54, 184 and 220 are the right
    // Shift, Alt and Win keys. Together they give 0xEE, E in both hex digits, while Ctrl gives
    // 0x11, 1 in both; the two masks share no bit.
    const Case f1{{54, 184, 220, 0x3B}, 0x00EE003B, "Shift + Alt + Win + F1"};
    // Left Ctrl (29) and right Ctrl (157) must give the same event. f1 comes between them so that
    // the second has something to change; the last case follows without it, so the binding must
    // simply stay.
    for (const Case& c : {f1, Case{{29, 30}, 0x0011001E, "Cntrl + A"}, f1, Case{{157, 30}, 0x0011001E, "Cntrl + A"},
                          Case{{42, 29}, 0x0011001E, "Cntrl + A"}}) {  // modifiers only: nothing changes
        s.press(c.down);
        // The message says A (0x41) in each round, even where F1 gets bound: the page takes the
        // key from the keyboard state, not from the message.
        ui::send(k.list().window(), ui::WM_KEYDOWN, 0x41, 0);
        EXPECT_EQ(k.mapping(0).keyboardEvent, c.event);
        EXPECT_EQ(k.row(0).keyText, c.text);
    }
    EXPECT_TRUE(s.boxes.empty());
    // Up, Down, Home and End move the selection; Left and Right bind.
    s.press({0xC8});
    // 0xC8 is held in the keyboard state throughout, so if one of these four keys did bind, it
    // would show up as 0xC8 in a row.
    ui::send(k.list().window(), ui::WM_KEYDOWN, SkinListBox::kVkDown, 0);
    EXPECT_EQ(k.list().getCurSel(), 1);
    for (int vk : {SkinListBox::kVkUp, SkinListBox::kVkDown, SkinListBox::kVkHome, SkinListBox::kVkEnd})
        ui::send(k.list().window(), ui::WM_KEYDOWN, uintptr_t(vk), 0);
    for (int i = 0; i < k.rowCount(); ++i) EXPECT_NE(k.mapping(i).keyboardEvent, 0xC8) << i;
    // The moves above ended with End, so row 1 has to be selected again.
    k.list().setCurSel(1);
    s.press({0xCB});
    // 0x25 is the Left arrow's virtual key; 0xCB is its code in the keyboard state.
    ui::send(k.list().window(), ui::WM_KEYDOWN, 0x25, 0);
    EXPECT_EQ(k.mapping(1).keyboardEvent, 0xCB);
    EXPECT_EQ(k.row(1).keyText, "Left");
    ok(ui::IDYES);
    ASSERT_EQ(s.handedMappings.size(), 6u);
    EXPECT_EQ(s.handedMappings[0].keyboardEvent, 0x0011001E);
    EXPECT_EQ(s.handedMappings[1].keyboardEvent, 0xCB);
}

TEST_F(PrefPagesTest, AKeyBoundElsewhereAsksAndAButtonBoundElsewhereMoves) {
    dialog(dlgPref::Keyboard);
    auto& k = page<KeyboardWnd>(dlgPref::Keyboard);
    k.list().setCurSel(0);
    s.press({0x12});  // E: row 2's key
    s.answer = [](int) { return ui::IDNO; };
    ui::send(k.list().window(), ui::WM_KEYDOWN, 0x45, 0);
    EXPECT_EQ(s.boxNumbers(), std::vector<int>{41});
    // After No, both rows keep their keys.
    EXPECT_EQ(k.mapping(0).keyboardEvent, 0x10);
    EXPECT_EQ(k.mapping(2).keyboardEvent, 0x12);
    EXPECT_EQ(k.row(0).keyText, "Q");
    s.answer = [](int) { return ui::IDYES; };
    ui::send(k.list().window(), ui::WM_KEYDOWN, 0x45, 0);
    // After Yes the keys change places: row 2 gets the 0x10 that row 0 gave up and is not left
    // without a key.
    EXPECT_EQ(k.mapping(0).keyboardEvent, 0x12);
    EXPECT_EQ(k.mapping(2).keyboardEvent, 0x10);
    EXPECT_EQ(k.row(2).keyText, "Q");
    EXPECT_EQ(k.row(0).keyText, "E");
    // Button 2 of row 1 to row 3, silently; a release does nothing.
    k.list().setCurSel(3);
    // The first number is 0 for a release and 1 for a press, the second the button counted from 0.
    ui::send(k.list().window(), KeyList::kJoystickButton, 0, 1);
    EXPECT_EQ(k.mapping(3).joystickEvent, -1);
    ui::send(k.list().window(), KeyList::kJoystickButton, 1, 1);
    // The two boxes are those of the key questions above, so moving the button asked nothing.
    EXPECT_EQ(s.boxes.size(), 2u);
    EXPECT_EQ(k.mapping(3).joystickEvent, 1);
    EXPECT_EQ(k.row(3).joystickText, "Button 2");
    // Unlike a key, a button is not exchanged: the row that had it is left with -1 and an empty
    // text.
    EXPECT_EQ(k.mapping(1).joystickEvent, -1);
    EXPECT_EQ(k.row(1).joystickText, "");
    // Default: the store's default keys in every row.
    d->onButton(dlgPref::kDefault, skin::kClicked);
    EXPECT_EQ(k.row(0).keyText, "F1");
    EXPECT_EQ(k.row(5).keyText, "F6");
}

TEST_F(PrefPagesTest, GoldenKeyboardPageAfterCtrlA) {
    dialog(dlgPref::Keyboard);
    auto& k = page<KeyboardWnd>(dlgPref::Keyboard);
    k.list().setCurSel(2);
    // Ctrl with A (30, or 0x1E) is bound in no row, as the store's keys are 0x10 to 0x15, so no
    // question interrupts the picture.
    s.press({29, 30});
    ui::send(k.list().window(), ui::WM_KEYDOWN, 0x41, 0);
    compareGolden(d->window(), "pref_keyboard_ctrl_a");
}

// --- the device page -------------------------------------------------------------------------------

TEST_F(PrefPagesTest, WhatTheJoystickCannotDoStaysDisabled) {
    // A joystick is connected but not chosen for flying, so it is the choice that keeps its
    // controls disabled at first.
    s.joystick = true;
    s.controls.useJoystick = false;
    dialog(dlgPref::Device);
    auto& dev = page<DeviceWnd>(dlgPref::Device);
    // True means disabled, in the order dead band, joystick button, force feedback.
    auto disabled = [&] {
        return std::vector<bool>{!ui::isEnabled(dev.deadBand().window()), dev.button(DeviceWnd::JoystickButton).isDisabled(),
                                 dev.button(DeviceWnd::ForceFeedback).isDisabled()};
    };
    EXPECT_EQ(disabled(), (std::vector<bool>{true, true, true}));
    click(dev, dev.button(DeviceWnd::FlightJoystick));
    EXPECT_EQ(disabled(), (std::vector<bool>{false, false, true}));  // no force feedback device
    click(dev, dev.button(DeviceWnd::FlightKeyboard));
    EXPECT_EQ(disabled(), (std::vector<bool>{true, true, true}));
    // The page is already open; the click on the joystick that follows makes it take up the
    // changed device.
    s.forceFeedback = true;
    click(dev, dev.button(DeviceWnd::FlightJoystick));
    EXPECT_EQ(disabled(), (std::vector<bool>{false, false, false}));
    // Default: the store's devices and dead band.
    d->onButton(dlgPref::kDefault, skin::kClicked);
    // These come from the store's level 0 record, all switches on and dead zone 3, and replace the
    // stored useJoystick = false.
    EXPECT_TRUE(dev.button(DeviceWnd::FlightJoystick).isChecked());
    EXPECT_TRUE(dev.button(DeviceWnd::ForceFeedback).isChecked());
    EXPECT_EQ(dev.deadBand().pos(), 3);
}

// --- the graphics pages ----------------------------------------------------------------------------

TEST_F(PrefPagesTest, TheLargerLevelsTakeTheLargerScreenModes) {
    struct Case {
        int count, radio, row;
    };
    // The sizes run 640x480, 800x600, 960x720 and so on. With six modes radio 2 picks 1280x960 and
    // radio 3 picks 1440x1080. With three, radio 3 picks 800x600, not the last row, and with two
    // the choice stays on 640x480.
    for (const Case& c : {Case{6, 2, 4}, Case{6, 3, 5}, Case{3, 3, 1}, Case{2, 3, 0}, Case{2, 2, 0}}) {
        s.modes.clear();
        for (int i = 0; i < c.count; ++i) s.modes.push_back({int16_t(640 + 160 * i), int16_t(480 + 120 * i), 16, 0});
        s.graphics = GraphicsPrefs{};
        // 640x480 is row 0 and level 1 is radio 0, so both radios tried are real changes, and an
        // unmoved selection can be told from a moved one.
        s.graphics.width = 640, s.graphics.height = 480, s.graphics.graphicLevel = 1;
        dialog();
        auto& g = page<GraphWnd>(dlgPref::Graph);
        ASSERT_EQ(g.display().rowCount(), c.count);
        EXPECT_EQ(g.display().combo().getCurSel(), 0);
        g.radio(c.radio).setCheck(1, true);
        EXPECT_EQ(g.display().combo().getCurSel(), c.row) << c.count << " modes, radio " << c.radio;
        d.reset();
    }
}

TEST_F(PrefPagesTest, WithoutTheProcessorExtensionsExtraIsDisabledAndTheSlidersStop) {
    s.katmai = false;
    // The store fills in levels 1 to 4, so 5 stands for a record with its own values. They lie one
    // step above where the sliders are expected to stop: 5 against 4 for the terrain, 3 against 2
    // for the objects.
    s.graphics.graphicLevel = 5;
    s.graphics.terrainMeshLod = 5;
    s.graphics.objectsLod = 3;
    dialog();
    auto& g = page<GraphWnd>(dlgPref::Graph);
    // Radio 3 is level 4; the level below it must stay available.
    EXPECT_TRUE(g.radio(3).isDisabled());
    EXPECT_FALSE(g.radio(2).isDisabled());
    g.tabs().setCurTab(1, true);
    drain();
    EXPECT_EQ(g.tabPage(1).slider(1012)->pos(), 4);
    EXPECT_EQ(g.tabPage(1).slider(1013)->pos(), 4);
    g.tabs().setCurTab(2, true);
    drain();
    EXPECT_EQ(g.tabPage(2).slider(1088)->pos(), 2);
    g.tabs().setCurTab(3, true);
    drain();
    EXPECT_TRUE(g.tabPage(3).check(1096)->isDisabled());
    EXPECT_TRUE(g.tabPage(3).check(1066)->isDisabled());  // no trilinear device either
    // A box that stays enabled shows that the tab is not disabled as a whole.
    EXPECT_FALSE(g.tabPage(3).check(1093)->isDisabled());
}

TEST_F(PrefPagesTest, WindowedModesStopAt1024AndOnlyTheDepthIsNoChange) {
    // Windowed, 1280x1024 drops out and three rows remain: 640x480x16, 800x600x16 and 800x600x32.
    // A row number is therefore not an index into this list.
    s.modes = {{640, 480, 16, 0}, {1280, 1024, 16, 0}, {800, 600, 16, 0}, {800, 600, 32, 0}};
    s.graphics.fullScreen = false;
    s.graphics.width = 800, s.graphics.height = 600, s.graphics.depth = 16;
    s.graphics.graphicLevel = 5;
    dialog();
    auto& g = page<GraphWnd>(dlgPref::Graph);
    GraphDisplayWnd& disp = g.display();
    ASSERT_EQ(disp.rowCount(), 3);
    EXPECT_EQ(disp.rowText(1), "800x600x16");
    // The record's 800x600x16 is found at row 1, although it is the third mode of the store.
    EXPECT_EQ(disp.combo().getCurSel(), 1);
    disp.combo().setCurSel(2);  // 800x600x32: the mode the row shows
    g.commit();
    EXPECT_EQ(g.prefs().depth, 32);
    EXPECT_EQ(g.prefs().width, 800);
    // The record takes the new depth of 32, yet with width and height as before it does not count
    // as changed.
    EXPECT_FALSE(g.isChanged());
    disp.combo().setCurSel(0);
    g.commit();
    // A different size does count, so the check above does not pass merely because isChanged()
    // stays false.
    EXPECT_TRUE(g.isChanged());
    EXPECT_EQ(g.prefs().width, 640);
}

}  // namespace
