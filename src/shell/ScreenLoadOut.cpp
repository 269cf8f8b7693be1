/*
 * Runs the loadout editor: weapons are listed by category, dragged onto hardpoints of the aircraft
 * picture, and stored through the planning services. The services hold the real loadout;
 * _stations, _capacities and _categories are copies fetched again after an edit. loadAircraft must
 * run before applyLoadout, because it sets the picture path and hardpoint positions the later
 * steps rely on. _modified records edits, so that leaving by Fly or TSD first asks, with the
 * answer arriving in onAppMessage.
 */
#include "shell/ScreenLoadOut.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/filechooser.h"
#include "shell/JetWindow.h"
#include "shell/PlanningServices.h"
#include "shell/ScreenTSD.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "shell/WeaponDragWnd.h"
#include "shell/WeaponListBox.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;
using shellnames::CALLSIGNS_1;
using shellnames::CALLSIGNS_2;

namespace {

// Pairs of shown text and pattern, separated by bars and closed by two.
constexpr const char* kFilter = "Loadout Files (*.ldt)|*.ldt||";
// A hardpoint file longer than this is not read.
constexpr int64_t kMaxHardpointFile = 64 * 1024;
// Larger values of either sign reject the triple, which also keeps the narrowing from long to int
// exact.
constexpr int kMaxCoordinate = 16384;

// The order ties three things together: the button id kFirstCategory + index, the name read from
// category0 to category5, and the list in _categories.
const char* const kCategorySections[6] = {"AAButton", "GPButton", "LGBButton", "TVButton", "HARMButton", "MiscButton"};
const char* const kFlightSections[4] = {"AFormationButton", "BFormationButton", "CFormationButton", "DFormationButton"};

// A whole decimal number, or false.
bool parseWhole(const std::string& token, long& out) {
    // strtol accepts an empty string as 0 with nothing left over, so it has to be refused first. A
    // token such as "12a" fails because parsing stops before the end.
    if (token.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    out = std::strtol(token.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

}  // namespace

// --- Files -------------------------------------------------------------------------------------

std::string ScreenLoadOut::loadoutFolder(const std::string& aircraftName) {
    // Each aircraft has its own folder; when no usable component is left of its name, the common
    // folder is used.
    const std::string base = shellServices().programDir() + "/Resource/Loadouts";
    const std::string name = safeComponent(aircraftName);
    return name.empty() ? base : base + "/" + name;
}

std::string ScreenLoadOut::hardpointFile(const std::string& picture) {
    // Replaces the text after the last dot: "jet.bmp" becomes "jet.trx", and "jet" without a dot
    // also becomes "jet.trx".
    const size_t dot = picture.rfind('.');
    return (dot == std::string::npos ? picture + "." : picture.substr(0, dot + 1)) + "trx";
}

// Reads whitespace-separated triples of station number, x and y. Line breaks have no meaning, so
// one missing number shifts all the triples after it. The caller clears known beforehand, since
// this only ever sets entries to true.
bool ScreenLoadOut::parseHardpoints(const std::string& text, int stations, std::array<ui::Point, 11>& positions,
                                    std::array<bool, 11>& known) {
    std::vector<std::string> tokens;
    size_t i = 0;
    // At most 33 tokens are kept, three for each of 11 stations; text after them is ignored.
    while (i < text.size() && tokens.size() < size_t(3 * 11)) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) tokens.push_back(text.substr(start, std::min<size_t>(i - start, 32)));
    }
    int skipped = 0;
    bool shortFile = false;
    const int wanted = std::clamp(stations, 0, 11);
    for (int t = 0; t < wanted; ++t) {
        // Triple t needs 3t + 3 tokens: the third triple (t = 2) needs 9, so a file with 8 stops
        // here with two read.
        if (size_t(3 * t + 3) > tokens.size()) {
            shortFile = true;
            break;
        }
        long number = 0, x = 0, y = 0;
        // A bad triple is skipped alone and reading goes on with the next one.
        if (!parseWhole(tokens[size_t(3 * t)], number) || !parseWhole(tokens[size_t(3 * t + 1)], x) ||
            !parseWhole(tokens[size_t(3 * t + 2)], y) || number < 1 || number > 11 || std::labs(x) > kMaxCoordinate ||
            std::labs(y) > kMaxCoordinate) {
            ++skipped;
            continue;
        }
        // Station numbers count from 1 in the file and from 0 in the arrays: "3 120 -45" puts
        // {120, -45} at index 2. Triples may come in any order, and a repeated number overwrites
        // the earlier position.
        positions[size_t(number - 1)] = {int(x), int(y)};
        known[size_t(number - 1)] = true;
    }
    // False does not undo anything; the triples that were read remain usable.
    if (skipped == 0 && !shortFile) return true;
    plat::log::warning("loadout: hardpoint file: %d triple(s) skipped%s; those stations have no position", skipped,
                       shortFile ? ", and it ends before the last station" : "");
    return false;
}

// --- Construction --------------------------------------------------------------------------------

ScreenLoadOut::ScreenLoadOut(ShellWnd& shell) : ScreenBase(shell) {
    screenId = 21;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    layoutPath = root + "/DAT/ScreenLoadOut.ini";
    _modified = false;
    // Needed before weapons are distributed, since they are sorted by comparing with these names.
    readCategoryNames();
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    _configLook.load(cache, root, layoutPath, "ConfigItem");
    _configs.create(w, kConfigs, cache, root, layoutPath, "SavedConfigsComboBox");
    _itemLook.load(cache, root, layoutPath, "WeaponItem");
    _list = std::make_unique<WeaponListBox>();
    _list->create(w, kWeaponsList, cache, root, layoutPath, "WeaponsList");
    _list->setOwner(this);
    readIniRect(_textRect, layoutPath, "WeaponItem", "TextRect");
    readIniRect(_iconRect, layoutPath, "WeaponItem", "IconRect");
    for (int c = 0; c < 6; ++c) _categoryButtons[size_t(c)].create(w, kFirstCategory + c, cache, root, layoutPath, kCategorySections[c]);
    _default.create(w, kDefault, cache, root, layoutPath, "DefaultLoadoutButton");
    _save.create(w, kSave, cache, root, layoutPath, "SaveLoadoutButton");
    _load.create(w, kLoad, cache, root, layoutPath, "LoadLoadoutButton");
    for (int k = 0; k < 4; ++k) _flights[size_t(k)].create(w, kFirstFlight + k, cache, root, layoutPath, kFlightSections[k]);
    _fly.create(w, kFly, cache, root, layoutPath, "FlyButton");
    _tsd.create(w, kTsd, cache, root, layoutPath, "TSDButton");
    _description.create(w, kDescription, cache, root, layoutPath, "WeaponDescEdit");
    _description.setFont(ShellWnd::getFont(7), true);

    // A key without a value gives a null cursor instead of a load attempt on the bare folder.
    const auto cursor = [&](const char* key) -> ui::CursorPtr {
        const std::string file = skin::readValue(layoutPath, "ScreenLoadout", key, 260);
        return file.empty() ? nullptr : ui::loadCursorFile(root + "/" + file);
    };
    _grab = cursor("GrabCursor");
    _move = cursor("MoveCursor");
    readIniPoint(_hardpointSize, layoutPath, "ScreenLoadout", "HarpointSize");
    readIniRect(_jetRect, layoutPath, "ScreenLoadout", "JetRect");
    _jet = std::make_unique<JetWindow>(*this, w, _jetRect);
    _drag = std::make_unique<WeaponDragWnd>(*this, w);

    const std::string back = skin::readValue(layoutPath, "ScreenLoadout", "BackBmp", 260);
    ui::Point at;
    readIniPoint(at, layoutPath, "ScreenLoadout", "BckgPoint");
    const std::string backFile = root + back;
    shell.drawOverlay(at.x, at.y, back.empty() ? nullptr : backFile.c_str());

    _modified = false;
    std::string flight;
    int position = 0;
    // The flight buttons must exist by now; this marks the one belonging to the current switch
    // target.
    if (planningServices().querySwitchTarget(flight, position)) checkFlightButton(flight);
}

ScreenLoadOut::~ScreenLoadOut() {
    // The list was given raw pointers to the items in _items, so it is emptied before they are
    // destroyed.
    if (_list) _list->removeAll();
    _items.clear();
    _stations.clear();
    _capacities.clear();
    // Both windows were constructed with a reference to this screen and are released while its
    // members still exist.
    _jet.reset();
    _drag.reset();
    // A static flag of ScreenTSD, so it outlives this screen.
    ScreenTSD::loadoutScreenLeft = true;
    for (SkinButton& b : _categoryButtons) b.destroy();
    for (SkinButton& b : _flights) b.destroy();
    for (SkinButton* b : {&_default, &_save, &_load, &_fly, &_tsd}) b->destroy();
    _description.destroy();
    _configs.destroy();
    if (_list) _list->destroy();
}

void ScreenLoadOut::readCategoryNames() {
    const std::string strings = shellServices().dataRoot() + "/DAT/strings.ini";
    for (int c = 0; c < 6; ++c)
        _categoryNames[size_t(c)] = skin::readValue(strings, "screenLoadOut", "category" + std::to_string(c), 100);
}

void ScreenLoadOut::checkFlightButton(const std::string& name) {
    // Either callsign table selects the same button, by index. A name in neither leaves the checks
    // as they are.
    for (int k = 0; k < 4; ++k)
        if (name == CALLSIGNS_1[size_t(k)] || name == CALLSIGNS_2[size_t(k)]) {
            _flights[size_t(k)].setCheck(1, true);
            return;
        }
}

SkinButton& ScreenLoadOut::button(int id) {
    if (id >= kFirstCategory && id < kFirstCategory + 6) return _categoryButtons[size_t(id - kFirstCategory)];
    if (id >= kFirstFlight && id < kFirstFlight + 4) return _flights[size_t(id - kFirstFlight)];
    switch (id) {
        case kDefault: return _default;
        case kSave: return _save;
        case kLoad: return _load;
        case kFly: return _fly;
        // Any id not matched above yields the TSD button, so callers must pass a valid one.
        default: return _tsd;
    }
}

const g2::Bitmap* ScreenLoadOut::icon(const std::string& file) {
    // Each file is loaded at most once per screen, and an empty result is remembered too. The
    // cache owns the bitmap; callers only borrow the pointer.
    auto it = _icons.find(file);
    if (it == _icons.end()) it = _icons.emplace(file, g2::loadBitmapFile(shellServices().dataRoot() + file)).first;
    return it->second.get();
}

// --- Activation and the aircraft ------------------------------------------------------------------

bool ScreenLoadOut::activate() {
    PlanningServices& p = planningServices();
    _category = 0;
    _capacities.clear();
    if (shellServices().isMultiplayer()) {
        for (SkinButton& b : _flights) b.enable(true);
    } else {
        for (int k = 0; k < 4; ++k) {
            int id = -1;
            // Members are asked for only after the name was found, so the placeholder id of -1 is
            // not passed on.
            const bool there = p.findFormationByName(CALLSIGNS_1[size_t(k)], id) && p.formationHasMembers(id);
            _flights[size_t(k)].enable(!there);
        }
    }
    loadAircraft();
    // "Last" changes nothing in the services; it only fetches the stations as they are and
    // redraws. The flag is cleared afterwards because showing the screen is no edit.
    applyLoadout("Last");
    _modified = false;
    _categoryButtons[0].setCheck(1, true);
    return true;
}

void ScreenLoadOut::loadAircraft() {
    PlanningServices& p = planningServices();
    // Starts from a blank record so nothing of the previous aircraft survives a failed query.
    _aircraft = LoadoutAircraftInfo{};
    p.getLoadoutAircraftInfo(_aircraft);
    // From here on pictureFile is a full path. fetchStations has to preserve it, because the
    // services deliver it without the data root.
    _aircraft.pictureFile = shellServices().dataRoot() + _aircraft.pictureFile;
    // Positions of the previous aircraft stay in _hardpoints but are ignored once their flags are
    // cleared.
    _known.fill(false);
    const std::string trx = hardpointFile(_aircraft.pictureFile);
    const int64_t length = plat::fs::fileLength(trx);
    std::string text;
    // A negative length means there is no file to read: it gives no warning and leaves every
    // station without a position.
    if (length > kMaxHardpointFile) plat::log::warning("loadout: %s is too long; no station has a position", trx.c_str());
    else if (length >= 0 && plat::fs::readFile(trx, text)) parseHardpoints(text, _aircraft.stationCount, _hardpoints, _known);
    distributeWeapons();
    const std::string picture = _aircraft.pictureFile;
    // A picture is passed only here, when the aircraft may have changed; the other redraws pass
    // null.
    _jet->render(&picture);
}

void ScreenLoadOut::distributeWeapons() {
    PlanningServices& p = planningServices();
    int n = 0;
    // The first call asks only for the count, the second fills the buffer.
    p.getLoadoutWeapons(nullptr, n);
    std::vector<LoadoutWeaponInfo> all(size_t(std::max(0, n)));
    if (n > 0 && !p.getLoadoutWeapons(all.data(), n)) n = 0;
    // The second call may change n, so it is clamped to the buffer; after a failure it is 0 and
    // all six lists end up empty.
    all.resize(size_t(std::clamp(n, 0, int(all.size()))));
    for (auto& c : _categories) c.clear();
    for (const LoadoutWeaponInfo& w : all)
        for (int c = 0; c < 6; ++c)
            if (w.category == _categoryNames[size_t(c)]) {
                // The first matching category takes the weapon. One whose category matches none of
                // the six names does not appear in the list.
                _categories[size_t(c)].push_back(w);
                break;
            }
    refillWeaponList();
}

void ScreenLoadOut::refillWeaponList() {
    ShellServices& s = shellServices();
    if (!_list->window()) _list->create(shell.window(), kWeaponsList, BitmapCache::shared(), s.dataRoot(), layoutPath, "WeaponsList");
    const int sel = _list->getCurSel();
    // The selection is remembered by name, since quantities and positions can change between
    // refills. It is copied before the items are destroyed.
    const std::string remembered = sel >= 0 && size_t(sel) < _items.size() ? _items[size_t(sel)]->weaponName : std::string();
    _list->setRedraw(false);
    // The list must let go of its raw item pointers before _items frees them.
    _list->removeAll();
    _items.clear();
    const std::vector<LoadoutWeaponInfo>& weapons = _categories[size_t(_category)];
    _list->reserve(int(weapons.size()));
    int select = 0;
    for (const LoadoutWeaponInfo& w : weapons) {
        auto item = std::make_unique<WeaponListItem>();
        item->assign(_itemLook);
        if (!w.iconFile.empty() && BitmapCache::shared()) item->icon.load(BitmapCache::shared(), s.dataRoot() + w.iconFile);
        item->weightText = std::to_string(w.unitWeight) + "Lb.";
        // A quantity of -1 is shown as blank text rather than as a number.
        item->quantityText = w.quantity != -1 ? std::to_string(w.quantity) : std::string();
        item->weaponName = w.name;
        // The item has not been added yet, so the current size is its index. Without a match the
        // first row is selected.
        if (w.name == remembered) select = int(_items.size());
        _list->addItem(item.get());
        _items.push_back(std::move(item));
    }
    _list->setCurSel(select);
    _list->setRedraw(true);
}

void ScreenLoadOut::fetchStations() {
    PlanningServices& p = planningServices();
    // The query overwrites the record, so the full picture path built by loadAircraft is put back
    // afterwards.
    const std::string picture = _aircraft.pictureFile;
    p.getLoadoutAircraftInfo(_aircraft);
    _aircraft.pictureFile = picture;
    int n = 0;
    p.getLoadoutStations(nullptr, n);
    // The count is limited to kStations before it sizes the buffer, and a failed fill leaves no
    // stations at all instead of blank ones.
    _stations.assign(size_t(std::clamp(n, 0, LoadoutAircraftInfo::kStations)), LoadoutWeaponInfo{});
    n = int(_stations.size());
    if (n > 0 && !p.getLoadoutStations(_stations.data(), n)) _stations.clear();
}

void ScreenLoadOut::applyLoadout(const std::string& name) {
    PlanningServices& p = planningServices();
    // An empty name applies the default loadout, "Last" keeps the current one, and anything else
    // is taken as a loadout file. All three then fetch the stations and redraw.
    if (name.empty()) p.applyDefaultLoadout();
    else if (name != "Last") p.loadLoadoutFile(name);
    fetchStations();
    _jet->render(nullptr);
}

void ScreenLoadOut::selectFlight(int flight) {
    PlanningServices& p = planningServices();
    // If the callsign is not found, id normally remains -1 and is passed on as it is; position is
    // always -1 here.
    int id = -1, position = -1;
    p.findFormationByName(CALLSIGNS_1[size_t(flight)], id);
    // The target has to be switched first, because the queries below carry no flight of their own.
    p.setSwitchTargetFormation(id, position);
    loadAircraft();
    applyLoadout("Last");
}

void ScreenLoadOut::computeCapacities(const std::string& weapon) {
    // An empty vector means that no capacities are known: no weapon, no stations, or a failed
    // query.
    _capacities.clear();
    if (weapon.empty()) return;
    int n = 0;
    PlanningServices& p = planningServices();
    p.getStationCapacities(nullptr, n, weapon);
    std::vector<int32_t> caps(size_t(std::clamp(n, 0, LoadoutAircraftInfo::kStations)), 0);
    n = int(caps.size());
    if (n > 0 && p.getStationCapacities(caps.data(), n, weapon)) {
        // Padded with zeros to kStations, so that a non-empty vector can be indexed by any
        // station.
        caps.resize(LoadoutAircraftInfo::kStations, 0);
        _capacities = std::move(caps);
    }
}

void ScreenLoadOut::showDescription(const std::string& text) {
    if (_description.edit()) ui::setEditText(_description.edit(), text);
    _description.paint();
}

std::string ScreenLoadOut::selectedWeaponDescription() const {
    const int sel = _list ? _list->getCurSel() : -1;
    const std::vector<LoadoutWeaponInfo>& w = _categories[size_t(_category)];
    // The list and the category are indexed alike; without a valid selection the text is empty.
    return sel >= 0 && size_t(sel) < w.size() ? w[size_t(sel)].description : std::string();
}

// --- Editing -------------------------------------------------------------------------------------

void ScreenLoadOut::dropWeapon(int screenX, int screenY) {
    // The drop arrives in screen coordinates while hardpoints are relative to the aircraft window,
    // so the window's origin is subtracted.
    const ui::Point o = _jet->window() ? ui::clientToScreen(_jet->window(), ui::Point{0, 0}) : ui::Point{};
    const int x = screenX - o.x, y = screenY - o.y;
    for (int s = 0; s < std::min(_aircraft.stationCount, LoadoutAircraftInfo::kStations); ++s) {
        // Stations without a position or without room for the weapon are passed over. _capacities
        // still has to belong to the dragged weapon here, which is why it is recomputed only after
        // the loop.
        if (!_known[size_t(s)] || _capacities.empty() || _capacities[size_t(s)] == 0) continue;
        const ui::Point p = _hardpoints[size_t(s)];
        // The right and bottom edges are outside: a hardpoint at {100, 50} with size {20, 10}
        // takes x from 100 to 119 and y from 50 to 59.
        if (x < p.x || y < p.y || x >= p.x + _hardpointSize.x || y >= p.y + _hardpointSize.y) continue;
        editStation(s, kLoadFull);
        // Where rectangles overlap, only the lowest station gets the weapon.
        break;
    }
    const int sel = _list->getCurSel();
    const std::vector<LoadoutWeaponInfo>& w = _categories[size_t(_category)];
    // The edit refilled the list, so capacities are brought back in line with the row now
    // selected.
    computeCapacities(sel >= 0 && size_t(sel) < w.size() ? w[size_t(sel)].name : std::string());
    _jet->render(nullptr);
}

void ScreenLoadOut::editStation(int station, int mode) {
    if (station != -1 && hardpointKnown(station)) {
        std::string name;
        int quantity = 0;
        if (mode == kLoadFull) {
            // A drop always loads the station's full capacity.
            name = _drag->weaponName();
            quantity = _capacities.empty() ? 0 : _capacities[size_t(station)];
        } else {
            const LoadoutWeaponInfo held = size_t(station) < _stations.size() ? _stations[size_t(station)] : LoadoutWeaponInfo{};
            name = held.quantity > 0 ? held.name : std::string();
            // Any other mode takes one weapon off: 2 becomes 1 and 1 becomes 0, both with the name
            // kept, while an empty station is sent -1 with an empty name.
            quantity = held.quantity > 0 ? held.quantity - 1 : -1;
        }
        planningServices().setLoadoutStation(station, quantity, name);
        // Fetched back instead of changed locally, so the screen shows what the services accepted.
        fetchStations();
    }
    _jet->render(nullptr);
    _modified = true;
    // Builds the weapon list again, so the quantities shown follow the edit.
    distributeWeapons();
}

bool ScreenLoadOut::onListSelect(int id, int code) {
    if (id != kWeaponsList || (code != skin::kHotChanged && code != skin::kSelectionChanged)) return false;
    const std::vector<LoadoutWeaponInfo>& weapons = _categories[size_t(_category)];
    // The row under the cursor takes precedence over the selected one, so hovering previews
    // capacities and description.
    int index = _list->getHotIndex();
    if (index < 0) index = _list->getCurSel();
    const LoadoutWeaponInfo* weapon = index >= 0 && size_t(index) < weapons.size() ? &weapons[size_t(index)] : nullptr;
    // A drag needs a selection that has a click point, and the cursor must be on the icon;
    // clicking elsewhere in the row ends here without one.
    if (code == skin::kSelectionChanged && weapon && _list->clickPoint().x != -1) {
        ui::Point topLeft, offset;
        if (!_list->iconAtCursor(topLeft, offset)) return false;
        const ui::Point screen = ui::clientToScreen(_list->window(), topLeft);
        _drag->startDrag(screen.x, screen.y, screen.x + _iconRect.width(), screen.y + _iconRect.height(), offset.x,
                         offset.y, WeaponDragWnd::kFromList, *weapon);
    }
    // Without a weapon this clears the capacities, and the redraw and empty description follow
    // suit.
    computeCapacities(weapon ? weapon->name : std::string());
    _jet->render(nullptr);
    showDescription(weapon ? weapon->description : std::string());
    return false;
}

// --- Buttons and answers ---------------------------------------------------------------------------

bool ScreenLoadOut::chooseFile(bool save, std::string& path) {
    const std::string folder = loadoutFolder(_aircraft.name);
    // Created first, so the chooser has a folder to open in even before anything was saved for
    // this aircraft.
    plat::fs::makeDir(folder);
    ui::FileChooserParams params;
    params.save = save;
    params.filter = kFilter;
    params.folder = folder;
    params.owner = shell.window();
    if (save) {
        params.defaultExtension = "ldt";
        params.initialName = "loadout.ldt";
        // OFN_NOCHANGEDIR keeps the dialog from moving the program's current directory.
        params.flags = ui::OFN_OVERWRITEPROMPT | ui::OFN_HIDEREADONLY | ui::OFN_NOCHANGEDIR;
    } else {
        params.flags = ui::OFN_OVERWRITEPROMPT | ui::OFN_HIDEREADONLY | ui::OFN_NOCHANGEDIR | ui::OFN_FILEMUSTEXIST;
    }
    // Cancelling returns false, and the callers then leave the loadout and _modified untouched.
    return ui::chooseFile(params, path) == ui::IDOK;
}

bool ScreenLoadOut::onButton(int id, int code) {
    ShellServices& s = shellServices();
    if (id >= kFirstCategory && id < kFirstCategory + 6) {
        // Category and flight buttons act on being checked, the remaining ones on a click, so both
        // groups are sorted out before the click test below.
        if (code == skin::kChecked) {
            _category = id - kFirstCategory;
            refillWeaponList();
        }
        return true;
    }
    if (id >= kFirstFlight && id < kFirstFlight + 4) {
        if (code == skin::kChecked) selectFlight(id - kFirstFlight);
        return true;
    }
    if (code != skin::kClicked) return true;
    std::string path;
    switch (id) {
        case kDefault:
            // Applying the default or a loaded file counts as an edit; saving does not clear the
            // flag.
            _modified = true;
            applyLoadout("");
            return true;
        case kSave:
            if (chooseFile(true, path)) planningServices().saveLoadoutFile(path);
            return true;
        case kLoad:
            if (chooseFile(false, path)) {
                _modified = true;
                applyLoadout(path);
            }
            return true;
        case kFly:
            // With edits pending, the screen is not left yet. The last argument comes back as
            // wParam in onAppMessage and says where to go: 0 for the aircraft, 1 for the TSD.
            if (_modified) s.showBox(kModifiedBox, ui::MB_YESNO, 1, false, shell.window(), kBoxAnswer, 0);
            else s.switchToSelectedAircraft();
            return false;
        case kTsd:
            if (_modified) s.showBox(kModifiedBox, ui::MB_YESNO, 1, false, shell.window(), kBoxAnswer, 1);
            else shell.requestScreen(19, true, false);
            return false;
        default: return true;
    }
}

bool ScreenLoadOut::onAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Only the answer of box 64 is this screen's; every other message goes on to the shell.
    if (message != kBoxAnswer) return true;
    // No releases the loadout work before leaving; any other answer goes on with the edits kept.
    if (lParam == ui::IDNO) {
        planningServices().releaseLoadoutWork();
        _modified = false;
    }
    // The destination depends only on wParam, so both answers lead to where the button pointed.
    if (wParam == 0) shellServices().switchToSelectedAircraft();
    else if (wParam == 1) shell.requestScreen(19, true, false);
    return false;
}

void ScreenLoadOut::update() {
    // Outside a session the Fly button is not touched here.
    if (!shellServices().isMultiplayer()) return;
    PlanningServices& p = planningServices();
    std::string formation;
    // With an aircraft the switch target is asked for; without one, a slot held by the local
    // player is enough. The result is combined with any pending host request and applied again on
    // each update, since both can change while the screen is open.
    const bool has = p.hasPlayerAircraft() ? p.getSwitchTargetInfo(formation) : p.findLocalPlayerSlot() != -1;
    _fly.enable(!(has && !p.hasPendingHostRequest()));
}
