/*
 * Runs the mission planning screen and lends its parts to screens built on the bare constructor;
 * _full tells the two apart and gates most methods. The full constructor makes the map window
 * first, since the formation, position and layer buttons send their notifications to it, while
 * command and tool buttons are handled in onButton(). activate() restores or resets the toggles
 * kept in statics, and update() then redraws the map and derives the button states from the
 * planning services. SkinButton::enable() takes an inverted argument: true greys the button, false
 * makes it usable.
 */
#include "shell/ScreenTSD.h"

#include <cctype>

#include "platform/fs.h"
#include "shell/PlanningServices.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;
using shellnames::CALLSIGNS_1;
using shellnames::CALLSIGNS_2;

// These starting values matter little for the planning screen: unless loadoutScreenLeft is set,
// activate() overwrites the other four on entry.
bool ScreenTSD::loadoutScreenLeft = false;
bool ScreenTSD::navigatorShown = false;
bool ScreenTSD::mapShown = false;
bool ScreenTSD::briefingShown = true;
bool ScreenTSD::recordOn = false;

namespace {

// The order is fixed: entry i gets the id kFirstLayer + i and stands for the map's layer flags 2i
// and 2i + 1.
const char* const kLayerSections[7] = {"AircraftsButton", "VehiclesButton", "SAMsButton", "AAAsButton",
                                       "RunwaysButton", "StructuresButton", "RadiusesButton"};

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which a plain char above 127 can give.
bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Looks up the selected mission's file, swaps its extension and resolves the result under the
// resource root. It does not test that the file exists, so callers check that themselves.
std::string ScreenTSD::missionCompanion(const char* extension) {
    ShellServices& s = shellServices();
    std::string mission, file;
    if (!s.getSelectedMissionName(mission) || !planningServices().getPlayerSideInfo(mission, file) || file.empty())
        return {};
    const size_t slash = file.find_last_of("/\\"), dot = file.rfind('.');
    // A dot counts as the start of an extension only after the last slash: "a/raid.mis" becomes
    // "a/raid", while "maps.v2/raid" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.resize(dot);
    return TacticalMapWnd::resourceFile(file + "." + extension);
}

// Leaves _full false and _map null, so activate(), update(), draw() and onButton() return at once
// unless a derived screen overrides them.
ScreenTSD::ScreenTSD(ShellWnd& shell, int id) : ScreenBase(shell) { screenId = id; }

ScreenTSD::ScreenTSD(ShellWnd& shell) : ScreenBase(shell) {
    screenId = 19;
    // Must be set before the construction steps, as createFormationButtons() does nothing without
    // it.
    _full = true;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    layoutPath = root + "/DAT/ScreenTSD.ini";
    const std::string back = skin::readValue(layoutPath, "ScreenTSD", "BackBmp", 260);
    ui::Point backPoint;
    readIniPoint(backPoint, layoutPath, "ScreenTSD", "backPoint");
    const std::string backFile = back.empty() ? std::string() : root + back;
    // backFile is a named local so that the pointer passed here stays valid during the call; a
    // missing BackBmp value passes null instead.
    shell.drawOverlay(backPoint.x, backPoint.y, back.empty() ? nullptr : backFile.c_str());

    ui::Rect mapRect;
    readIniRect(mapRect, layoutPath, "ScreenTSD", "mapWndRect");
    _map = std::make_unique<TacticalMapWnd>();
    _map->create(shell.window(), mapRect);
    _map->setHideBriefingRequest([this] { hideBriefing(); });

    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    visitButton.create(w, kVisit, cache, root, layoutPath, "VisitButton");
    flyButton.create(w, kFly, cache, root, layoutPath, "FlyButton");
    loadOutButton.create(w, kLoadout, cache, root, layoutPath, "loadOutButton");
    recordButton.create(w, kRecord, cache, root, layoutPath, "RecordButton");
    briefButton.create(w, kBrief, cache, root, layoutPath, "BriefButton");
    mapNavigatorButton.create(w, kNavigator, cache, root, layoutPath, "MapNavigatorButton");
    mapSwitchButton.create(w, kMapSwitch, cache, root, layoutPath, "MapSwitchButton");

    // The order counts: the position buttons are built from the styles and rectangles loaded
    // first, and both button steps need the map window made above.
    loadPositionStyles();
    createFormationButtons();
    createLayerButtons();
    createToolButtons();

    if (!s.isMultiplayer()) {
        std::string formation;
        int position = 0;
        // Outside a session the formation of the current switch target starts out checked, if its
        // name is a known callsign.
        if (planningServices().querySwitchTarget(formation, position)) checkFormationButton(formation);
    }
    // The cameras wait while a map screen exists.
    planningServices().setCameraReady(false);
}

// Buttons go before the tool window because the six tool buttons are its children, and the map
// goes after the buttons that notify it. The briefing popup is closed for the bare screen too.
ScreenTSD::~ScreenTSD() {
    _briefing.close();
    if (_full) {
        for (SkinButton* b : {&visitButton, &flyButton, &loadOutButton, &recordButton, &briefButton,
                              &mapNavigatorButton, &mapSwitchButton, &_zoomIn, &_zoomOut, &_zoomTool, &_dragTool,
                              &_centreTool, &_normalTool, &_waypointsButton, &_intelButton})
            b->destroy();
        for (SkinButton& b : _positions) b.destroy();
        for (SkinButton& b : _formations) b.destroy();
        for (DualToggleButton& b : _layers) b.destroy();
        _toolWindow.destroy();
        _map.reset();
        planningServices().setCameraReady(true);
    }
    destroyMapWindow();
}

// --- Construction steps -------------------------------------------------------------------------

void ScreenTSD::loadPositionStyles() {
    static const char* const statuses[3] = {"Unassigned", "Assigned", "My"};
    const std::string root = shellServices().dataRoot();
    for (int status = 0; status < 3; ++status)
        for (int j = 0; j < 4; ++j)
            _positionStyles[size_t(4 * status + j)].load(BitmapCache::shared(), root, layoutPath,
                                                         std::string(statuses[status]) + std::to_string(j + 1) + "Button");
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
            // The rectangles lie four to a formation: k 1 and j 2 give key "B3" at index 6.
            const std::string key = std::string(1, char('A' + k)) + std::to_string(j + 1);
            readIniRect(_positionRects[size_t(4 * k + j)], layoutPath, "PositionsRects", key);
        }
}

// Can be called again, as each button is destroyed before it is made anew. The notify window is
// set to the map before creation, so onButton() has no cases for these ids.
void ScreenTSD::createFormationButtons() {
    if (!_full || !_map) return;
    const std::string root = shellServices().dataRoot();
    for (int k = 0; k < 4; ++k) {
        SkinButton& f = _formations[size_t(k)];
        f.destroy();
        f.setNotifyWnd(_map->window());
        f.create(shell.window(), kFirstFormation + k, BitmapCache::shared(), root, layoutPath,
                 "Formation" + std::to_string(k + 1) + "Button");
        for (int j = 0; j < 4; ++j) {
            const int i = 4 * k + j;
            // One style serves the same position in all four formations (buttons 1, 5, 9 and 13
            // share style 1), so its rectangle is set anew just before each use.
            ButtonStyle& style = _positionStyles[size_t(j)];
            style.rect = _positionRects[size_t(i)];
            SkinButton& b = _positions[size_t(i)];
            b.destroy();
            b.setNotifyWnd(_map->window());
            b.createWithStyle(shell.window(), kFirstPosition + i, &style);
            b.enable(true);
            // 3 means no aircraft in the slot. It lies outside the styled statuses 0 to 2, so the
            // first real status always counts as a change in refreshPositionButtons().
            _status[size_t(i)] = 3;
        }
    }
}

void ScreenTSD::createLayerButtons() {
    if (!_map) return;
    const std::string root = shellServices().dataRoot();
    const ui::Handle w = shell.window();
    for (int i = 0; i < 7; ++i) {
        DualToggleButton& b = _layers[size_t(i)];
        b.setNotifyWnd(_map->window());
        b.create(w, kFirstLayer + i, BitmapCache::shared(), root, layoutPath, kLayerSections[i]);
        b.setNotifyWnd(_map->window());
        b.setState(DualToggleButton::kMiddleZone, false, false);
        // A toggle covers two flags: for i 2 they are 4 and 5. Both on presses the middle zone,
        // the even one alone the right, the odd one alone the left; with neither, the released
        // state set above remains.
        const bool even = TacticalMapWnd::getLayerFlag(2 * i), odd = TacticalMapWnd::getLayerFlag(2 * i + 1);
        if (even && odd) b.setState(DualToggleButton::kMiddleZone, true, false);
        else if (even) b.setState(DualToggleButton::kRightZone, true, false);
        else if (odd) b.setState(DualToggleButton::kLeftZone, true, false);
    }
    _waypointsButton.setNotifyWnd(_map->window());
    _waypointsButton.create(w, kWaypoints, BitmapCache::shared(), root, layoutPath, "WaypointsButton");
    _intelButton.setNotifyWnd(_map->window());
    _intelButton.create(w, kIntelligence, BitmapCache::shared(), root, layoutPath, "IntelligenceButton");
    _waypointsButton.setCheck(TacticalMapWnd::getLayerFlag(14) ? 1 : 0, false);
    _intelButton.setCheck(TacticalMapWnd::getLayerFlag(16) ? 1 : 0, false);
    const std::string overlay = missionCompanion("int");
    // Greyed unless the mission has an "int" file beside it; missionCompanion() returning empty
    // counts as having none.
    _intelButton.enable(overlay.empty() || !plat::fs::exists(overlay));
}

void ScreenTSD::createToolButtons() {
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    _toolWindow.create(shell.window(), 0, cache, root, layoutPath, "ToolWindow");
    if (_toolWindow.window()) {
        // A popup: its layout rectangle is in the shell's client area, which need not start at
        // the screen's corner (a window on a larger desktop).
        const ui::Point o = ui::clientToScreen(shell.window(), ui::Point{0, 0});
        const ui::Rect r = ui::getWindowRect(_toolWindow.window());
        // With the client area at 100, 50 and a layout position of 10, 20 the window moves to 110,
        // 70. The zero width and height are ignored because of SWP_NOSIZE.
        if (o.x || o.y)
            ui::setPos(_toolWindow.window(), nullptr, r.left + o.x, r.top + o.y, 0, 0,
                       ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    }
    // If the tool window could not be made, the buttons are placed straight on the shell window.
    const ui::Handle parent = _toolWindow.window() ? _toolWindow.window() : shell.window();
    struct B {
        SkinButton& button;
        int id;
        const char* section;
    } tools[] = {{_zoomIn, kZoomIn, "ZoomInButton"},     {_zoomOut, kZoomOut, "ZoomOutButton"},
                 {_zoomTool, kZoom, "ZoomButton"},       {_dragTool, kDrag, "DragButton"},
                 {_centreTool, kCentre, "CenterButton"}, {_normalTool, kNormal, "NormalButton"}};
    for (B& b : tools) {
        b.button.create(parent, b.id, cache, root, layoutPath, b.section);
        // The buttons' parent is normally the tool window, so the shell must be named as receiver
        // for the clicks to reach onButton().
        b.button.setNotifyWnd(shell.window());
    }
}

SkinButton* ScreenTSD::toolButton(int id) {
    switch (id) {
        case kZoomIn: return &_zoomIn;
        case kZoomOut: return &_zoomOut;
        case kZoom: return &_zoomTool;
        case kDrag: return &_dragTool;
        case kCentre: return &_centreTool;
        case kNormal: return &_normalTool;
        default: return nullptr;
    }
}

// The index within either set picks the button: a match at index 2 of CALLSIGNS_2 checks the same
// button as index 2 of CALLSIGNS_1.
bool ScreenTSD::checkFormationButton(const std::string& name) {
    for (const auto* set : {&CALLSIGNS_1, &CALLSIGNS_2})
        for (int k = 0; k < 4; ++k)
            if (iequals(name, (*set)[size_t(k)])) {
                _formations[size_t(k)].setCheck(1, true);
                return true;
            }
    return false;
}

// --- Activation, update, painting ----------------------------------------------------------------

bool ScreenTSD::activate() {
    if (!_full) return true;
    // Greyed on entry; update() frees it in simulation state 1 once an entity is selected.
    visitButton.enable(true);
    _map->resetZoom();
    _map->setWaypointEditing(true);
    _map->setDoubleClickVisit(false);
    if (loadoutScreenLeft) {
        // The flag is spent at once, so it keeps the toggles for this one entry and the next plain
        // entry starts from the defaults again.
        loadoutScreenLeft = false;
    } else {
        navigatorShown = false;
        mapShown = true;
        briefingShown = true;
        recordOn = false;
    }
    // Copied before the buttons are set, since hideBriefing() clears the static and the wanted
    // state would be lost if it ran in between.
    const bool brief = briefingShown;
    mapNavigatorButton.setCheck(navigatorShown ? 1 : 0, true);
    mapSwitchButton.setCheck(mapShown ? 1 : 0, true);
    recordButton.setCheck(recordOn ? 1 : 0, true);
    const std::string file = missionCompanion("rtf");
    // Without a briefing text the button is greyed and its check state left alone.
    if (file.empty() || !plat::fs::exists(file)) {
        briefButton.enable(true);
    } else {
        briefButton.enable(false);
        briefButton.setCheck(brief ? 1 : 0, true);
    }
    // Drawn once at entry: before the flight starts the simulation is stopped and the passes
    // leave the map alone.
    _map->redraw();
    return true;
}

// In a session Fly needs a target and no pending host request: with an aircraft the target comes
// from getSwitchTargetInfo(), without one a local player slot is enough. Outside a session it
// needs a switch target and a game that is not paused.
void ScreenTSD::updateFlyButton() {
    PlanningServices& p = planningServices();
    ShellServices& s = shellServices();
    if (s.isMultiplayer()) {
        std::string formation;
        const bool has = p.hasPlayerAircraft() ? p.getSwitchTargetInfo(formation) : p.findLocalPlayerSlot() != -1;
        flyButton.enable(!(has && !p.hasPendingHostRequest()));
        return;
    }
    std::string formation;
    int position = 0;
    flyButton.enable(p.isGamePaused() || !p.querySwitchTarget(formation, position));
}

void ScreenTSD::update() {
    if (!_full) return;
    ShellServices& s = shellServices();
    PlanningServices& p = planningServices();
    const int state = s.getSimulationState();
    // In state 0 nothing is refreshed, so the map and buttons keep what activate() gave them.
    if (state == 0) return;
    _map->redraw();
    if (state == 1) visitButton.enable(_map->getSelectedEntity() == -1);
    // Derived screens carry another id and keep their own loadout state. Here the button is usable
    // only if the loadout may change and the loaded mission is not the QME file.
    if (screenId == 19) {
        std::string file;
        const bool qme = p.getLoadedMissionFileName(file) && file == shellnames::QME;
        loadOutButton.enable(!(p.canChangeLoadout() && !qme));
    }
    const bool pending = p.hasPendingHostRequest();
    for (int k = 0; k < 4; ++k) {
        int id = -1;
        // A formation button is usable only while its formation exists and has members, and no
        // host request is pending.
        const bool manned = p.findFormationByName(CALLSIGNS_1[size_t(k)], id) && p.formationHasMembers(id);
        _formations[size_t(k)].enable(!(manned && !pending));
    }
    updateFlyButton();
    refreshPositionButtons();
    // The popup and the navigator can close without their buttons being clicked, so a check mark
    // left behind is taken off here.
    if (!_briefing.window() && briefButton.isChecked()) briefButton.setCheck(0, true);
    if (!_map->isNavigatorVisible() && mapNavigatorButton.isChecked()) mapNavigatorButton.setCheck(0, true);
}

void ScreenTSD::refreshPositionButtons() {
    PlanningServices& p = planningServices();
    if (!_map || p.isReplayingRecording()) return;
    // The old statuses are kept for comparison, since _status is rebuilt from nothing and a style
    // is set again only where the status changed.
    const std::array<int, 16> before = _status;
    _status.fill(3);
    std::array<MapEntityInfo, 16> slots;
    int n = int(slots.size());
    // n goes in as the capacity and comes back as the number of slots; a failed call counts as
    // none, which greys all sixteen buttons.
    if (!p.getPlayerAircraftSlots(slots.data(), n)) n = 0;
    for (int i = 0; i < std::min(n, 16); ++i) {
        const MapEntityInfo& r = slots[size_t(i)];
        int k = -1;
        for (int c = 0; c < 4; ++c)
            if (r.callsign == CALLSIGNS_1[size_t(c)]) k = c;
        // Slots with an unknown callsign, a position outside 1 to 4 or a status outside 0 to 2 are
        // skipped, which keeps both array indexes in range.
        if (k < 0 || r.position < 1 || r.position > 4 || r.status < 0 || r.status > 2) continue;
        // Positions count from 1: callsign index 2 with position 3 gives 4 * 2 + 3 - 1 = 10.
        _status[size_t(4 * k + r.position - 1)] = r.status;
    }
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
            const int i = 4 * k + j;
            SkinButton& b = _positions[size_t(i)];
            const int status = _status[size_t(i)];
            if (status == 3) {
                b.enable(true);
                continue;
            }
            if (status != before[size_t(i)]) {
                // The style is shared by four buttons, so it must get this button's rectangle
                // before it is applied.
                ButtonStyle& style = _positionStyles[size_t(4 * status + j)];
                style.rect = _positionRects[size_t(i)];
                b.setStyle(&style);
            }
            if (b.isDisabled()) b.enable(false);
            int id = -1;
            MapEntityInfo info;
            if (!p.findFormationByName(CALLSIGNS_1[size_t(k)], id) || !p.getFormationMemberInfo(info, id, j)) continue;
            // The check mark follows the map's selection, and setCheck() is called only on a
            // difference, so an unchanged button is left alone.
            const bool selected = info.entityId == _map->getSelectedEntity();
            if (selected && !b.isChecked()) b.setCheck(1, true);
            else if (!selected && b.isChecked()) b.setCheck(0, true);
        }
}

// Writes the label of each manned formation twice: first dark and one pixel down and right as a
// shadow, then light on top. Swapping the two would put the shadow over the text.
void ScreenTSD::draw(g2::DC& dc) {
    if (!_full) return;
    PlanningServices& p = planningServices();
    dc.selectFont(ShellWnd::getFont(10));
    dc.setBkMode(g2::TRANSPARENT);
    static const char* const keys[4] = {"rectA", "rectB", "rectC", "rectD"};
    for (int k = 0; k < 4; ++k) {
        int id = -1;
        std::string label;
        if (!p.findFormationByName(CALLSIGNS_1[size_t(k)], id) || !p.formationHasMembers(id) ||
            !p.getFormationLabel(id, label))
            continue;
        ui::Rect r;
        readIniRect(r, layoutPath, "General", keys[k]);
        ui::Rect shadow{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        const uint32_t flags = g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER;
        dc.setTextColour(0x141414);
        dc.drawText(label, shadow, flags);
        dc.setTextColour(0xC8C8C8);
        dc.drawText(label, r, flags);
    }
}

// --- Buttons -------------------------------------------------------------------------------------

bool ScreenTSD::onButton(int id, int code) {
    if (!_full) return true;
    ShellServices& s = shellServices();
    // Toggles act on both codes, and any other code leaves their state as it was; push buttons act
    // on kClicked alone.
    const bool check = code == skin::kChecked, clear = code == skin::kUnchecked;
    switch (id) {
        case kVisit:
            if (code == skin::kClicked) {
                // The briefing is closed before leaving for the cockpit view, which also clears
                // briefingShown.
                hideBriefing();
                s.visitEntity(uint32_t(_map->getSelectedEntity()));
            }
            return true;
        case kFly:
            if (code == skin::kClicked) {
                hideBriefing();
                s.switchToSelectedAircraft();
            }
            return true;
        case kLoadout:
            if (code == skin::kClicked) shell.requestScreen(21, true, false);
            return true;
        case kRecord:
            if (check || clear) {
                recordOn = check;
                planningServices().setRecorderFlag(check);
            }
            return false;
        case kZoomIn:
        case kZoomOut:
            if (code == skin::kClicked) id == kZoomIn ? _map->zoomIn() : _map->zoomOut();
            return true;
        case kZoom: case kDrag: case kCentre: case kNormal:
            if (code == skin::kClicked)
                _map->setTool(id == kZoom ? TacticalMapWnd::kZoom : id == kDrag ? TacticalMapWnd::kDrag
                                                               : id == kCentre ? TacticalMapWnd::kCentre
                                                                               : TacticalMapWnd::kNormal);
            return true;
        case kBrief:
            if (check) {
                const std::string file = missionCompanion("rtf");
                // The file is looked up again at each click, and briefingShown is set only if
                // there is something to show.
                if (!file.empty() && plat::fs::exists(file)) {
                    showBriefing(file, ui::getWindowRect(_map->window()));
                    briefingShown = true;
                }
            } else if (clear) {
                hideBriefing();
            }
            return true;
        case kNavigator:
            if (check || clear) {
                navigatorShown = check;
                _map->showNavigator(check);
            }
            return false;
        case kMapSwitch:
            if (check || clear) {
                mapShown = check;
                ui::show(_map->window(), check ? ui::SW_SHOW : ui::SW_HIDE);
            }
            return false;
        default: return true;
    }
}

// An open popup is kept as it is: a second call changes neither its file nor its place until
// hideBriefing() has closed it.
void ScreenTSD::showBriefing(const std::string& file, const ui::Rect& rect) {
    if (!_briefing.window()) _briefing.create(shell.window(), 0, layoutPath, file, rect);
}

// Does not touch the Brief button; update() unchecks it once the popup has no window.
void ScreenTSD::hideBriefing() {
    _briefing.close();
    briefingShown = false;
}

// --- The playback screen's least map page ---------------------------------------------------------

bool ScreenTSD::createMapWindow(const ui::Rect& rect, bool visible) {
    // Any earlier page map goes first, so a repeated call replaces it. A full screen owns its map
    // already and is refused.
    destroyMapWindow();
    if (_full) return false;
    // The page shows the same mission map as the planning screen: a bare window there is a
    // blank panel.
    auto map = std::make_unique<TacticalMapWnd>();
    // The new map stays in a local until its window exists, so a failure leaves _map null rather
    // than half made.
    if (!map->create(shell.window(), rect)) return false;
    map->setHideBriefingRequest([this] { hideBriefing(); });
    if (!visible) ui::show(map->window(), ui::SW_HIDE);
    _map = std::move(map);
    _mapWindow = _map->window();
    return true;
}

void ScreenTSD::destroyMapWindow() {
    // The bare screen's window belongs to _map and goes with it; on a full screen _map is kept and
    // only a separate window, if still alive, is destroyed.
    if (!_full) _map.reset();
    else if (_mapWindow && ui::isWindow(_mapWindow)) ui::destroyWindow(_mapWindow);
    // mapWindow() falls back to this handle when there is no map, so it must not outlive the
    // window.
    _mapWindow = nullptr;
}

// Serves the bare screen only; a full screen redraws its map in update().
void ScreenTSD::updateMap() {
    if (_map && !_full) _map->redraw();
}

// The last three buttons get id 0, so they carry none of the ids that onButton() tells apart.
void ScreenTSD::createMapButtons(const std::string& iniFile) {
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    visitButton.create(w, kVisit, cache, root, iniFile, "VisitButton");
    flyButton.create(w, kFly, cache, root, iniFile, "FlyButton");
    loadOutButton.create(w, kLoadout, cache, root, iniFile, "loadOutButton");
    recordButton.create(w, kRecord, cache, root, iniFile, "RecordButton");
    briefButton.create(w, 0, cache, root, iniFile, "BriefButton");
    mapNavigatorButton.create(w, 0, cache, root, iniFile, "MapNavigatorButton");
    mapSwitchButton.create(w, 0, cache, root, iniFile, "MapSwitchButton");
}

void ScreenTSD::destroyReplayButtons() {
    visitButton.destroy();
    flyButton.destroy();
    loadOutButton.destroy();
    recordButton.destroy();
}
