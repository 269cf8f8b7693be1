// The loadout editor over a recording loadout service: the categories, drops, single units
// taken off, a weapon carried from one station to another, the weight warnings, the question
// before leaving a changed loadout, and the hardpoint file and loadout folder as outside input.
#include <algorithm>
#include <cstdio>

#include "PlanningTestSupport.h"
#include "platform/video/filechooser.h"
#include "platform/video/png.h"
#include "tests/support/GoldenPicture.h"
#include "shell/ScreenTSD.h"
#include "shell/JetWindow.h"
#include "shell/ScreenLoadOut.h"
#include "shell/WeaponDragWnd.h"
#include "shell/WeaponListBox.h"
#include "ui/SkinNotify.h"

using namespace plantest;

namespace {

// Tests the loadout screen against a recording fake of the planning service. The fixture fills the
// plan with the aircraft, weapons, capacities and formations before the screen opens, since the
// screen takes its data from there. Weapons then travel from the list or a station through the
// drag window to a station, and the resulting calls are checked as text in the plan's call list,
// next to the screen's own copy of the stations. Posted messages take effect only after a drain. A
// second fixture replaces the small handmade layouts with the generated sample data and compares
// whole pictures.
LoadoutWeaponInfo weapon(const char* name, const char* category, int quantity, int weight) {
    LoadoutWeaponInfo w;
    w.name = name, w.category = category, w.quantity = quantity, w.unitWeight = weight;
    w.iconFile = "/BMP/icon.bmp", w.description = std::string("About ") + name;
    return w;
}

class LoadoutTest : public PlanFixture {
protected:
    void SetUp() override {
        PlanFixture::SetUp();
        putBmp("Menu/BMP/item.bmp", 180, 24, 0x203040);
        putBmp("Menu/BMP/icon.bmp", 20, 20, 0x00FFFF);
        putBmp("Menu/BMP/F16.bmp", 300, 300, 0x506070);
        // Stations 1 to 11 along a row, 30 units apart.
        std::string trx;
        // The file counts stations from 1, the code from 0. Station index i lies at x = 30 * i +
        // 10 and is 20 units wide, so index 0 covers 10 to 30 and index 1 starts at 40. The points
        // 15, 45 and 105 used below fall on indexes 0, 1 and 3.
        for (int s = 1; s <= 11; ++s) trx += std::to_string(s) + " " + std::to_string(30 * s - 20) + " 10\n";
        putText("Menu/BMP/F16.trx", trx);
        putText("Menu/DAT/strings.ini", "[screenLoadOut]\r\ncategory0=AA\r\ncategory1=GP\r\ncategory2=LGB\r\n");
        std::string ini = "[ScreenLoadout]\r\nHarpointSize=20 20\r\nJetRect=300,100,600,400\r\n"
                          "[JetWindow]\r\nTextRect=0,20,40,30\r\nIconRect=0,0,20,20\r\n"
                          "[WeaponItem]\r\nbmpNormal=/BMP/item.bmp\r\nbmpSelected=/BMP/item.bmp\r\n"
                          "bmpHighlighted=/BMP/item.bmp\r\nTextRect=30,0,170,24\r\nIconRect=2,2,22,22\r\n"
                          "[WeaponsList]\r\nrect=20,100,220,300\r\nrectItems=0,0,180,200\r\n";
        // The buttons of a group share one rectangle, which does no harm because the tests work
        // them by id and not by mouse. The two group ids keep the category choice and the flight
        // choice apart, so checking one leaves the other alone.
        for (const char* b : {"AAButton", "GPButton", "LGBButton", "TVButton", "HARMButton", "MiscButton"})
            ini += std::string("[") + b + "]\r\nrect=0,0,10,10\r\nstyle=radio\r\ngroupId=1\r\n";
        for (const char* b : {"AFormationButton", "BFormationButton", "CFormationButton", "DFormationButton"})
            ini += std::string("[") + b + "]\r\nrect=0,20,10,30\r\nstyle=radio\r\ngroupId=2\r\n";
        putText("Menu/DAT/ScreenLoadOut.ini", ini);
        plan.aircraft.name = "F-16";
        plan.aircraft.pictureFile = "/BMP/F16.bmp";
        plan.aircraft.stationCount = 11;
        plan.aircraft.maxTakeOffWeight = 37500;
        // A quantity of -1 shows no count in the list. GBU99 has its category in lower case on
        // purpose: the match is by exact case, so "aa" belongs to none of the categories.
        plan.weapons = {weapon("AIM9M", "AA", -1, 190), weapon("AIM120", "AA", 4, 335), weapon("MK82", "GP", 12, 500),
                        weapon("GBU99", "aa", 2, 900)};
        // Only station index 0 can take a weapon; the other capacities are left as the fake has
        // them, and a drop on index 1 must load nothing.
        plan.capacities[0] = 2;
        plan.formations = {{"Austin", 0}};
        plan.ownFormation = "Austin";
        // The plan has to be complete by now. A test that changes it later must make the screen
        // reload, which the tests do by checking the flight button 1400 and draining.
        open(0);
        go(21, false);
        ASSERT_EQ(shell->getCurrentScreenId(), 21);
    }
    void TearDown() override {
        // The chooser script is global and may hold references to a test's local variables, which
        // are gone by now, so it is removed before the next test can call it.
        ui::setFileChooserScript(nullptr);
        PlanFixture::TearDown();
    }
    ScreenLoadOut& screen() { return *static_cast<ScreenLoadOut*>(shell->currentScreen()); }
    // The drag window takes the release point in screen coordinates, while station positions are
    // relative to the jet window.
    ui::Point jetToScreen(int x, int y) { return ui::clientToScreen(screen().jetWindow().window(), ui::Point{x, y}); }
    // Counts the recorded station changes. Such a call reads "set", station index, new quantity
    // and weapon name, as in "set 0 2 AIM9M".
    int setCalls() const {
        return int(std::count_if(plan.calls.begin(), plan.calls.end(), [](const std::string& c) { return c.rfind("set", 0) == 0; }));
    }
};

TEST_F(LoadoutTest, WeaponsGoToTheirCategoriesAndAnUnknownFilterIsNeverListed) {
    ScreenLoadOut& s = screen();
    EXPECT_EQ(s.currentCategory(), 0);
    ASSERT_EQ(s.items().size(), 2u);
    EXPECT_EQ(s.items()[0]->weaponName, "AIM9M");
    EXPECT_EQ(s.items()[0]->weightText, "190Lb.");
    EXPECT_EQ(s.items()[0]->quantityText, "");
    EXPECT_EQ(s.items()[1]->quantityText, "4");
    // Button 502 selects category index 1. The list is refilled by a message, so it is checked
    // only after the drain.
    s.button(502).setCheck(1, true);
    drain();
    EXPECT_EQ(s.currentCategory(), 1);
    ASSERT_EQ(s.items().size(), 1u);
    EXPECT_EQ(s.items()[0]->weaponName, "MK82");
    // Goes through the six categories, not just the three that are named in strings.ini, so the
    // weapon cannot hide in an unnamed one.
    for (int c = 0; c < 6; ++c)
        for (const LoadoutWeaponInfo& w : s.categoryWeapons(c)) EXPECT_NE(w.name, "GBU99");
    // The flight of the aircraft to fly is checked; the others are off without their flights.
    EXPECT_TRUE(s.button(1400).isChecked());
    EXPECT_TRUE(s.button(1401).isDisabled());
    EXPECT_FALSE(s.modified());
}

TEST_F(LoadoutTest, ADropLoadsTheFullCapacityAndTheRightButtonTakesOneOff) {
    ScreenLoadOut& s = screen();
    // The capacities for the dragged weapon must be known before the drop, because they decide how
    // much a station receives. The test calls this itself since it starts the drag directly and
    // not from the list.
    s.computeCapacities("AIM9M");
    ASSERT_TRUE(s.dragWindow().startDrag(0, 0, 20, 20, 5, 5, WeaponDragWnd::kFromList, weapon("AIM9M", "AA", -1, 190)));
    // Station 1 can take none: nothing loaded.
    ui::Point p = jetToScreen(45, 15);
    s.dragWindow().onButtonUp(p);
    EXPECT_EQ(setCalls(), 0);
    s.computeCapacities("AIM9M");
    ASSERT_TRUE(s.dragWindow().startDrag(0, 0, 20, 20, 5, 5, WeaponDragWnd::kFromList, weapon("AIM9M", "AA", -1, 190)));
    p = jetToScreen(15, 15);
    s.dragWindow().onButtonUp(p);
    EXPECT_EQ(setCalls(), 1);
    // One drop from the list fills the station: its capacity is 2, so the quantity goes from 0 to
    // 2 in a single call.
    EXPECT_NE(std::find(plan.calls.begin(), plan.calls.end(), "set 0 2 AIM9M"), plan.calls.end());
    EXPECT_TRUE(s.modified());
    ASSERT_EQ(s.stations()[0].quantity, 2);
    // After the drop the description is the list's weapon again.
    EXPECT_EQ(s.selectedWeaponDescription(), "About AIM9M");

    // The right button asks for one less than the station holds, 2 - 1 = 1, and keeps the weapon's
    // name.
    ui::send(s.jetWindow().window(), ui::WM_RBUTTONDOWN, 0, at(15, 15));
    EXPECT_NE(std::find(plan.calls.begin(), plan.calls.end(), "set 0 1 AIM9M"), plan.calls.end());
    EXPECT_EQ(s.stations()[0].quantity, 1);
    // An empty station with a position: the service refuses, the loadout counts as changed.
    const int before = setCalls();
    ui::send(s.jetWindow().window(), ui::WM_RBUTTONDOWN, 0, at(45, 15));
    EXPECT_EQ(setCalls(), before + 1);
    // The same step on an empty station gives 0 - 1 = -1 and an empty name, which is why the
    // expected text ends in a blank. The screen's own quantity must stay at 0.
    EXPECT_NE(std::find(plan.calls.begin(), plan.calls.end(), "set 1 -1 "), plan.calls.end());
    EXPECT_EQ(s.stations()[1].quantity, 0);
}

TEST_F(LoadoutTest, AStationWeaponIsLiftedOnlyAfterTwoUnitsOfMovement) {
    // Set after the screen was opened, so the screen does not know of it until the reload below.
    plan.stations[3] = weapon("MK82", "GP", 3, 500);
    ScreenLoadOut& s = screen();
    s.button(1400).setCheck(1, true);  // reloads the stations
    drain();
    ASSERT_EQ(s.stations()[3].quantity, 3);
    const ui::Handle jet = s.jetWindow().window();
    ui::send(jet, ui::WM_LBUTTONDOWN, 0, at(105, 15));  // station 3 at (100, 10)
    EXPECT_TRUE(s.jetWindow().pressed());
    // One unit in both directions is still a click: neither axis has reached 2.
    ui::send(jet, ui::WM_MOUSEMOVE, 0, at(106, 16));
    EXPECT_FALSE(s.dragWindow().dragging());
    EXPECT_EQ(s.stations()[3].quantity, 3);
    // The distance counts from the press at (105, 15), not from the last move: 107 - 105 = 2
    // starts the drag.
    ui::send(jet, ui::WM_MOUSEMOVE, 0, at(107, 15));
    EXPECT_TRUE(s.dragWindow().dragging());
    EXPECT_EQ(s.dragWindow().weaponName(), "MK82");
    // Lifting takes a single unit, 3 - 1 = 2, and leaves the rest on the station.
    EXPECT_EQ(s.stations()[3].quantity, 2);
    // The lift itself asks for the capacities of the carried weapon, so the stations are ready for
    // a drop.
    EXPECT_EQ(plan.calls.back(), "capacities MK82");
    // Towards the screen's corner the window stops at 0 while the cursor goes on.
    s.dragWindow().onMouseMove(ui::Point{-40, 3});
    EXPECT_EQ(s.dragWindow().position(), (ui::Point{0, 0}));
    // The release point is off the jet, and the drag has to end there as well.
    s.dragWindow().onButtonUp(ui::Point{-40, 3});
    EXPECT_FALSE(s.dragWindow().dragging());
    // After the release the window hears nothing more.
    s.dragWindow().onMouseMove(ui::Point{200, 200});
    EXPECT_EQ(s.dragWindow().position(), (ui::Point{0, 0}));
}

TEST_F(LoadoutTest, WarningsForWeightAndBalance) {
    // Result 3 means no warning. 0 is overweight, and it comes before the balance and applies to
    // the F-22 too. 1 and 2 are for the first and the second load being too heavy. Both limits are
    // exclusive: 30000 of 30000 and a load of 2000 pass, 30001 and 2001 do not. The F-22 and the
    // F-117 get no balance warning even with loads that would give the F-16 one.
    struct Case {
        int current, maxTow, first, second;
        const char* aircraft;
        int warning;
    } cases[] = {
        {30000, 30000, 0, 0, "F-16", 3},        {30001, 30000, 0, 0, "F-16", 0},
        {30001, 30000, 5000, 0, "F-22", 0},     {20000, 30000, 2000, 0, "F-16", 3},
        {20000, 30000, 2001, 0, "F-16", 1},     {20000, 30000, 0, 2001, "F-16", 2},
        {20000, 30000, 2001, 0, "F-22", 3},     {20000, 30000, 0, 5000, "F-117", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JetWindow::warningFor(c.current, c.maxTow, c.first, c.second, c.aircraft), c.warning)
            << c.current << " " << c.first << " " << c.second << " " << c.aircraft;
}

TEST_F(LoadoutTest, LeavingAChangedLoadoutAsksAndNoReleasesTheWork) {
    // The fake answers the question with No, but the answer reaches the screen as a message. That
    // is why the flight count is still 0 right after the button and 1 only after the drain.
    shellFake.answer = [](int) { return ui::IDNO; };
    ScreenLoadOut& s = screen();
    s.onButton(ScreenLoadOut::kDefault, skin::kClicked);
    EXPECT_EQ(plan.calls.back().rfind("default", 0), 0u);
    ASSERT_TRUE(s.modified());
    EXPECT_FALSE(s.onButton(ScreenLoadOut::kFly, skin::kClicked));
    ASSERT_EQ(shellFake.boxNumbers(), std::vector<int>{64});
    EXPECT_EQ(shellFake.flights, 0);
    drain();
    // No gives up the changes: the service is told to release its working copy, and the flight
    // then goes ahead without a second press.
    EXPECT_NE(std::find(plan.calls.begin(), plan.calls.end(), "release"), plan.calls.end());
    EXPECT_EQ(shellFake.flights, 1);
    EXPECT_FALSE(screen().modified());
    // Unchanged: straight on.
    EXPECT_FALSE(screen().onButton(ScreenLoadOut::kFly, skin::kClicked));
    // With nothing changed the flight starts within the call, without a drain, and the number of
    // boxes stays at 1.
    EXPECT_EQ(shellFake.flights, 2);
    EXPECT_EQ(shellFake.boxes.size(), 1u);
}

TEST_F(LoadoutTest, OtherAppMessagesReachTheShell) {
    // A direct call with No is reported as handled and must not quit; the single quit counted
    // below comes from the posted Yes.
    EXPECT_TRUE(screen().onAppMessage(ShellWnd::kQuitSessionAnswer, 0, ui::IDNO));
    shellFake.multiplayer = true;
    ui::post(shell->window(), ShellWnd::kQuitSessionAnswer, 0, ui::IDYES);
    drain();
    EXPECT_EQ(shellFake.quits, 1);
}

// The text is read as blank-separated triples of station, x and y, and line ends have no special
// meaning. A bad triple is dropped whole and the reading goes on in step with the next one: after
// "x 5 5" and "3 1e3 4", the triple "2 6 6" still gives index 1. Station 0, a station above the
// count, an incomplete triple and a coordinate beyond the bound give nothing.
TEST_F(LoadoutTest, HardpointTriplesOutsideTheStationsAreSkipped) {
    struct Case {
        const char* text;
        int stations;
        std::vector<int> known;
    } cases[] = {
        {"1 10 20\n2 30 20", 2, {0, 1}},
        {"12 5 5\n2 30 20", 2, {1}},
        {"0 5 5 1 7 7", 2, {0}},
        {"x 5 5\n3 1e3 4\n2 6 6", 3, {1}},
        {"1 10 20\n2 30", 3, {0}},
        {"1 99999 20", 1, {}},
        {"1 10 20 2 30 20 3 50 20", 1, {0}},
    };
    for (const Case& c : cases) {
        std::array<ui::Point, 11> positions{};
        std::array<bool, 11> known{};
        const bool clean = ScreenLoadOut::parseHardpoints(c.text, c.stations, positions, known);
        std::vector<int> got;
        for (int i = 0; i < 11; ++i)
            if (known[size_t(i)]) got.push_back(i);
        EXPECT_EQ(got, c.known) << c.text;
        // The result tells whether each station got a position, not whether the text was free of
        // skipped triples: in the last case two triples are dropped, yet the one station is known
        // and the result is true.
        EXPECT_EQ(clean, got.size() == size_t(c.stations)) << c.text;
    }
    EXPECT_EQ(ScreenLoadOut::hardpointFile("Menu/BMP/F16.bmp"), "Menu/BMP/F16.trx");
}

// The aircraft's name becomes a folder name, so it must not lead out of the loadout folder.
// Separators are removed, which turns "../x" into the plain name "..x", and a name that is just
// ".." is left out altogether.
TEST_F(LoadoutTest, TheLoadoutFolderIsOneComponentBelowResourceLoadouts) {
    EXPECT_EQ(ScreenLoadOut::loadoutFolder("F-16"), "./Resource/Loadouts/F-16");
    EXPECT_EQ(ScreenLoadOut::loadoutFolder("../x"), "./Resource/Loadouts/..x");
    EXPECT_EQ(ScreenLoadOut::loadoutFolder(".."), "./Resource/Loadouts");
    plan.aircraft.name = "../../etc";
    // Makes the screen take up the new aircraft name.
    screen().button(1400).setCheck(1, true);
    drain();
    std::string folder;
    // Stands in for the user: notes the folder offered and returns a bare file name, which the
    // screen joins to that folder for the save call.
    ui::setFileChooserScript([&](const ui::FileChooserParams& p, std::string& name) {
        folder = p.folder;
        name = "mine.ldt";
        return ui::IDOK;
    });
    screen().onButton(ScreenLoadOut::kSave, skin::kClicked);
    EXPECT_EQ(folder, "./Resource/Loadouts/....etc");
    ASSERT_FALSE(plan.calls.empty());
    EXPECT_EQ(plan.calls.back(), "save ./Resource/Loadouts/....etc/mine.ldt");
    EXPECT_FALSE(screen().modified());
}

}  // namespace

namespace {

// The sample layouts, pictures and overlay as the run tree has them, with Single1's objects
// and Austin's route over a plain top view: every control of both screens is made, the F-16's
// hardpoints are read, and dropped AIM-9Ms show on their stations. Both screens are compared
// with their goldens (VEXA_UPDATE_GOLDENS=1 writes them afresh: then look).
class SampleLayoutTest : public PlanFixture {
protected:
    // Builds the run tree with the project's own generators, then copies the files they do not
    // make. A fatal assertion here keeps the test body from running, so a failed generator shows
    // as such and not as missing controls. The plan is filled before open, as the screens read it
    // from there.
    void SetUp() override {
        PlanFixture::SetUp();
        for (const char* layout : {"Menu", "ScreenTSD", "ScreenLoadOut"}) {
            const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout + ".ui Resource/Menu >/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << layout;
        }
        const std::string images = std::string(VEXA_IMGGEN) + " write " + VEXA_SOURCE_DIR + "/data/images . >/dev/null";
        ASSERT_EQ(std::system(images.c_str()), 0);
        ASSERT_TRUE(plat::fs::copyFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/loadout/F16.trx", "Resource/Menu/Bmp/Loadout/F16.trx"));
        ASSERT_TRUE(plat::fs::copyFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini", "Resource/Menu/DAT/strings.ini"));
        // The fake names the mission's file Single1.pms; no briefing opens over the map.
        ASSERT_TRUE(plat::fs::copyFile("Resource/Single1Blue.int", "Resource/Single1.int"));
        std::remove("Resource/Single1.rtf");
        // The menu files are generated under this folder, not under the plain Menu folder the
        // handmade layouts use.
        shellFake.root = "Resource/Menu";
        shellFake.simState = 2;
        plan.terrainW = plan.terrainH = 262144.0f;
        plan.gridTerrain = true;
        struct Object {
            const char* name;
            const char* kind;
            int side;
            const char* symbol;
            float x, y;
            int radius;
        } objects[] = {
            {"Austin 1", "aircraft", 0, "aircraftBlue", 110000, 116000, 0}, {"Austin 2", "aircraft", 0, "aircraftBlue", 110150, 115850, 0},
            {"Fulcrum 1", "aircraft", 1, "aircraftRed", 150000, 145000, 0}, {"Fulcrum 2", "aircraft", 1, "aircraftRed", 150150, 145150, 0},
            {"SA-8", "sam", 1, "samRed", 159200, 150600, 12000},           {"ZSU-23-4", "aaa", 1, "samRed", 158800, 150800, 3000},
            {"EW radar", "structure", 1, "groundRed", 159500, 151000, 0},  {"Truck 1", "vehicle", 1, "groundRed", 150000, 140000, 0},
            {"Hangar", "structure", 0, "groundBlue", 110300, 113700, 0},
        };
        int id = 100;
        for (const Object& o : objects) {
            MapEntityInfo e;
            e.entityId = id++, e.upperLabel = o.name, e.kind = o.kind, e.sideClass = o.side, e.x = o.x, e.y = o.y;
            e.threatRadius = o.radius, e.symbolFile = std::string("Map\\Symbols\\") + o.symbol + ".bmp";
            // Only Austin's aircraft get a callsign and a place in the flight. The place is the
            // label's last character, so "Austin 2" gives 2; this holds for one digit only.
            if (e.upperLabel.rfind("Austin", 0) == 0) e.callsign = "Austin", e.position = e.upperLabel.back() - '0';
            plan.entities.push_back(e);
        }
        const struct {
            float x, y;
            int marker;
        } route[] = {{110000, 120000, 5}, {130000, 135000, 1}, {155000, 148000, 6}, {110000, 113600, 1}};
        // The points share formation id 0, the id under which the plan lists Austin, and the index
        // sets their order along the route.
        for (int i = 0; i < 4; ++i) {
            MapWaypoint w;
            w.formationName = "Austin", w.formationId = 0, w.index = i, w.markerType = route[i].marker, w.colour = 0x00FFFF;
            w.x = route[i].x, w.y = route[i].y;
            plan.routes[0].push_back(w);
        }
        plan.aircraft.name = "F-16";
        plan.aircraft.pictureFile = "\\Bmp\\Loadout\\F16.bmp";
        plan.aircraft.stationCount = 11;
        plan.aircraft.maxTakeOffWeight = 19000;
        plan.weapons = {weapon("AIM9M", "AA", -1, 190), weapon("MK82", "GP", 12, 500)};
        plan.weapons[0].iconFile = "\\Bmp\\Loadout\\AIM9M.bmp";
        // Station indexes 2 and 8 can each take two units; the test drops its missiles on exactly
        // these.
        plan.capacities[2] = plan.capacities[8] = 2;
        plan.formations = {{"Austin", 0}, {"Buick", 1}};
        plan.ownFormation = "Austin";
        open(0);
    }
    // Composes the main window with what it contains at this moment, so the steps before a call
    // decide what the golden shows.
    void compare(const char* name) { expectGoldenPicture(g2::composeWindow(main), VEXA_TEST_DATA "/shell/golden", name); }
};

TEST_F(SampleLayoutTest, BothScreensBuildEveryControlFromTheSampleData) {
    go(19, false);
    ASSERT_EQ(shell->getCurrentScreenId(), 19);
    auto& tsd = *static_cast<ScreenTSD*>(shell->currentScreen());
    EXPECT_NE(tsd.map()->navigator().window(), nullptr);  // navigate.bmp
    for (int i = 0; i < 7; ++i) EXPECT_NE(tsd.layerButton(i).window(), nullptr) << i;
    for (int i = 0; i < 16; ++i) EXPECT_NE(tsd.positionButton(i).window(), nullptr) << i;
    for (int id = ScreenTSD::kZoomIn; id <= ScreenTSD::kNormal; ++id) EXPECT_NE(tsd.toolButton(id)->window(), nullptr) << id;
    // The aircraft toggle's left half hides the enemy's aircraft only.
    DualToggleButton& air = tsd.layerButton(0);
    // The button starts in state 3; the click at x = 5 then falls in its left half.
    EXPECT_EQ(air.displayState(), 3);
    ui::send(air.window(), ui::WM_LBUTTONDOWN, 0, at(5, 10));
    // The layer flags belong to the map class and not to the button, so this checks that the click
    // got through to the map. The golden below is taken after the click and so shows the map with
    // this layer off.
    EXPECT_FALSE(TacticalMapWnd::getLayerFlag(1));
    EXPECT_TRUE(TacticalMapWnd::getLayerFlag(0));
    EXPECT_TRUE(tsd.map()->hasOverlay());
    tsd.map()->redraw();
    compare("tsd_single1");

    go(21, false);
    ASSERT_EQ(shell->getCurrentScreenId(), 21);
    ScreenLoadOut& s = *static_cast<ScreenLoadOut*>(shell->currentScreen());
    for (int st = 0; st < 11; ++st) EXPECT_TRUE(s.hardpointKnown(st)) << st;
    ASSERT_EQ(s.items().size(), 1u);
    // One call serves both drops, since both carry the same weapon.
    s.computeCapacities("AIM9M");
    const ui::Point p = ui::clientToScreen(s.jetWindow().window(), s.hardpoint(2));
    ASSERT_TRUE(s.dragWindow().startDrag(p.x, p.y, p.x + 24, p.y + 24, 2, 2, WeaponDragWnd::kFromList, plan.weapons[0]));
    // Released 4 units in from the station's corner, well inside it; the list drop fills the
    // capacity of 2.
    s.dragWindow().onButtonUp({p.x + 4, p.y + 4});
    EXPECT_EQ(s.stations()[2].quantity, 2);
    const ui::Point q = ui::clientToScreen(s.jetWindow().window(), s.hardpoint(8));
    ASSERT_TRUE(s.dragWindow().startDrag(q.x, q.y, q.x + 24, q.y + 24, 2, 2, WeaponDragWnd::kFromList, plan.weapons[0]));
    s.dragWindow().onButtonUp({q.x + 4, q.y + 4});
    EXPECT_EQ(s.stations()[8].quantity, 2);
    // The icon is drawn over the station's highlight (IconRect 4,4 in from its corner).
    const ui::Point h = s.hardpoint(2);
    const g2::Bitmap& jet = *s.jetWindow().offscreen();
    EXPECT_NE(jet.colourAt(h.x + 10, h.y + 12), jet.colourAt(h.x + 1, h.y + 1));
    compare("loadout_two_stations");
}

}  // namespace
