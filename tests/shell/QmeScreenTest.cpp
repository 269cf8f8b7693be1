// The quick mission editor and its session variant on the null host, over a recording fake of
// the generator, the catalogue and the lobby.
#include <map>
#include <set>

#include "QmeTestSupport.h"
#include "ShellTestSupport.h"
#include "shell/QmeServices.h"
#include "shell/ScreenQme.h"
#include "shell/ScreenQmeMultiplayer.h"
#include "ui/SkinNotify.h"

using namespace shelltest;
using qmetest::FakeQme;

namespace {

// The load dialog answered by the test.
class TestQme : public ScreenQme {
public:
    using ScreenQme::ScreenQme;
    // The path the chooser hands back; empty stands for a cancelled dialog.
    std::string chosen;
    bool chooseMissionFile(std::string& path) override {
        if (chosen.empty()) return false;
        path = chosen;
        return true;
    }
};

// Runs the single-player form over FakeQme. The shell itself rests on screen 0, and make() builds
// and activates the form directly, so that a TestQme with its scripted chooser can take the place
// of the shell's own screen.
class QmeScreenTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        static bool generated = false;
        if (!generated) {
            const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/ScreenQme.ui Menu >/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            generated = true;
        }
        std::string strings;
        // The real strings file is used, because the expected entries and names are compared as
        // text. It is written again for each test, as one of them replaces it.
        ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini", strings));
        writeStrings(strings);
        // Saved missions from earlier tests would set off the check for a taken name and spoil the
        // tests for existing files.
        for (const std::string& f : plat::fs::findFiles("Resource/Missions/Qme/*"))
            plat::fs::deleteFile("Resource/Missions/Qme/" + f);
        // Has to come before any form is activated, since activation already deletes, loads and
        // reads through these services.
        setQmeServices(&qme);
        open(0);
    }
    void TearDown() override {
        // The form is destroyed while the shell it refers to and the services it calls are still
        // there.
        screen.reset();
        ShellFixture::TearDown();
        setQmeServices(nullptr);
    }
    void writeStrings(const std::string& text) {
        plat::fs::makeDirs("Menu/Dat");
        writeText("Menu/Dat/strings.ini", text);
        clearLayoutCache();
    }
    // The new form is built before the old one is released. A test that needs the first visit to
    // end before the second begins must reset screen itself.
    TestQme& make() {
        screen = std::make_unique<TestQme>(*shell);
        EXPECT_TRUE(screen->activate());
        return *screen;
    }
    // A pick in a combo as the player makes it: the selection, then the notification.
    void pick(ScreenQme& s, int id, int index) {
        s.combo(id).setCurSel(index);
        s.onComboSelect(id, 1, index);
    }
    // The fallback text differs from the form's own entry "None", so a missing selection cannot
    // pass for a flight that is switched off.
    std::string comboText(ScreenQme& s, int id) {
        const SkinItem* item = s.combo(id).list().getItem(s.combo(id).getCurSel());
        return item ? item->text : "<none>";
    }
    // Calls the handler whether or not the button is enabled, so tests check the enabled state
    // separately.
    void click(ScreenQme& s, int id) { s.onButton(id, skin::kClicked); }

    FakeQme qme;
    std::unique_ptr<TestQme> screen;
};

TEST_F(QmeScreenTest, ActivationShowsTheDefaultQuickMission) {
    ScreenQme& s = make();
    // The temporary mission of an earlier visit is removed on activation, even if this visit never
    // plays.
    EXPECT_TRUE(qme.has("delete tempQmeMission"));
    EXPECT_TRUE(qme.has("load resource\\missions\\data\\QmeDefault.pms"));
    // No mission name is set yet, so the edit shows the callsign VIPER with _mission added. The
    // default name used for an empty edit is a separate value.
    EXPECT_EQ(s.missionNameEdit().text(), "VIPER_mission");
    EXPECT_EQ(s.defaultName(), "QuickMission");
    // Austin and Corvette take part; Buick and Dodge do not.
    EXPECT_EQ(comboText(s, ScreenQme::kAustinAircraft), "F-16");
    EXPECT_EQ(comboText(s, ScreenQme::kCorvetteAircraft), "F-16");
    // The aircraft combo of an absent flight stays enabled, as it is the way to bring the flight
    // in. The flight's other combos are locked until then.
    for (int id : {ScreenQme::kBuickAircraft, ScreenQme::kDodgeAircraft}) {
        EXPECT_EQ(comboText(s, id), "None") << id;
        EXPECT_TRUE(s.isComboEnabled(id)) << id;
    }
    for (int id : {ScreenQme::kBuickPlanes, ScreenQme::kBuickAi, ScreenQme::kBuickAltitude, ScreenQme::kDodgePlanes,
                   ScreenQme::kDodgeAi, ScreenQme::kDodgeAltitude})
        EXPECT_FALSE(s.isComboEnabled(id)) << id;
    EXPECT_TRUE(s.isComboEnabled(ScreenQme::kCorvetteAi));
    // The three Red entries are 1000, 5000 and 15000 ft, so entry 1 is the 5000 ft checked below.
    EXPECT_EQ(s.combo(ScreenQme::kCorvetteAltitude).getCurSel(), 1);
    EXPECT_EQ(s.combo(ScreenQme::kCorvetteAltitude).getCount(), 3);
    EXPECT_EQ(comboText(s, ScreenQme::kCorvetteAltitude), "5000 ft");
    EXPECT_EQ(s.combo(ScreenQme::kAustinAltitude).getCurSel(), 2);
    EXPECT_EQ(s.combo(ScreenQme::kTargets).getCurSel(), ScreenQme::kNoTarget);
    EXPECT_EQ(s.combo(ScreenQme::kCorvetteAi).getCurSel(), 2);  // the record's "CAS"
    // Austin's list has no "None"; the Red lists hold every aircraft in single play.
    EXPECT_EQ(s.combo(ScreenQme::kAustinAircraft).getCount(), 4);
    EXPECT_EQ(s.combo(ScreenQme::kCorvetteAircraft).getCount(), 6);
    EXPECT_EQ(s.combo(ScreenQme::kMissions).getCount(), 0);
    // Weapons kind 0 matches no entry: no selection.
    EXPECT_EQ(s.combo(ScreenQme::kWeapons).getCurSel(), -1);
    EXPECT_EQ(s.bluePlaneCount(), 1);
    EXPECT_EQ(s.redPlaneCount(), 1);
}

TEST_F(QmeScreenTest, ActivationFailsWithoutTheDefaultMission) {
    qme.loadOk = false;
    // Built here and not through make(), which expects activation to succeed.
    TestQme s(*shell);
    EXPECT_FALSE(s.activate());
    // Loading works again, so the second failure can only come from the settings.
    qme.loadOk = true;
    qme.settingsOk = false;
    TestQme t(*shell);
    EXPECT_FALSE(t.activate());
}

TEST_F(QmeScreenTest, ComboRulesMoveValuesIntoTheRecord) {
    ScreenQme& s = make();
    // A non-combat aircraft, its name in any case, forces the first task and locks it.
    pick(s, ScreenQme::kCorvetteAi, 3);
    pick(s, ScreenQme::kCorvetteAircraft, 4);
    // The task was at entry 3 before the aircraft was picked, so a 0 here comes from the aircraft
    // rule and not from the starting state.
    EXPECT_EQ(s.combo(ScreenQme::kCorvetteAi).getCurSel(), 0);
    EXPECT_FALSE(s.isComboEnabled(ScreenQme::kCorvetteAi));
    pick(s, ScreenQme::kCorvetteAircraft, 2);
    EXPECT_TRUE(s.isComboEnabled(ScreenQme::kCorvetteAi));

    // The Red altitude combos start at 1000 ft; Buick with "None" has no planes whatever
    // its count shows.
    pick(s, ScreenQme::kCorvetteAltitude, 0);
    pick(s, ScreenQme::kBuickAircraft, 2);
    pick(s, ScreenQme::kBuickPlanes, 3);
    pick(s, ScreenQme::kBuickAircraft, 0);
    // Sets the count without its notification. The combo then shows entry 3 while the aircraft is
    // None, and storeFlights must go by the aircraft and write 0 planes.
    s.combo(ScreenQme::kBuickPlanes).setCurSel(3);
    s.storeFlights();
    // The record's flights 0 to 3 are Austin, Buick, Corvette and Dodge. The altitude is stored in
    // feet, not as an entry number.
    EXPECT_FLOAT_EQ(qme.flights[2].altitudeFeet, 1000.0f);
    // The record keeps the generator's spelling F15, while the combo shows F-15.
    EXPECT_EQ(qme.flights[2].aircraft, "F15");
    EXPECT_EQ(qme.flights[1].planeCount, 0);
    EXPECT_EQ(qme.flights[1].aircraft, "");
    EXPECT_EQ(qme.flights[0].planeCount, 1);
    EXPECT_EQ(qme.flights[0].aircraft, "F16");
    EXPECT_EQ(qme.flights[5].callsign, "OLDS");

    // Weapons without a choice keep the generator's kind; entry 0 is kind 2.
    qme.settings.kind = 3;
    // Both the generator's record and the form's are set to 3, so a 3 after storing shows that a
    // combo without a selection leaves the kind alone.
    s.settings().kind = 3;
    s.storeGeneralSettings();
    EXPECT_EQ(qme.settings.kind, 3);
    pick(s, ScreenQme::kWeapons, 0);
    s.storeGeneralSettings();
    EXPECT_EQ(qme.settings.kind, 2);

    // The target kind: the old one goes once, none is added for entry 5.
    pick(s, ScreenQme::kTargets, 4);
    // Entry 4 has added TOWER. The first pick of entry 5 removes it and adds nothing; the second
    // finds 5 already stored as the previous target, so nothing is removed twice.
    pick(s, ScreenQme::kTargets, 5);
    pick(s, ScreenQme::kTargets, 5);
    EXPECT_EQ(qme.count("add TOWER"), 1);
    EXPECT_EQ(qme.count("remove TOWER"), 1);
    EXPECT_EQ(s.previousTarget(), 5);

    // Weapon reload follows the revival delay, and its stored value its own selection.
    pick(s, ScreenQme::kRevivalDelay, 2);
    EXPECT_TRUE(s.isComboEnabled(ScreenQme::kWeaponReload));
    pick(s, ScreenQme::kWeaponReload, 1);
    // A delay of 0 locks the reload combo but leaves its selection at 1. The stored flag follows
    // that selection, so it is still true below.
    pick(s, ScreenQme::kRevivalDelay, 0);
    EXPECT_FALSE(s.isComboEnabled(ScreenQme::kWeaponReload));
    s.storeGeneralSettings();
    EXPECT_TRUE(qme.settings.weaponReload);
    EXPECT_FLOAT_EQ(qme.settings.revivalDelay, 0.0f);
}

TEST_F(QmeScreenTest, LoadedRecordShowsOnTheForm) {
    TestQme& s = make();
    // The record is changed after activation, so the form can only show these values by reading
    // the record again on Load.
    qme.flights[1].planeCount = 0;
    qme.flights[2].aircraft = "MiG29";
    qme.flights[2].planeCount = 3;
    qme.flights[2].altitudeFeet = 15000;
    qme.flights[3].aircraft = "F15";
    qme.flights[3].planeCount = 2;
    qme.settings.name = "Strike7";
    qme.settings.terrain = "Iraq";
    qme.settings.missionVar3 = true;
    // BOGUS matches no entry and is passed over; RADAR is the first known target and is shown, and
    // the SAM behind it is not.
    qme.targets = {"BOGUS", "RADAR", "SAM"};
    s.chosen = "Resource\\Missions\\Qme\\Strike7.pms";
    click(s, ScreenQme::kLoad);
    EXPECT_TRUE(s.missionLoaded());
    EXPECT_EQ(s.missionFile(), s.chosen);
    EXPECT_EQ(s.missionNameEdit().text(), "Strike7");
    EXPECT_EQ(comboText(s, ScreenQme::kArea), "Iraq");
    // The starting position combo shows missionVar3, with true as entry 1.
    EXPECT_EQ(s.combo(ScreenQme::kStartingPos).getCurSel(), 1);
    EXPECT_EQ(comboText(s, ScreenQme::kTargets), "Radar");
    // Buick's 0 planes switch it off although the record names an aircraft.
    EXPECT_EQ(comboText(s, ScreenQme::kBuickAircraft), "None");
    EXPECT_FALSE(s.isComboEnabled(ScreenQme::kBuickPlanes));
    EXPECT_EQ(comboText(s, ScreenQme::kCorvetteAircraft), "MiG-29");
    // The entries count from one plane, so 3 planes are entry 2.
    EXPECT_EQ(s.combo(ScreenQme::kCorvettePlanes).getCurSel(), 2);
    EXPECT_EQ(comboText(s, ScreenQme::kCorvetteAltitude), "15000 ft");
    EXPECT_TRUE(s.isComboEnabled(ScreenQme::kDodgePlanes));
    // Corvette's 3 planes and Dodge's 2.
    EXPECT_EQ(s.redPlaneCount(), 5);

    // A cancelled load changes nothing.
    s.chosen.clear();
    // Earlier calls are dropped, so an empty list after the click proves that a cancelled load
    // does not reach the services at all.
    qme.calls.clear();
    click(s, ScreenQme::kLoad);
    EXPECT_TRUE(qme.calls.empty());

    // Random: the controls show what the generator gives back; no name gives the callsign's.
    qme.random.terrain = "Germany";
    click(s, ScreenQme::kRundom);
    EXPECT_TRUE(qme.has("randomize"));
    EXPECT_EQ(comboText(s, ScreenQme::kArea), "Germany");
    EXPECT_EQ(s.missionNameEdit().text(), "VIPER_mission");
}

TEST_F(QmeScreenTest, SaveChecksTheNameBeforeWriting) {
    ScreenQme& s = make();
    ASSERT_TRUE(plat::fs::makeDirs("Resource/Missions/Qme"));
    writeText("Resource/Missions/Qme/Taken.pms", "old");
    struct Case {
        std::string name;
        int box;
    };
    // Box 74 refuses a name that cannot be a file name, and box 51 reports one that already
    // exists. "Taken" is well formed, so it gets past the first check and reaches the second.
    const Case cases[] = {{"a?b", 74}, {"..", 74}, {"a:b", 74}, {" a", 74}, {"a ", 74}, {"a\tb", 74},
                          {"x/y", 74}, {"Taken", 51}};
    for (const Case& c : cases) {
        // Cleared for each case, so that exactly one box per click is checked.
        services.boxes.clear();
        s.setMissionName(c.name);
        click(s, ScreenQme::kSave);
        EXPECT_EQ(services.boxNumbers(), std::vector<int>{c.box}) << c.name;
    }
    EXPECT_FALSE(qme.has("generate .\\Resource\\Missions\\Qme\\a?b.pms"));
    std::string kept;
    // The old content shows that the taken name is noticed before anything is written over the
    // file.
    ASSERT_TRUE(plat::fs::readFile("Resource/Missions/Qme/Taken.pms", kept));
    EXPECT_EQ(kept, "old");

    // An empty edit saves under the default name.
    services.boxes.clear();
    s.setMissionName("");
    click(s, ScreenQme::kSave);
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(plat::fs::exists("Resource/Missions/Qme/QuickMission.pms"));
    // The catalogue keeps the path with its leading dot and backslashes; it names the same file
    // that the check above finds with forward slashes.
    EXPECT_EQ(qme.catalogue["QuickMission"], ".\\Resource\\Missions\\Qme\\QuickMission.pms");
    EXPECT_TRUE(s.missionLoaded());
}

TEST_F(QmeScreenTest, SaveWithoutAnyNameShowsMessage75) {
    // This replaces the whole strings file, and does so before the form is made, so the form never
    // sees the usual default name. With the edit emptied as well, no source of a name is left.
    writeStrings("[screenQme]\nDefaultName=\n");
    ScreenQme& s = make();
    s.setMissionName("");
    click(s, ScreenQme::kSave);
    EXPECT_EQ(services.boxNumbers(), std::vector<int>{75});
    EXPECT_TRUE(plat::fs::findFiles("Resource/Missions/Qme/*").empty());
}

TEST_F(QmeScreenTest, PlayFliesTheTemporaryMissionAndTheNextVisitRemovesIt) {
    ScreenQme& s = make();
    click(s, ScreenQme::kPlay);
    // The file name and the catalogue name differ: tempQMEMissionName.pms is registered as
    // tempQmeMission. Cleaning up has to remove both.
    const std::string temp = ".\\Resource\\Missions\\Qme\\tempQMEMissionName.pms";
    EXPECT_TRUE(qme.has("generate " + temp));
    EXPECT_EQ(qme.catalogue["tempQmeMission"], temp);
    EXPECT_EQ(services.selected, std::vector<std::string>{temp});
    EXPECT_TRUE(plat::fs::exists(temp));
    // Ends the first visit before the second starts, so that it is the new activation that finds
    // and removes the leftovers.
    screen.reset();
    make();
    EXPECT_FALSE(plat::fs::exists(temp));
    EXPECT_TRUE(qme.catalogue.empty());

    // After a load, Play writes the loaded file under the edit's name.
    screen->chosen = ".\\Resource\\Missions\\Qme\\Mine.pms";
    click(*screen, ScreenQme::kLoad);
    // Set after the load, because loading fills the edit from the record and would overwrite an
    // earlier name.
    screen->setMissionName("Mine");
    click(*screen, ScreenQme::kPlay);
    EXPECT_TRUE(qme.has("generate .\\Resource\\Missions\\Qme\\Mine.pms"));
    EXPECT_EQ(qme.catalogue["Mine"], ".\\Resource\\Missions\\Qme\\Mine.pms");
}

TEST_F(QmeScreenTest, ARefusedRegistrationReplacesTheMissionOfThatName) {
    ScreenQme& s = make();
    // Another file already holds the temporary mission's catalogue name, which is the clash that
    // the retry has to clear.
    qme.catalogue["tempQmeMission"] = "Resource/Missions/Other.pms";
    writeText("Resource/Missions/Other.pms", "other");
    qme.refusals = 1;
    click(s, ScreenQme::kPlay);
    // The old entry goes by its name, the file is registered again and taken.
    EXPECT_TRUE(qme.has("delete tempQmeMission"));
    // The first try is refused, the old entry is deleted, and the second try is accepted, which
    // makes two registrations of one file.
    EXPECT_EQ(qme.count("register .\\Resource\\Missions\\Qme\\tempQMEMissionName.pms"), 2);
    EXPECT_EQ(qme.catalogue["tempQmeMission"], ".\\Resource\\Missions\\Qme\\tempQMEMissionName.pms");
    // Replacing an entry also deletes the file it pointed to, not just its line in the catalogue.
    EXPECT_FALSE(plat::fs::exists("Resource/Missions/Other.pms"));
    EXPECT_FALSE(s.button(ScreenQme::kPlay).isDisabled());
    EXPECT_TRUE(s.missionLoaded());

    // Refused twice: Play is not offered on a mission that is not in the list.
    qme.refusals = 2;
    click(s, ScreenQme::kPlay);
    EXPECT_TRUE(s.button(ScreenQme::kPlay).isDisabled());
}

TEST(QmeNames, MissionFileNameCheck) {
    // Dots and spaces are allowed inside a name; only a name that is nothing but "." or ".." and
    // spaces at either end are refused below.
    for (const char* ok : {"Quick1", "my.mission", "a b", "x-y_z"}) EXPECT_TRUE(isValidMissionFileName(ok)) << ok;
    for (const char* bad : {"", "..", ".", "a:b", "a\\b", "a/b", "a*", "a\"b", "<a>", "a|b", " a", "a ", "a\tb",
                            "a\x7f"})
        EXPECT_FALSE(isValidMissionFileName(bad)) << bad;
    // A null pointer counts as an invalid name and must not be read.
    EXPECT_FALSE(isValidMissionFileName(nullptr));
}

// --- The session ----------------------------------------------------------------------------------

class QmeSessionTest : public QmeScreenTest {
protected:
    // Enters screen 15 as host or client through the shell, so the shell creates the session form
    // itself. The flags must be set first, as the shell picks the form by them.
    ScreenQmeMultiplayer& enter(bool host) {
        services.multiplayer = true;
        services.host = host;
        // Leaving first makes the change of role a real new entry; the earlier form is not to be
        // used after that.
        if (shell->getCurrentScreenId() == 15) go(0);
        go(15);
        auto* s = dynamic_cast<ScreenQmeMultiplayer*>(shell->currentScreen());
        EXPECT_NE(s, nullptr);
        return *s;
    }
};

TEST_F(QmeSessionTest, TheHostsTeamChoiceNeedsAPlaneForEveryPlayer) {
    ScreenQmeMultiplayer& s = enter(true);
    EXPECT_TRUE(qme.has("reset sides"));
    // Entry 3 gives Austin 4 planes and entry 1 gives Corvette 2. That is 6 planes for 8 players,
    // so the choice of side is turned down.
    qme.players = 8;
    pick(s, ScreenQme::kAustinPlanes, 3);
    pick(s, ScreenQme::kCorvettePlanes, 1);
    s.update();
    ASSERT_FALSE(s.playEnemyButton().isDisabled());
    click(s, ScreenQme::kPlayEnemy);
    EXPECT_EQ(qme.notifications, std::vector<int>{13});
    EXPECT_FALSE(qme.has("side tempQmeMission Red"));
    // A refused choice leaves the form open, so the host can add the missing planes.
    EXPECT_TRUE(s.isComboEnabled(ScreenQme::kArea));

    pick(s, ScreenQme::kBuickAircraft, 1);
    pick(s, ScreenQme::kBuickPlanes, 1);
    click(s, ScreenQme::kPlayEnemy);
    // Buick's 2 planes join Austin's 4 on the Blue side, and Corvette's 2 make up the other limit:
    // 8 places for 8 players.
    EXPECT_EQ(qme.blueLimit, 6);
    EXPECT_EQ(qme.greenLimit, 2);
    EXPECT_TRUE(qme.has("host mission VIPER_mission"));
    // The side is taken under the mission name in the edit, while the file itself is still written
    // under the temporary name.
    EXPECT_TRUE(qme.has("side VIPER_mission Red"));
    EXPECT_TRUE(qme.has("generate .\\Resource\\Missions\\Qme\\tempQMEMissionName.pms"));
    // Once the host has chosen, the limits above depend on the form's values, so the form is
    // locked.
    EXPECT_FALSE(s.isComboEnabled(ScreenQme::kArea));
    EXPECT_TRUE(s.button(ScreenQme::kSave).isDisabled());
}

TEST_F(QmeSessionTest, HostPicksReachTheClientsCombosAndRunTheirRules) {
    ScreenQmeMultiplayer& host = enter(true);
    pick(host, ScreenQme::kCorvetteAircraft, 2);
    // A pick in the missions combo stays with the host; the lobby must hold the aircraft pick and
    // nothing else.
    host.onComboSelect(ScreenQme::kMissions, 1, 0);
    EXPECT_EQ(qme.lobby, (std::vector<std::array<int, 3>>{{3, ScreenQme::kCorvetteAircraft, 2}}));
    // The session's Red lists offer only the controllable aircraft.
    EXPECT_EQ(host.combo(ScreenQme::kCorvetteAircraft).getCount(), host.controllableCount());

    ScreenQmeMultiplayer& client = enter(false);
    // The client registers its combos with the shell, which passes the host's picks on to them.
    // The missions combo is left out, matching what the host does not send.
    EXPECT_EQ(shell->relayCombos.size(), 27u);
    EXPECT_EQ(shell->relayCombos.count(ScreenQme::kMissions), 0u);
    EXPECT_FALSE(client.isComboEnabled(ScreenQme::kArea));
    EXPECT_TRUE(client.playEnemyButton().isDisabled());
    // A relayed pick changes the combo and runs its rules; the client's form stays disabled.
    qme.lobby.clear();
    // The task starts at 2, so the 0 after the relayed pick shows that the aircraft rule ran on
    // the client too.
    EXPECT_EQ(client.combo(ScreenQme::kCorvetteAi).getCurSel(), 2);
    shell->relayComboSelection(ScreenQme::kCorvetteAircraft, 4);
    EXPECT_EQ(comboText(client, ScreenQme::kCorvetteAircraft), "Tanker");
    EXPECT_EQ(client.combo(ScreenQme::kCorvetteAi).getCurSel(), 0);
    shell->relayComboSelection(ScreenQme::kDodgeAircraft, 2);
    EXPECT_EQ(comboText(client, ScreenQme::kDodgeAircraft), "F-15");
    // Picking an aircraft normally unlocks the plane count, but on a client the rule must not open
    // a control.
    EXPECT_FALSE(client.isComboEnabled(ScreenQme::kDodgePlanes));
    client.storeFlights();
    // The locked count combo is still stored: with an aircraft chosen, Dodge now flies one plane.
    EXPECT_EQ(qme.flights[3].planeCount, 1);
    // An index outside the combo is ignored.
    shell->relayComboSelection(ScreenQme::kDodgeAircraft, 40);
    shell->relayComboSelection(ScreenQme::kDodgeAircraft, -1);
    EXPECT_EQ(comboText(client, ScreenQme::kDodgeAircraft), "F-15");
    shell->relayComboSelection(ScreenQme::kTargets, 1);
    EXPECT_TRUE(qme.has("add RADAR"));
    // Nothing goes back out from a client.
    EXPECT_TRUE(qme.lobby.empty());
    go(0);
    // Leaving the screen takes its combos out of the relay, so a late pick cannot reach a form
    // that is gone.
    EXPECT_TRUE(shell->relayCombos.empty());
}

TEST_F(QmeSessionTest, TeamListsAndPlayButtonsFollowTheSession) {
    // Nine Blue players, blue0 to blue8, are one more than the list shows, so blue7 is the last
    // name. The watcher on side 0 belongs in neither list.
    for (int i = 0; i < 9; ++i) qme.session.push_back({"blue" + std::to_string(i), 1});
    qme.session.push_back({"red0", 2});
    qme.session.push_back({"watcher", 0});
    ScreenQmeMultiplayer& client = enter(false);
    client.update();
    EXPECT_EQ(client.blueNames().size(), 8u);
    EXPECT_EQ(client.blueNames().back(), "blue7");
    EXPECT_EQ(client.redNames(), std::vector<std::string>{"red0"});

    // The client waits for the host's side; then joins while its team has room.
    qme.local = 3;
    EXPECT_TRUE(client.button(ScreenQme::kPlay).isDisabled());
    // Sides are kept by player number: 1 is the host, who takes Red, and 3 is the local player set
    // above.
    qme.sides[1] = 2;
    // Blue has 1 of 2 places taken and the other side 1 of 1, so Play, which joins Blue here,
    // opens and the enemy button stays shut.
    qme.blueLimit = 2, qme.blueCount = 1;
    qme.greenLimit = 1, qme.greenCount = 1;
    client.update();
    EXPECT_FALSE(client.button(ScreenQme::kPlay).isDisabled());
    EXPECT_TRUE(client.playEnemyButton().isDisabled());
    // Now Blue is full at 2 of 2. The buttons follow only when update reads the counts again, so
    // each change here is followed by a call.
    qme.blueCount = 2;
    client.update();
    EXPECT_TRUE(client.button(ScreenQme::kPlay).isDisabled());
    qme.blueCount = 1;
    // Blue has room again, but the local player already has a side, and that alone must disable
    // Play.
    qme.sides[3] = 1;
    client.update();
    EXPECT_TRUE(client.button(ScreenQme::kPlay).isDisabled());
    qme.sides.erase(3);
    client.update();
    click(client, ScreenQme::kPlay);
    EXPECT_TRUE(qme.has("release"));
    // Taking the side has to be the last call, with the release already made by then.
    EXPECT_EQ(qme.calls.back(), "side " + client.settings().name + " Blue");
}

}  // namespace
