// The quick mission editor's form: the value tables, the display texts, the aircraft lists,
// the first filling of the combos and the rules between the controls and the record.
#include <algorithm>
#include <cstring>
#include <map>

#include "kernel/CachedProfile.h"
#include "platform/crt.h"
#include "shell/QmeServices.h"
#include "shell/ScreenQme.h"
#include "shell/ShellServices.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

// In the tables below the position is the combo's entry number, so their order must match the
// display texts in strings.ini. Times, ranges, delays and altitudes are compared with == in the
// lookups, which works because these whole numbers are exact as floats.
const char* const ScreenQme::kTheatres[4] = {"LasVegas", "Germany", "Iraq", "Vietnam"};
const float ScreenQme::kTimes[4] = {43200, 21600, 64800, 79200};
const float ScreenQme::kRanges[4] = {5, 10, 20, 30};
// The last entry, at kNoTarget, means no target. Lookups by name pass a length of 5 so that an
// empty name cannot match it.
const char* const ScreenQme::kTargetKinds[6] = {"CAMP", "RADAR", "CONVOY", "SAM", "TOWER", ""};
const int ScreenQme::kRevivalCounts[5] = {0, 1, 2, 3, 10000};
const float ScreenQme::kRevivalDelays[4] = {0, 10, 20, 60};
const char* const ScreenQme::kTasks[4] = {"Navigate", "CAP", "CAS", "Strike"};
// In feet. The Blue combos show all four entries, the Red ones only the last three, so a Red row
// is one less than its index here.
const float ScreenQme::kAltitudes[4] = {0, 1000, 5000, 15000};
// The first four follow the Flight enum. readFromGenerator() asks for each flight by the callsign
// at its index, so reordering this table would mix up the flights.
const char* const ScreenQme::kCallsigns[kFlights] = {"AUSTIN", "BUICK", "CORVETTE", "DODGE",
                                                     "FORD",   "OLDS",  "STINGRAY", "T-BIRD"};
// Object names, not display names. nonCombatRule() compares them without regard to case.
const char* const ScreenQme::kNonCombat[10] = {"B-52",        "B2",         "TU22",  "AWACS", "Air Force 1",
                                               "Boeing 707",  "C-130",      "C17",   "Il76",  "KC135"};
const std::array<int, 27> ScreenQme::kFilledCombos = {1751, 1702, 1703, 1704, 1705, 1706, 1707, 1708, 1710,
                                                      1711, 1712, 1713, 1714, 1717, 1718, 1721, 1722, 1725,
                                                      1726, 1715, 1716, 1719, 1720, 1723, 1724, 1727, 1728};

namespace {

// One family of texts in strings.ini: the key's stem, the number of entries, and the width of a
// text including a terminator, so width 15 keeps 14 characters.
struct QmeTextKey {
    const char* key;
    int entries;
    int width;
};
// The entry counts must agree with the tables and with the rows the form expects, for example 6
// targets with "no target" as the last.
constexpr QmeTextKey kQmeTextKeys[] = {{"area", 4, 15},    {"time", 4, 15},     {"position", 3, 20}, {"range", 4, 10},
                                 {"weapon", 5, 15},  {"target", 6, 17},   {"mission", 2, 10},  {"revival", 5, 10},
                                 {"delay", 4, 15},   {"reload", 2, 15},   {"ai", 4, 10},       {"altitude", 4, 15}};
// Larger than the greatest width above, 20, so the buffer does not cut a text shorter than its
// width allows.
constexpr int kQmeTextBuffer = 30;

// Created at first use and shared by all instances. Each new screen reloads the contents in place.
std::map<std::string, std::vector<std::string>>& qmeTextTable() {
    static std::map<std::string, std::vector<std::string>> table;
    return table;
}

// Gives the first matching position or -1. The table and the value must have the same type, which
// is why callers convert the revival count to int.
template <class T, size_t N>
int qmeIndexOf(const T (&table)[N], T value) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value) return int(i);
    return -1;
}

// Compares the characters, not the pointers. n may be smaller than the table to leave its last
// entries out of the search.
int qmeTextIndex(const char* const* table, int n, const std::string& value) {
    for (int i = 0; i < n; ++i)
        if (value == table[i]) return i;
    return -1;
}

// The weapons entry of a generator kind: kinds 1 to 4 are entries 1 to 4; other kinds leave
// the combo without a choice.
int weaponsOfKind(int kind) { return kind >= 1 && kind <= 4 ? kind : ScreenQme::kNoWeapons; }
// The way back from combo to record. No selection keeps the previous kind. Entry 0 becomes kind 2,
// which weaponsOfKind() shows as entry 2, so a choice of entry 0 comes back as entry 2 when the
// record is shown.
int kindOfWeapons(int weapons, int previousKind) {
    if (weapons >= 1 && weapons <= 4) return weapons;
    if (weapons == 0) return 2;
    return previousKind;
}

// Takes the entries from "from" up to but not including "to", and stops at the end of the list.
// From four altitude texts, 1 to 4 gives the last three.
std::vector<std::string> qmeSlice(const std::vector<std::string>& texts, int from, int to) {
    std::vector<std::string> out;
    for (int i = std::max(0, from); i < to && i < int(texts.size()); ++i) out.push_back(texts[size_t(i)]);
    return out;
}

}  // namespace

// An unknown key gives a shared empty list, so the returned reference stays valid in both cases.
const std::vector<std::string>& ScreenQme::displayTexts(const std::string& key) {
    static const std::vector<std::string> none;
    auto it = qmeTextTable().find(key);
    return it == qmeTextTable().end() ? none : it->second;
}

// Reads numbered keys, such as area0 to area3 for "area". A missing key leaves an empty text in
// its place, so the later entries keep their numbers and still match the value tables.
void ScreenQme::loadDisplayTexts() {
    const std::string file = shellServices().dataRoot() + "/DAT/strings.ini";
    char buf[kQmeTextBuffer];
    for (const QmeTextKey& k : kQmeTextKeys) {
        std::vector<std::string>& entries = qmeTextTable()[k.key];
        // Sets the full count at once and drops the texts of an earlier load.
        entries.assign(size_t(k.entries), std::string());
        for (int i = 0; i < k.entries; ++i) {
            const std::string key = std::string(k.key) + std::to_string(i);
            getCachedProfileString("screenQme", key.c_str(), "", buf, kQmeTextBuffer, file.c_str());
            std::string text = buf;
            // With width 10, as for "range", a text of 12 characters is cut to 9.
            if (text.size() > size_t(k.width - 1)) text.resize(size_t(k.width - 1));
            entries[size_t(i)] = text;
        }
    }
    char name[100];
    getCachedProfileString("screenQme", "DefaultName", "", name, sizeof name, file.c_str());
    _defaultName = name;
}

// Builds two parallel lists, display names and object names, with "None" and an empty name at
// index 0. The Blue combos take the first _controllableCount entries, which relies on the services
// listing controllable aircraft first. With 5 aircraft, the first 3 controllable, Blue uses 4
// entries and Red 6, "None" included.
void ScreenQme::buildAircraftLists() {
    QmeServices& q = qmeServices();
    int n = 0;
    // Called with null to learn the count, then again with room for that many records.
    q.getAircraftList(nullptr, n);
    n = std::clamp(n, 0, QuickMissionGenerator::kMaxQmeObjects);
    std::vector<QmeObjectInfo> records(static_cast<size_t>(n));
    if (n > 0 && !q.getAircraftList(records.data(), n)) n = 0;
    // The second call may change n, so it is held to the records that really exist. A failed call
    // leaves only "None".
    n = std::clamp(n, 0, int(records.size()));
    _aircraftDisplayNames.assign(1, "None");
    _aircraftNames.assign(1, std::string());
    _controllableCount = 1;
    for (int i = 0; i < n; ++i) {
        _aircraftDisplayNames.push_back(records[size_t(i)].displayName);
        _aircraftNames.push_back(records[size_t(i)].objectName);
        if (records[size_t(i)].isControlled) ++_controllableCount;
    }
    _redListCount = n + 1;
}

// Slot 0 is the area, whose id 1751 lies outside the row; the others use id - 1701, so 1702 is
// slot 1 and 1728 is slot 27. Other ids are clamped to a slot from 1 to 27 and still reach a
// combo, so callers must pass a combo id.
SkinComboBox& ScreenQme::combo(int id) {
    const int i = id == kArea ? 0 : std::clamp(id - 1701, 1, 27);
    return _combos[size_t(i)];
}

// A window's own state wins over the stored flag.
bool ScreenQme::isComboEnabled(int id) {
    SkinComboBox& c = combo(id);
    const int i = id == kArea ? 0 : std::clamp(id - 1701, 1, 27);
    return c.window() ? ui::isEnabled(c.window()) : _comboEnabled[size_t(i)];
}

// The flag is stored with or without a window, so the form's rules also work before the controls
// are created.
void ScreenQme::enableCombo(int id, bool on) {
    const int i = id == kArea ? 0 : std::clamp(id - 1701, 1, 27);
    _comboEnabled[size_t(i)] = on;
    if (SkinComboBox& c = combo(id); c.window()) ui::enable(c.window(), on);
}

// Replaces the whole contents and makes no selection; callers follow with setCurSel().
void ScreenQme::fillCombo(int id, const std::vector<std::string>& texts, const SkinItem& look) {
    const int i = id == kArea ? 0 : std::clamp(id - 1701, 1, 27);
    SkinComboBox& c = combo(id);
    c.setRedraw(false);
    // The combo lets go of its old entries before their items are freed two steps below.
    c.resetContent();
    auto& items = _comboItems[size_t(i)];
    items.clear();
    c.reserve(int(texts.size()));
    for (const std::string& t : texts) {
        auto item = std::make_unique<SkinItem>();
        item->assign(look);
        item->text = t;
        // The combo gets a raw pointer, and _comboItems keeps the ownership. When that vector
        // grows only the owning pointers move, so the address given here stays valid until the
        // next fill or the destructor.
        c.addItem(item.get());
        items.push_back(std::move(item));
    }
}

// Reads the window when there is one, because typed text is not copied to _nameText. The result is
// cut to kNameRoom, 49 bytes.
std::string ScreenQme::editText() const {
    std::string t = _nameEdit.window() ? _nameEdit.text() : _nameText;
    if (t.size() > kNameRoom) t.resize(kNameRoom);
    return t;
}

// Keeps the text in both places, so createControls() can hand it to an edit created later.
void ScreenQme::setMissionName(const std::string& name) {
    _nameText = name;
    if (_nameEdit.window()) ui::setWindowText(_nameEdit.window(), name);
}

// Austin's combo has no "None" row, so its row 0 is index 1 of the names, while row 0 of the other
// flights is index 0, the empty name. No selection also gives an empty name.
std::string ScreenQme::aircraftOfSelection(Flight f) {
    static constexpr int ids[] = {kAustinAircraft, kBuickAircraft, kCorvetteAircraft, kDodgeAircraft};
    const int k = combo(ids[f]).getCurSel() + (f == Austin ? 1 : 0);
    return k >= 0 && k < int(_aircraftNames.size()) ? _aircraftNames[size_t(k)] : std::string();
}

// A non-combat aircraft can only have task 0, "Navigate", and its task combo is locked; other
// aircraft unlock it. "None" has an empty name, which is not in the list, so the combo is unlocked
// for it too, and an absent flight needs switchFlightOff() afterwards.
void ScreenQme::nonCombatRule(Flight f) {
    static constexpr int tasks[] = {kAustinAi, kBuickAi, kCorvetteAi, kDodgeAi};
    const std::string name = aircraftOfSelection(f);
    const bool nonCombat = std::any_of(std::begin(kNonCombat), std::end(kNonCombat),
                                       [&](const char* n) { return plat::crt::stricmp(n, name.c_str()) == 0; });
    if (nonCombat) combo(tasks[f]).setCurSel(0);
    enableCombo(tasks[f], !nonCombat);
}

// Sets the flight to "None" and one plane and locks its other combos. The aircraft combo stays
// enabled, as it is the way to switch the flight on again. Austin cannot be switched off, and the
// 0 at the head of each table only fills its place.
void ScreenQme::switchFlightOff(Flight f) {
    if (f == Austin) return;
    static constexpr int aircraft[] = {0, kBuickAircraft, kCorvetteAircraft, kDodgeAircraft};
    static constexpr int planes[] = {0, kBuickPlanes, kCorvettePlanes, kDodgePlanes};
    static constexpr int tasks[] = {0, kBuickAi, kCorvetteAi, kDodgeAi};
    static constexpr int altitudes[] = {0, kBuickAltitude, kCorvetteAltitude, kDodgeAltitude};
    combo(aircraft[f]).setCurSel(0);
    combo(planes[f]).setCurSel(0);
    for (int id : {planes[f], tasks[f], altitudes[f]}) enableCombo(id, false);
}

// Unlocks the combos without changing a selection. The task combo is unlocked whatever the
// aircraft, so a caller that wants the non-combat rule applies it after this call.
void ScreenQme::switchFlightOn(Flight f) {
    if (f == Austin) return;
    static constexpr int planes[] = {0, kBuickPlanes, kCorvettePlanes, kDodgePlanes};
    static constexpr int tasks[] = {0, kBuickAi, kCorvetteAi, kDodgeAi};
    static constexpr int altitudes[] = {0, kBuickAltitude, kCorvetteAltitude, kDodgeAltitude};
    for (int id : {planes[f], tasks[f], altitudes[f]}) enableCombo(id, true);
}

// --- First filling -----------------------------------------------------------------------------

void ScreenQme::fillGeneralCombos() {
    // A mission without a name gets the pilot's callsign followed by "_mission".
    setMissionName(_settings.name.empty() ? qmeServices().pilotCallsign() + "_mission" : _settings.name);
    fillCombo(kArea, displayTexts("area"), _comboItem);
    combo(kArea).setCurSel(0);
    fillCombo(kTimeOfDay, displayTexts("time"), _comboItem);
    // A value that is not in the table selects entry 0 here, because the fresh combo has no
    // earlier choice to keep.
    combo(kTimeOfDay).setCurSel(std::max(0, qmeIndexOf(kTimes, _settings.startTime)));
    fillCombo(kStartingPos, displayTexts("position"), _comboItem);
    combo(kStartingPos).setCurSel(0);
    fillCombo(kStartingRange, displayTexts("range"), _comboItem);
    combo(kStartingRange).setCurSel(0);
    fillCombo(kWeapons, displayTexts("weapon"), _comboItem);
    // A kind outside 1 to 4 leaves the weapons combo without a selection, and storing the form
    // then keeps that kind.
    if (const int w = weaponsOfKind(_settings.kind); w != kNoWeapons) combo(kWeapons).setCurSel(w);
    fillCombo(kTargets, displayTexts("target"), _comboItem);
    combo(kTargets).setCurSel(kNoTarget);
    const std::vector<std::string> sites = {"0", "1", "2", "3"};
    fillCombo(kEnemySams, sites, _comboItem);
    // The rows are "0" to "3", so the number of sites is also the row.
    combo(kEnemySams).setCurSel(_settings.samSites);
    fillCombo(kEnemyAaas, sites, _comboItem);
    combo(kEnemyAaas).setCurSel(_settings.aaaSites);
    fillCombo(kRevivals, displayTexts("revival"), _comboItem);
    combo(kRevivals).setCurSel(std::max(0, qmeIndexOf(kRevivalCounts, int(_settings.revivalCount))));
    fillCombo(kRevivalDelay, displayTexts("delay"), _comboItem);
    combo(kRevivalDelay).setCurSel(std::max(0, qmeIndexOf(kRevivalDelays, _settings.revivalDelay)));
    fillCombo(kWeaponReload, displayTexts("reload"), _comboItem);
    combo(kWeaponReload).setCurSel(_settings.weaponReload ? 1 : 0);
    // Weapon reload is offered only with a revival delay; entry 0 is a delay of 0. The delay must
    // be selected before this line reads it.
    enableCombo(kWeaponReload, combo(kRevivalDelay).getCurSel() != 0);
}

// Fills both Blue flights from the controllable aircraft. Austin's slice starts at 1 and so has no
// "None"; Buick's starts at 0 and can be left out of the mission.
void ScreenQme::fillBlueFlightCombos() {
    fillCombo(kAustinAircraft, qmeSlice(_aircraftDisplayNames, 1, _controllableCount), _aircraftItemBlue);
    fillCombo(kBuickAircraft, qmeSlice(_aircraftDisplayNames, 0, _controllableCount), _aircraftItemBlue);
    combo(kAustinAircraft).setCurSel(0);
    combo(kBuickAircraft).setCurSel(0);
    for (int f : {Austin, Buick}) {
        const int id = f == Austin ? kAustinAi : kBuickAi;
        fillCombo(id, displayTexts("ai"), _aiItemBlue);
        combo(id).setCurSel(std::max(0, qmeTextIndex(kTasks, 4, _flights[size_t(f)].missionType)));
    }
    // Reads the selected aircraft and changes the task combo, so it comes after both are filled.
    nonCombatRule(Austin);
    nonCombatRule(Buick);
    fillCombo(kAustinAltitude, displayTexts("altitude"), _altitudeItemBlue);
    fillCombo(kBuickAltitude, displayTexts("altitude"), _altitudeItemBlue);
    // Row 2 is 5000 feet for Austin; Buick starts at row 0.
    combo(kAustinAltitude).setCurSel(2);
    combo(kBuickAltitude).setCurSel(0);
}

// Red may use the whole aircraft list, controllable or not, and both Red flights have the "None"
// row.
void ScreenQme::fillRedFlightCombos() {
    fillCombo(kCorvetteAircraft, qmeSlice(_aircraftDisplayNames, 0, _redListCount), _aircraftItemRed);
    fillCombo(kDodgeAircraft, qmeSlice(_aircraftDisplayNames, 0, _redListCount), _aircraftItemRed);
    // Row 1 is the first real aircraft, so Corvette starts as a present flight while Dodge starts
    // at "None".
    combo(kCorvetteAircraft).setCurSel(1);
    combo(kDodgeAircraft).setCurSel(0);
    for (int f : {Corvette, Dodge}) {
        const int id = f == Corvette ? kCorvetteAi : kDodgeAi;
        fillCombo(id, displayTexts("ai"), _aiItemRed);
        combo(id).setCurSel(std::max(0, qmeTextIndex(kTasks, 4, _flights[size_t(f)].missionType)));
    }
    nonCombatRule(Corvette);
    nonCombatRule(Dodge);
    // Leaves out the altitude of 0 feet: Red rows 0, 1 and 2 are 1000, 5000 and 15000 feet.
    // Corvette's row 1 is therefore 5000, the same height as Austin's row 2.
    const std::vector<std::string> red = qmeSlice(displayTexts("altitude"), 1, 4);
    fillCombo(kCorvetteAltitude, red, _altitudeItemRed);
    fillCombo(kDodgeAltitude, red, _altitudeItemRed);
    combo(kCorvetteAltitude).setCurSel(1);
    combo(kDodgeAltitude).setCurSel(0);
}

// A row is the number of planes minus one. Switching Buick and Dodge off at the end leaves one
// plane each for Austin and Corvette as the starting line-up.
void ScreenQme::fillPlaneCountCombos() {
    const std::vector<std::string> counts = {"1", "2", "3", "4"};
    for (int id : {kAustinPlanes, kBuickPlanes}) fillCombo(id, counts, _planesItem);
    for (int id : {kCorvettePlanes, kDodgePlanes}) fillCombo(id, counts, _planesItemRed);
    for (int id : {kAustinPlanes, kBuickPlanes, kCorvettePlanes, kDodgePlanes}) combo(id).setCurSel(0);
    switchFlightOff(Buick);
    switchFlightOff(Dodge);
}

// --- The record ------------------------------------------------------------------------------------

void ScreenQme::clearSettings() {
    // The settings are replaced as a whole, but the flights are reset field by field and keep
    // their callsigns.
    _settings = QuickMissionSettings{};
    for (QuickFlight& f : _flights) {
        f.planeCount = 0;
        f.aircraft.clear();
        f.missionType.clear();
        f.altitudeFeet = 0;
        f.isBlue = false;
    }
    // The first two flights, Austin and Buick, are Blue; the other six keep false.
    _flights[0].isBlue = _flights[1].isBlue = true;
}

// Stops at the first refusal, so after a false result the record can hold new settings and only
// some of the new flights.
bool ScreenQme::readFromGenerator() {
    QmeServices& q = qmeServices();
    if (!q.getMissionSettings(_settings)) return false;
    for (int i = 0; i < kFlights; ++i) {
        // The callsign tells the generator which flight is wanted, so it is set before the call.
        _flights[size_t(i)].callsign = kCallsigns[i];
        if (!q.getFlightSettings(_flights[size_t(i)])) return false;
    }
    return true;
}

void ScreenQme::showSettings() {
    showGeneralSettings();
    showBlueFlights();
    showRedFlights();
}

// Brings the general combos in line with the record. Unlike the first filling, a terrain, time,
// range, kind, revival count or delay that is not in its table leaves the combo on its present
// row.
void ScreenQme::showGeneralSettings() {
    setMissionName(_settings.name.empty() ? qmeServices().pilotCallsign() + "_mission" : _settings.name);
    if (const int i = qmeTextIndex(kTheatres, 4, _settings.terrain); i >= 0) combo(kArea).setCurSel(i);
    if (const int i = qmeIndexOf(kTimes, _settings.startTime); i >= 0) combo(kTimeOfDay).setCurSel(i);
    // Two flags encode three positions: missionVar2 is row 0, missionVar3 alone is row 1, neither
    // is row 2. storeGeneralSettings() writes them back the same way.
    combo(kStartingPos).setCurSel(_settings.missionVar2 ? 0 : _settings.missionVar3 ? 1 : 2);
    if (const int i = qmeIndexOf(kRanges, _settings.missionVar1); i >= 0) combo(kStartingRange).setCurSel(i);
    if (const int w = weaponsOfKind(_settings.kind); w != kNoWeapons) combo(kWeapons).setCurSel(w);
    QmeServices& q = qmeServices();
    int n = 0;
    // Asks for the number of targets first, then for their names. It is limited to 256, and no
    // target or a failed call shows "no target".
    q.getTargets(nullptr, n);
    n = std::clamp(n, 0, 256);
    std::vector<std::string> names(static_cast<size_t>(n));
    int target = kNoTarget;
    if (n > 0 && q.getTargets(names.data(), n)) {
        n = std::clamp(n, 0, int(names.size()));
        // The combo can show one target, so the first name found among the five kinds decides and
        // unknown names are skipped.
        for (int i = 0; i < n && target == kNoTarget; ++i)
            if (const int k = qmeTextIndex(kTargetKinds, 5, names[size_t(i)]); k >= 0) target = k;
    }
    combo(kTargets).setCurSel(target);
    combo(kEnemySams).setCurSel(_settings.samSites);
    combo(kEnemyAaas).setCurSel(_settings.aaaSites);
    if (const int i = qmeIndexOf(kRevivalCounts, int(_settings.revivalCount)); i >= 0) combo(kRevivals).setCurSel(i);
    if (const int i = qmeIndexOf(kRevivalDelays, _settings.revivalDelay); i >= 0) combo(kRevivalDelay).setCurSel(i);
    combo(kWeaponReload).setCurSel(_settings.weaponReload ? 1 : 0);
    enableCombo(kWeaponReload, combo(kRevivalDelay).getCurSel() != 0);
}

// Turns names, counts and heights back into rows. An aircraft that is not in the controllable part
// of the list shows as row 0.
void ScreenQme::showBlueFlights() {
    int austin = 0, buick = 0;
    for (int k = 1; k < _controllableCount && k < int(_aircraftNames.size()); ++k)
        if (_aircraftNames[size_t(k)] == _flights[0].aircraft) {
            // One less than the index because Austin's combo has no "None" row: the name at index
            // 3 is row 2.
            austin = k - 1;
            break;
        }
    for (int k = 0; k < _controllableCount && k < int(_aircraftNames.size()); ++k)
        if (_aircraftNames[size_t(k)] == _flights[1].aircraft) {
            buick = k;
            break;
        }
    combo(kAustinAircraft).setCurSel(austin);
    combo(kBuickAircraft).setCurSel(buick);
    combo(kAustinPlanes).setCurSel(_flights[0].planeCount - 1);
    // A count of 0 marks an absent flight. Switching off also puts the aircraft combo back to
    // "None", so it must follow the aircraft selection above.
    if (_flights[1].planeCount != 0) {
        combo(kBuickPlanes).setCurSel(_flights[1].planeCount - 1);
        switchFlightOn(Buick);
    } else {
        switchFlightOff(Buick);
    }
    combo(kAustinAi).setCurSel(std::max(0, qmeTextIndex(kTasks, 4, _flights[0].missionType)));
    combo(kBuickAi).setCurSel(std::max(0, qmeTextIndex(kTasks, 4, _flights[1].missionType)));
    for (int f : {Austin, Buick}) {
        // A height that is not in the table shows as row 0.
        int alt = 0;
        for (int i = 0; i < 4; ++i)
            if (kAltitudes[i] == _flights[size_t(f)].altitudeFeet) alt = i;
        combo(f == Austin ? kAustinAltitude : kBuickAltitude).setCurSel(alt);
    }
}

// Works like the Blue side, but both flights search the whole list and both can be absent. If a
// name occurs twice, the last match is shown.
void ScreenQme::showRedFlights() {
    for (int f : {Corvette, Dodge}) {
        const QuickFlight& fl = _flights[size_t(f)];
        int k = 0;
        for (int i = 0; i < _redListCount && i < int(_aircraftNames.size()); ++i)
            if (_aircraftNames[size_t(i)] == fl.aircraft) k = i;
        const bool corvette = f == Corvette;
        combo(corvette ? kCorvetteAircraft : kDodgeAircraft).setCurSel(k);
        if (fl.planeCount != 0) {
            combo(corvette ? kCorvettePlanes : kDodgePlanes).setCurSel(fl.planeCount - 1);
            switchFlightOn(Flight(f));
        } else {
            switchFlightOff(Flight(f));
        }
        combo(corvette ? kCorvetteAi : kDodgeAi).setCurSel(std::max(0, qmeTextIndex(kTasks, 4, fl.missionType)));
        // Rows are shifted by one against the table: 15000 feet, index 3, is row 2.
        int alt = 0;
        for (int i = 0; i < 3; ++i)
            if (kAltitudes[i + 1] == fl.altitudeFeet) alt = i;
        combo(corvette ? kCorvetteAltitude : kDodgeAltitude).setCurSel(alt);
    }
}

// Copies the combos into the record and hands it to the generator. The target is not among them,
// since onComboSelect() passes it on at once. The name comes from _settings as it stands, so
// callers that want the edit's text set it beforehand.
void ScreenQme::storeGeneralSettings() {
    auto sel = [&](int id) { return combo(id).getCurSel(); };
    // Gives the table's value for a valid row and otherwise the value the record already has.
    auto pick = [](const auto& table, int i, auto keep) {
        return i >= 0 && i < int(std::size(table)) ? table[i] : keep;
    };
    if (const int area = sel(kArea); area >= 0 && area < 4) _settings.terrain = kTheatres[area];
    _settings.startTime = pick(kTimes, sel(kTimeOfDay), _settings.startTime);
    _settings.missionVar1 = pick(kRanges, sel(kStartingRange), _settings.missionVar1);
    const int pos = sel(kStartingPos);
    // No selection clears both flags, which is the same as row 2.
    _settings.missionVar2 = pos == 0;
    _settings.missionVar3 = pos == 1;
    _settings.kind = kindOfWeapons(sel(kWeapons), _settings.kind);
    _settings.samSites = std::max(0, sel(kEnemySams));
    _settings.aaaSites = std::max(0, sel(kEnemyAaas));
    _settings.revivalCount = pick(kRevivalCounts, sel(kRevivals), int(_settings.revivalCount));
    _settings.revivalDelay = pick(kRevivalDelays, sel(kRevivalDelay), _settings.revivalDelay);
    _settings.weaponReload = sel(kWeaponReload) == 1;
    QmeServices& q = qmeServices();
    // When the generator refuses the settings and a mission file is known, that file is loaded and
    // the settings are sent once more.
    if (!q.setMissionSettings(_settings) && !_missionFile.empty()) {
        q.loadMission(_missionFile);
        q.setMissionSettings(_settings);
    }
}

// Writes the four form flights into the record, then sends all eight, so the last four go back as
// they were read.
void ScreenQme::storeFlights() {
    static constexpr int aircraft[] = {kAustinAircraft, kBuickAircraft, kCorvetteAircraft, kDodgeAircraft};
    static constexpr int planes[] = {kAustinPlanes, kBuickPlanes, kCorvettePlanes, kDodgePlanes};
    static constexpr int tasks[] = {kAustinAi, kBuickAi, kCorvetteAi, kDodgeAi};
    static constexpr int altitudes[] = {kAustinAltitude, kBuickAltitude, kCorvetteAltitude, kDodgeAltitude};
    for (int f = 0; f < kFormFlights; ++f) {
        QuickFlight& fl = _flights[size_t(f)];
        fl.aircraft = aircraftOfSelection(Flight(f));
        const int count = combo(planes[f]).getCurSel() + 1;
        // The plane count also says whether the flight exists: row 0, "None", stores 0. Austin has
        // no such row and stores at least 1. The count row 2 of a present flight gives 3 planes.
        fl.planeCount = f == Austin || combo(aircraft[f]).getCurSel() != 0 ? std::max(1, count) : 0;
        const int task = combo(tasks[f]).getCurSel();
        // Without a valid row the task is the first one, "Navigate".
        fl.missionType = kTasks[task >= 0 && task < 4 ? task : 0];
        // Red rows start at 1000 feet, so one is added: row 1 becomes index 2, 5000 feet.
        const int alt = combo(altitudes[f]).getCurSel() + (f >= Corvette ? 1 : 0);
        fl.altitudeFeet = kAltitudes[alt >= 0 && alt < 4 ? alt : 0];
    }
    QmeServices& q = qmeServices();
    // The first flight shows whether the generator accepts flights at all. If not, the known
    // mission file is loaded and all eight are sent again, the first included.
    if (q.setFlightSettings(_flights[0])) {
        for (int f = 1; f < kFlights; ++f) q.setFlightSettings(_flights[size_t(f)]);
    } else if (!_missionFile.empty()) {
        q.loadMission(_missionFile);
        for (const QuickFlight& fl : _flights) q.setFlightSettings(fl);
    }
}

// Counts from the combos, not the record, so it follows choices not yet stored. Austin always
// counts, Buick only with an aircraft: rows 1 and 2 give 2 + 3 = 5 planes.
int ScreenQme::bluePlaneCount() {
    int n = combo(kAustinPlanes).getCurSel() + 1;
    if (combo(kBuickAircraft).getCurSel() > 0) n += combo(kBuickPlanes).getCurSel() + 1;
    return n;
}

// Either flight may be "None", so the result can be 0.
int ScreenQme::redPlaneCount() {
    int n = 0;
    if (combo(kCorvetteAircraft).getCurSel() > 0) n += combo(kCorvettePlanes).getCurSel() + 1;
    if (combo(kDodgeAircraft).getCurSel() > 0) n += combo(kDodgePlanes).getCurSel() + 1;
    return n;
}

void ScreenQme::disableAllControls() {
    if (_nameEdit.window()) ui::enable(_nameEdit.window(), false);
    for (int id : {kArea, 1702, 1703, 1704, 1705, 1706, 1707, 1708, 1709, 1710, 1711, 1712}) enableCombo(id, false);
    // The ids from 1713 to 1728 are consecutive and cover planes, aircraft, task and altitude of
    // all four flights.
    for (int id = kAustinPlanes; id <= kDodgeAltitude; ++id) enableCombo(id, false);
    for (SkinButton* b : {&_rundomButton, &_loadButton, &_saveButton}) b->enable(true);
}

// Applies the rules that tie one combo to another. Only notification code 1 is handled, and the
// result is false in every case.
bool ScreenQme::onComboSelect(int id, int code, int value) {
    if (code != 1) return false;
    QmeServices& q = qmeServices();
    switch (id) {
    case kTargets:
        if (value < 0 || value > kNoTarget) return false;
        // The generator gets the change at once: the old target goes before the new one comes.
        // From row 1 to row 3, "RADAR" is removed and "SAM" added; from row 3 to row 5, "SAM" is
        // only removed.
        if (_previousTarget != kNoTarget) q.removeTarget(kTargetKinds[_previousTarget]);
        if (value != kNoTarget) q.addTarget(kTargetKinds[value]);
        _previousTarget = value;
        break;
    // The same rule as in the fill and show methods: a delay of 0, row 0, locks weapon reload.
    case kRevivalDelay: enableCombo(kWeaponReload, value != 0); break;
    // Each of Austin's rows is an aircraft, so there is no switching on or off here.
    case kAustinAircraft: nonCombatRule(Austin); break;
    case kBuickAircraft:
    case kCorvetteAircraft:
    case kDodgeAircraft: {
        // The aircraft ids follow the Flight enum, so 1719 - 1717 = 2 is Corvette.
        const Flight f = Flight(id - kAustinAircraft);
        // The rule has the last word on the task combo: switching a flight on enables it,
        // and a non-combat aircraft must still find it disabled.
        if (value != 0) {
            switchFlightOn(f);
            nonCombatRule(f);
        } else {
            // The order is reversed for "None": the rule unlocks the task combo for an empty name,
            // and switching off must lock it afterwards.
            nonCombatRule(f);
            switchFlightOff(f);
        }
        break;
    }
    default: break;
    }
    return false;
}
