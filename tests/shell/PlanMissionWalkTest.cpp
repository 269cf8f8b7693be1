// A mission planned in the program on a real window: the main menu's single missions, Single1
// loaded, which opens the planning map (screen 19) before any flight, with the mission's objects,
// its overlay and Austin's route, its tool window beside the map; the aircraft toggle's left half
// hides the red aircraft; waypoint 2 dragged 40 px is handed to the formation; the loadout (21)
// takes AIM-9Ms on a station that held another weapon and the weight follows; Fly asks box 64,
// Yes flies, and the aircraft flown carries the AIM-9Ms on that station; the program quits with 0.
// And its briefing: a new pilot's Single1 flown from its map, then the map in flight, where Brief shows the briefing headed by the
// pilot's rank and name; a click on "Hangar one" opens the target pane on the hangar, whose
// third tab turns a chase view round it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/WeaponStation.h"
#include "SimUnit/SimGameEventHandler.h"
#include "mission/MissionLoader.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "platform/video/gfx2d.h"
#include "platform/time.h"
#include "platform/video/png.h"
#include "platform/video/ui.h"
#include "shell/BriefingPopupWnd.h"
#include "shell/DossierWnd.h"
#include "shell/DualToggleButton.h"
#include "shell/JetWindow.h"
#include "shell/PlanningServices.h"
#include "shell/RecordServices.h"
#include "shell/ScreenLoadOut.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ScreenTSD.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "shell/TacticalMapWnd.h"
#include "shell/ViewServices.h"
#include "shell/WeaponDragWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;

namespace {

using shellwalk::at;
using shellwalk::click;
using shellwalk::middle;

// The window's picture for a look, into $VEXA_LOOK_DIR when it is set.
void look(ui::Handle main, const char* name) {
    // Without the variable dir is null, the picture is not composed and the function returns at
    // the next line, so ordinary runs pay nothing for these calls.
    const char* dir = std::getenv("VEXA_LOOK_DIR");
    const plat::gfx2d::BitmapPtr b = dir ? plat::gfx2d::composeWindow(main) : nullptr;
    if (!b) return;
    std::vector<uint32_t> rgb(size_t(b->width()) * size_t(b->height()));
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x) {
            const uint32_t c = b->colourAt(x, y);
            // Swaps the lowest and third bytes and leaves the middle one, since colourAt has red
            // lowest and the PNG rows want it highest: 0x112233 becomes 0x332211.
            rgb[size_t(y) * size_t(b->width()) + size_t(x)] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    plat::png::write(std::string(dir) + "/" + name, b->width(), b->height(), rgb);
}

// The window's picture over a child window's client area.
std::vector<uint32_t> pixelsOver(ui::Handle main, ui::Handle w) {
    // Takes the child's area out of the composed main window, so what covers the child there is in
    // the result as well. A null child or a failed composition gives an empty vector.
    std::vector<uint32_t> out;
    const plat::gfx2d::BitmapPtr b = w ? plat::gfx2d::composeWindow(main) : nullptr;
    if (!b) return out;
    // The difference of the two screen origins is the child's place in the main window's client
    // area: with the main window at (100, 80) and the child at (130, 120), reading starts at x =
    // 30, y = 40.
    const ui::Point o = ui::clientToScreen(main, {0, 0}), at = ui::clientToScreen(w, {0, 0});
    const ui::Rect c = ui::getClientRect(w);
    for (int y = at.y - o.y; y < at.y - o.y + c.height(); ++y)
        for (int x = at.x - o.x; x < at.x - o.x + c.width(); ++x)
            if (x >= 0 && y >= 0 && x < b->width() && y < b->height()) out.push_back(b->colourAt(x, y) & 0xFFFFFF);
    // Points outside the picture were skipped, not filled in. Indexing the result as y * width + x
    // is therefore right only while the child lies wholly inside the main window.
    return out;
}

// Pictures of different sizes cannot be matched pixel by pixel, so they count as wholly different,
// by the larger size.
int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Black is the only colour not counted; pixelsOver has already masked off the top byte, which
// would otherwise make black look lit.
int lit(const std::vector<uint32_t>& a) { return int(std::count_if(a.begin(), a.end(), [](uint32_t c) { return c != 0; })); }

// A click typed by xdotool at a point of the main window's client area, in the background.
void typeClick(ui::Point p) {
    // The trailing & matters: this runs inside the program's own loop, which has to go on handling
    // messages for the click to arrive. The status checked below therefore tells only that the
    // shell started the command, not that the click landed, and callers look for its effect and
    // type it again.
    const std::string cmd = "(xdotool search --sync --name \"" + std::string(CMainWindow::kTitle) +
                            "\" mousemove --sync --window %1 " + std::to_string(p.x) + " " + std::to_string(p.y) +
                            " && xdotool click 1) >/dev/null 2>&1 &";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// A point of a child window in the main window's client coordinates.
ui::Point inMain(ui::Handle main, ui::Handle w, ui::Point p) {
    const ui::Point o = ui::clientToScreen(main, {0, 0}), s = ui::clientToScreen(w, p);
    return {s.x - o.x, s.y - o.y};
}

int count(const std::vector<std::string>& log, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start of a line, so a line that
    // merely contains the prefix further on is not counted.
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The callback is a state machine: a step acts once its screen is ready and moves on, or returns
// true to be tried again on a later pass. Findings go into seen and are checked after the program
// has closed, so a walk that stalls shows up as unmet expectations there.
TEST(PlanMission, Single1IsPlannedOnTheMapAndTheLoadoutThenFlown) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    prepareRun({});
    std::vector<int> asked;
    // Modal boxes are noted and answered No. Box 64 is modeless, so it does not come through here;
    // step 8 notes and closes it itself.
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return kAnswerNo;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    // The starting values fail the checks for steps that were not reached: both weights are -1 and
    // so equal, and carried is -1 while planned is 0.
    struct Seen {
        int symbols = 0, redAircraft = 0, symbolsWithoutRed = -1, overlay = 0, markers = 0;
        bool toolsBesideMap = false, intelligence = false, edited = false, loadout = false, loaded = false, flown = false;
        bool plannedBeforeFlight = false;
        int weightBefore = -1, weightAfter = -1;
        int station = -1, planned = 0, carried = -1;
        std::string carriedWeapon;
        double flownFrom = 0;
    } seen;
    std::vector<std::string> log;
    TacticalMapWnd* map = nullptr;
    MapWaypoint before;
    int step = 0, waits = 0;
    int shown = -1;
    const int code = shellwalk::run(app, 150000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        // Prints once per step, not once per pass: the assignment to shown sits inside the
        // argument list.
        if (step != shown) std::fprintf(stderr, "plan walk: step %d on screen %d\n", shown = step, shell.getCurrentScreenId());
        switch (step) {
        case 0:
            if (shellwalk::mainMenuFromStart(shell)) ++step;
            break;
        case 1:
            if (shellwalk::clickMenuButton(main, shell, 2)) ++step;  // single missions
            break;
        case 2: {
            // Load alone: the walk stays on the map that opens.
            int phase = 0;
            // phase starts from 0 on each pass and the step ends as soon as it reaches 1, so the
            // helper is not carried on to the part that would fly the mission.
            shellwalk::startMission(main, shell, phase, "Single1");
            if (phase == 1) ++step;
            break;
        }
        // Both labels run the same body. Step 3 repeats while the map is not there; once it is,
        // step is set to 4 and the increment at the end leads to 5.
        case 3:
        case 4: {
            // Loaded, the mission waits on the planning map: nothing has flown yet.
            auto* t = dynamic_cast<ScreenTSD*>(shell.currentScreen());
            if (!t || shell.getCurrentScreenId() != 19 || !t->map()) return true;
            // A mission that has begun would show either a clock past 0.1 or the Running state;
            // both must be absent, and a missing handler counts as a failure.
            seen.plannedBeforeFlight = theSimGameEventHandler && theSimGameEventHandler->getSimTime() < 0.1 &&
                                       theSimGameEventHandler->runState() != SimGameEventHandler::Running;
            step = 4;
            map = t->map();
            // The map writes a line to the log for what it draws. Clearing it just before redraw
            // makes the counts below those of a single painting. The log is a local of this test,
            // so step 6 takes the pointer back before leaving the map.
            map->setDrawLog(&log);
            log.clear();
            map->redraw();
            const auto& es = map->entities();
            seen.symbols = count(log, "symbol");
            seen.redAircraft = int(std::count_if(es.begin(), es.end(), [](const MapEntityInfo& e) {
                return e.kind == "aircraft" && e.sideClass == 1;
            }));
            seen.overlay = count(log, "overlay");
            seen.markers = count(log, "marker");
            seen.intelligence = !t->intelligenceButton().isDisabled();
            look(main, "plan_map.png");
            // The tool window (a popup) stands beside the map, wherever the main window is.
            if (SkinButton* zoomIn = t->toolButton(ScreenTSD::kZoomIn); zoomIn && zoomIn->window())
                seen.toolsBesideMap = ui::getWindowRect(zoomIn->window()).left >= ui::getWindowRect(map->window()).right;
            // Only prints what the services answer, to explain a failure; the overlay count is
            // judged after the run.
            if (!seen.overlay) {
                std::string mission, file;
                const bool named = shellServices().getSelectedMissionName(mission);
                const bool sided = planningServices().getPlayerSideInfo(mission, file);
                std::fprintf(stderr, "no overlay: mission %d \"%s\", side file %d \"%s\", resources \"%s\"\n", int(named),
                             mission.c_str(), int(sided), file.c_str(), shellServices().resourcePrefix().c_str());
            }
            // The left half of the aircraft toggle: the enemy's aircraft.
            DualToggleButton& air = t->layerButton(0);
            const ui::Rect r = ui::getWindowRect(air.window());
            const ui::Point o = ui::clientToScreen(main, {0, 0});
            // Five pixels in from the left edge falls on the left half of the button. The
            // rectangle is in screen coordinates, so the main window's client origin is taken off
            // first.
            click(main, r.left - o.x + 5, (r.top + r.bottom) / 2 - o.y);
            ++step;
            break;
        }
        case 5: {
            // The click takes effect on a later pass. After 50 passes with the flag still set the
            // step is given up, symbolsWithoutRed stays -1 and the comparison with the other
            // counts fails.
            if (TacticalMapWnd::getLayerFlag(1)) {
                if (++waits > 50) ++step;
                return true;
            }
            log.clear();
            map->redraw();
            seen.symbolsWithoutRed = count(log, "symbol");
            // Waypoint 2 of Austin, 40 px to the right.
            if (map->waypoints(0).size() < 2) return ++step, true;
            // Taken as a copy, because the drag changes the list and step 6 compares with the
            // position from before it.
            before = map->waypoints(0)[1];
            int16_t mx, my;
            if (!planningServices().worldToMap(before.x, before.y, mx, my)) return ++step, true;
            // Press, move with the button still held (wParam 1), then release. The whole drag is
            // sent within one pass, so real mouse input cannot come between its parts.
            ui::send(map->window(), ui::WM_LBUTTONDOWN, 1, at(mx, my));
            ui::send(map->window(), ui::WM_MOUSEMOVE, 1, at(mx + 40, my));
            ui::send(map->window(), ui::WM_LBUTTONUP, 0, at(mx + 40, my));
            ++step;
            break;
        }
        case 6: {
            log.clear();
            map->redraw();
            if (map->waypoints(0).size() >= 2) {
                const MapWaypoint& after = map->waypoints(0)[1];
                // 40 px at the map's scale, eastwards, kept by the formation.
                seen.edited = after.x > before.x + 1000.0f && std::abs(after.y - before.y) < 1000.0f;
            }
            map->setDrawLog(nullptr);
            auto* t = dynamic_cast<ScreenTSD*>(shell.currentScreen());
            if (!t) return true;
            click(main, t->loadOutButton.window());
            ++step;
            break;
        }
        case 7: {
            auto* l = dynamic_cast<ScreenLoadOut*>(shell.currentScreen());
            if (!l || shell.getCurrentScreenId() != 21) return true;
            seen.loadout = true;
            // Read before the drop; the same field is read again after it, and the two must
            // differ.
            seen.weightBefore = l->aircraft().totalWeight;
            l->computeCapacities("AIM9M");
            const auto& caps = l->capacities();
            int station = -1;
            // A station that takes it and holds something else (or fewer), so the weight changes.
            for (int s = 0; s < 11 && station < 0; ++s) {
                if (size_t(s) >= caps.size() || caps[size_t(s)] <= 0 || !l->hardpointKnown(s)) continue;
                const LoadoutWeaponInfo* held = size_t(s) < l->stations().size() ? &l->stations()[size_t(s)] : nullptr;
                // The first station that fits is taken. With room for 2, one holding two AIM9M is
                // passed over, since dropping the same load would leave the weight as it was; one
                // holding a single AIM9M, another weapon or nothing is chosen.
                if (!held || held->quantity <= 0 || held->name != "AIM9M" || held->quantity < caps[size_t(s)]) station = s;
            }
            LoadoutWeaponInfo aim9;
            // Searches the six categories until one has the weapon. If none has, the name stays
            // empty and the drop below is not tried.
            for (int c = 0; c < 6 && aim9.name.empty(); ++c)
                for (const LoadoutWeaponInfo& w : l->categoryWeapons(c))
                    if (w.name == "AIM9M") aim9 = w;
            if (station >= 0 && !aim9.name.empty()) {
                seen.station = station;
                seen.planned = caps[size_t(station)];
                const ui::Point p = ui::clientToScreen(l->jetWindow().window(), l->hardpoint(station));
                // The drag is started and ended through the drag window's own methods, as if the
                // weapon came from the list. Coordinates are on the screen, and the release lies 4
                // pixels right of and below the hardpoint's point.
                l->dragWindow().startDrag(p.x, p.y, p.x + 24, p.y + 24, 2, 2, WeaponDragWnd::kFromList, aim9);
                l->dragWindow().onButtonUp({p.x + 4, p.y + 4});
            } else {
                // Nothing fails here: the capacities and loads are printed, station stays -1, and
                // the checks on the carried weapon fail at the end.
                std::fprintf(stderr, "no station takes the AIM9M (weapon \"%s\"):", aim9.name.c_str());
                for (size_t s = 0; s < caps.size() && s < l->stations().size(); ++s)
                    std::fprintf(stderr, " %zu:%d/%s%d", s, caps[s], l->stations()[s].name.c_str(), l->stations()[s].quantity);
                std::fprintf(stderr, "\n");
            }
            seen.weightAfter = l->aircraft().totalWeight;
            look(main, "plan_loadout.png");
            click(main, l->button(ScreenLoadOut::kFly).window());
            ++step;
            break;
        }
        case 8: {
            // Box 64, modeless, answered Yes: the planned loadout is kept and the flight begins.
            MessageBoxQueue& boxes = theMessageBoxQueue();
            // After answering, the step returns without advancing, so the same step then waits for
            // the flight. Should the box not appear, the flight may still begin, but 64 is then
            // missing from asked.
            if (boxes.isOpen() && boxes.current()->number() == ScreenLoadOut::kModifiedBox) {
                asked.push_back(ScreenLoadOut::kModifiedBox);
                boxes.close(kAnswerYes);
                return true;
            }
            // The flight counts as begun only when the handler exists and the shell window is
            // gone.
            if (!theSimGameEventHandler || shell.exists()) return true;
            seen.loaded = true;
            seen.flownFrom = theSimGameEventHandler->getSimTime();
            ++step;
            break;
        }
        case 9:
            // Two seconds on the simulation's own clock, counted from the first sight of the
            // flight, show that time is running: from 0.3 the step waits for 2.3.
            if (theSimGameEventHandler->getSimTime() < seen.flownFrom + 2.0) return true;
            seen.flown = true;
            // The aircraft in the player's hands carries what the loadout screen put on it.
            if (playerEntity && playerEntity->cockpit() && seen.station >= 0)
                if (const WeaponStation* w = playerEntity->cockpit()->getSms()->storesList().station(seen.station)) {
                    seen.carried = w->record().quantity;
                    seen.carriedWeapon = w->record().weaponName;
                }
            // Posted, not sent, so the callback returns before the main window acts on the
            // message.
            ui::post(main, 1374, 0, 0);
            ++step;
            break;
        default: break;
        }
        return more;
    });
    // The script holds a reference to asked, a local of this test, so it must not remain installed
    // after the test ends.
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.plannedBeforeFlight);
    EXPECT_GE(seen.symbols, 8);
    EXPECT_GE(seen.redAircraft, 2);
    // Holds only if each red aircraft draws exactly one symbol and the toggle hides nothing else:
    // 12 symbols with 3 red aircraft must leave 9.
    EXPECT_EQ(seen.symbolsWithoutRed, seen.symbols - seen.redAircraft);
    EXPECT_EQ(seen.overlay, 1);
    EXPECT_TRUE(seen.intelligence);
    EXPECT_TRUE(seen.toolsBesideMap);
    EXPECT_GE(seen.markers, 4);
    EXPECT_TRUE(seen.edited);
    EXPECT_TRUE(seen.loadout);
    EXPECT_NE(seen.weightAfter, seen.weightBefore);
    EXPECT_NE(std::find(asked.begin(), asked.end(), ScreenLoadOut::kModifiedBox), asked.end());
    EXPECT_TRUE(seen.loaded);
    EXPECT_TRUE(seen.flown) << "step " << step;
    EXPECT_EQ(seen.carriedWeapon, "AIM9M") << "station " << seen.station;
    EXPECT_EQ(seen.carried, seen.planned);
    EXPECT_GT(seen.planned, 0);
}

// Built like the first test, but its clicks on the briefing link and the view tab are typed
// through the X server, which needs xdotool. Those steps repeat the click until its effect is
// seen.
TEST(PlanMission, TheBriefingOnTheMapOpensTheHangarItsLinkNames) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    prepareRun({});
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return kAnswerNo; });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        std::string pilot, rank, text, target;
        bool openOnEntry = false, closedByBrief = false, reopened = false, paneOpened = false, targetKnown = false,
             chase = false;
        int headerInk = 0, topLit = 0, pixels = 0, chaseLit = 0, chaseTurn = -1, cameraType = -1;
    } seen;
    const BriefingPopupWnd* popup = nullptr;
    std::vector<uint32_t> shot;
    uint32_t shotAt = 0;
    ui::Point tab;
    int step = 0, waits = 0, shown = -1, phase = 0;
    const int code = shellwalk::run(app, 110000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        if (step != shown) std::fprintf(stderr, "briefing walk: step %d on screen %d\n", shown = step, shell.getCurrentScreenId());
        // Fetched anew on each pass, because the pane appears only after the link is clicked. It
        // is null until step 6 has found the popup.
        BriefTargetWnd* pane = popup ? popup->targetWnd() : nullptr;
        switch (step) {
        case 0:
            if (shellwalk::mainMenuFromStart(shell)) ++step;
            break;
        case 1:
        case 3:
            // The pilot records, then single missions.
            if (shellwalk::clickMenuButton(main, shell, step == 1 ? 5 : 2)) ++step;
            break;
        case 2: {
            if (!shellwalk::createPilot(shell, "Ann", "Viper")) return true;
            PilotInfo p;
            // Name and rank are read back from the record service, so step 8 can look for the
            // header made of what was really stored.
            if (recordServices().getCurrentPilot(p)) seen.pilot = p.name, seen.rank = p.rank;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
            ++step;
            break;
        }
        case 4:
            // The mission opens on the map; its Fly starts the flight, whose map (the in-flight
            // view of the same screen) shows the briefing over the running world.
            if (shellwalk::startMission(main, shell, phase, "Single1")) ++step;
            break;
        case 5:
            // Opening the map sooner would find the shell still there or the world not yet moving;
            // half a second of simulated time must have passed.
            if (!theSimGameEventHandler || shell.exists() || theSimGameEventHandler->getSimTime() < 0.5) return true;
            theMainWindow->showShellScreen(19);
            ++step;
            break;
        case 6: {
            auto* t = dynamic_cast<ScreenTSD*>(shell.currentScreen());
            if (!t || shell.getCurrentScreenId() != 19 || !t->map()) return true;
            popup = &t->briefing();
            // A fresh entry opens the briefing: Brief closes it, and again opens it.
            seen.openOnEntry = popup->window() != nullptr;
            click(main, t->briefButton.window());
            // If the briefing was not open on entry, this click has opened it, so the walk goes
            // straight to step 8. Waiting in step 7 for it to close would not end, and
            // closedByBrief rightly stays false.
            step = seen.openOnEntry ? 7 : 8;
            break;
        }
        case 7: {
            auto* t = dynamic_cast<ScreenTSD*>(shell.currentScreen());
            if (!t || popup->window()) return true;
            seen.closedByBrief = true;
            click(main, t->briefButton.window());
            ++step;
            break;
        }
        case 8: {
            // waits grows only while the window is there with text, so the step goes on at the
            // fifth such pass, which gives the text time to be drawn before its pixels are read.
            if (!popup->window() || popup->view().text().empty() || ++waits < 5) return true;
            waits = 0;
            seen.reopened = true;
            const plat::rtf::RichTextView& text = popup->view().control();
            seen.text = text.text();
            // The header on the screen: ink over the link background where its characters are.
            const std::string header = " " + seen.rank + " " + seen.pilot;
            const int h = text.find(header);
            const std::vector<uint32_t> all = pixelsOver(main, popup->view().window());
            const int width = ui::getClientRect(popup->view().window()).width();
            if (h >= 0 && width > 0) {
                const ui::Point from = text.posFromChar(h), to = text.posFromChar(h + int(header.size()));
                // Covers 14 rows from the header's first character to the position just after its
                // last. A header broken over two lines could put the end left of the start;
                // nothing would then be counted and the check on headerInk would fail.
                for (int y = from.y; y < from.y + 14; ++y)
                    for (int x = from.x; x < to.x; ++x) {
                        const size_t i = size_t(y) * size_t(width) + size_t(x);
                        if (x >= 0 && y >= 0 && i < all.size()) seen.headerInk += all[i] != BriefingLinkView::kLinkBackground;
                    }
            }
            look(main, "brief_text.png");
            // With the link missing from the text there is nothing to click, so the callback
            // returns false at once and does not wait.
            const int link = text.find("Hangar one");
            if (link < 0) return false;
            // The fourth character lies well inside the link, and the small offset below moves the
            // point off the character's corner.
            const ui::Point p = text.posFromChar(link + 3);
            typeClick(inMain(main, popup->view().window(), {p.x + 2, p.y + 4}));
            ++step;
            break;
        }
        case 9: {
            if (!pane || !pane->window()) {
                // Typed again until the window has it.
                if (++waits % 50 == 0) {
                    // The position is worked out afresh for each retry, so a text or window that
                    // has moved since is still hit.
                    const plat::rtf::RichTextView& text = popup->view().control();
                    const ui::Point p = text.posFromChar(text.find("Hangar one") + 3);
                    typeClick(inMain(main, popup->view().window(), {p.x + 2, p.y + 4}));
                }
                return true;
            }
            waits = 0;
            seen.paneOpened = true;
            seen.target = pane->name();
            seen.targetKnown = pane->targetView().target() != 0;
            ++step;
            break;
        }
        case 10: {
            // The live view, once it draws: two pictures half a second apart.
            const std::vector<uint32_t> now = pixelsOver(main, pane->targetView().window());
            // Waits until at least a quarter of the pixels are lit, 2500 out of 10000, or until
            // 100 passes are over. An empty capture passes this test at once, but then fails the
            // strict comparison at the end.
            if (lit(now) * 4 < int(now.size()) && ++waits < 100) return true;
            waits = 0;
            seen.pixels = int(now.size());
            seen.topLit = lit(now);
            look(main, "brief_target.png");
            // The third tab: the chase view.
            SkinPropertyTab& tabs = pane->tabStrip();
            const ui::Rect c = tabs.window() ? ui::getClientRect(tabs.window()) : ui::Rect{};
            ui::Point third{-1, -1};
            // Probes the strip every 2 pixels until its own hit test answers 2, the third tab, so
            // the walk needs no knowledge of the tabs' shape or place. Without a window the
            // rectangle is empty and the point stays at -1.
            for (int y = 0; y < c.height() && third.x < 0; y += 2)
                for (int x = 0; x < c.width() && third.x < 0; x += 2)
                    if (tabs.hitTest(x, y) == 2) third = {x, y};
            if (third.x < 0) return false;
            // Kept outside the callback, since step 11 types the click again at this point every
            // 50 passes until the view type changes.
            tab = inMain(main, tabs.window(), third);
            typeClick(tab);
            ++step;
            break;
        }
        case 11:
            if (pane->targetView().viewType() != 2) {
                if (++waits % 50 == 0) typeClick(tab);
                return true;
            }
            waits = 0;
            seen.chase = true;
            seen.cameraType = viewServices().currentCamera().type;
            shotAt = plat::time::tickMs();
            ++step;
            break;
        case 12:
            // A few frames of the chase view first.
            if (plat::time::tickMs() - shotAt < 300) return true;
            // This first picture is compared in step 13 with one taken at least 500 ms later; the
            // camera's movement round the target has to show as changed pixels.
            shot = pixelsOver(main, pane->targetView().window());
            seen.chaseLit = lit(shot);
            look(main, "brief_chase_a.png");
            shotAt = plat::time::tickMs();
            ++step;
            break;
        case 13:
            if (plat::time::tickMs() - shotAt < 500) return true;
            seen.chaseTurn = differing(shot, pixelsOver(main, pane->targetView().window()));
            look(main, "brief_chase_b.png");
            ui::post(main, 1374, 0, 0);
            ++step;
            return false;
        default: break;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen.pilot, "Ann");
    // The pilot was created in this run, so this is the rank a new record starts with, and the
    // header text below must carry the same one.
    EXPECT_EQ(seen.rank, "2nd Lt");
    EXPECT_TRUE(seen.openOnEntry);
    EXPECT_TRUE(seen.closedByBrief);
    EXPECT_TRUE(seen.reopened) << "stopped at step " << step;
    EXPECT_NE(seen.text.find(" 2nd Lt Ann"), std::string::npos) << seen.text;
    EXPECT_GT(seen.headerInk, 20);
    EXPECT_TRUE(seen.paneOpened);
    EXPECT_EQ(seen.target, "Hangar1");
    EXPECT_TRUE(seen.targetKnown);
    // Both sides are 0 when no picture was taken, and the strict comparison then fails as it
    // should.
    EXPECT_GT(seen.topLit * 4, seen.pixels);
    EXPECT_TRUE(seen.chase);
    EXPECT_EQ(seen.cameraType, TargetViewWnd::kChaseCamera);
    EXPECT_GT(seen.chaseLit * 4, seen.pixels);
    // More than one pixel in 50 must have changed: over 200 of 10000. An unreached step leaves -1,
    // which fails as well.
    EXPECT_GT(seen.chaseTurn * 50, seen.pixels) << "stopped at step " << step;
}

}  // namespace
