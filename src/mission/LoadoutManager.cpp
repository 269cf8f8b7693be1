/*
 * Edits the stores of whole flights on records first and puts them on the aircraft later.
 * selectFlight builds a flight's record from what its aircraft carry and makes it current;
 * setStation, which resetToDefault, loadFile and applyStationMessage also go through, changes that
 * record and books the stores in a scratch copy of the stock. applyFlight and applyAll then load
 * the changed stations onto the aircraft and fill the wingmen's empty stations from the leader. A
 * flight must be selected before it can be edited, and applying drops its record.
 */
#include "mission/LoadoutManager.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/StoresMotionInput.h"
#include "SimUnit/SimGameEventHandler.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "tables/TablesManager.h"

namespace {
// The refill walks twelve stations; the twelfth is none of the eleven and is skipped.
constexpr int kRefillStations = 12;
constexpr size_t kMaxFileBytes = 64 * 1024;

// The manager's own loader goes before the global one; the result is null when neither exists.
TablesManager* tablesOf(MissionLoader* context) {
    if (context) return context->tables();
    return theMissionLoader ? theMissionLoader->tables() : nullptr;
}

std::string hardpointKey(int s) { return "hardpoint" + std::to_string(s); }

// Null both without a manager and for an unknown id, so callers need one test.
Formation* formationOf(int32_t id) {
    if (!theFormationsManager || !theFormationsManager->hasFormation(id)) return nullptr;
    return theFormationsManager->getFormation(id);
}

// A whole decimal number in bounds; anything else ("nan", "1e9", "12abc", blanks) is refused.
bool parseQuantity(const std::string& text, int32_t& out) {
    // Six characters at most keep the value far inside the range of long, so strtol cannot
    // overflow.
    if (text.empty() || text.size() > 6) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone minus sign has no digits.
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // -1 must pass: readLoadoutFile uses it for a missing quantity, and loadFile stops at it.
    if (v < -1 || v > LoadoutManager::kMaxFileQuantity) return false;
    out = int32_t(v);
    return true;
}
}  // namespace

LoadoutManager::~LoadoutManager() = default;

// The real stock, as opposed to _scratch, which takes the bookings during editing. Null when there
// is no loader.
CampaignResourceManager* LoadoutManager::stock() const {
    if (_context) return &_context->resourceManager();
    return theMissionLoader ? &theMissionLoader->resourceManager() : nullptr;
}

// --- Catalogue lookups ------------------------------------------------------------------------

int32_t LoadoutManager::stationsQuantityOf(const std::string& plane) const {
    MissionTableSelection row(tablesOf(_context), "BaseObject", "Name", plane);
    // The row must be unique: no match and several matches both give -1.
    return row.rows.count() == 1 ? row.rows.integer(0, "StationsQuantity") : -1;
}

float LoadoutManager::basicOperationWeightOf(const std::string& plane) const {
    MissionTableSelection row(tablesOf(_context), "BaseObject", "Name", plane);
    // Here an unknown or ambiguous plane gives 0, not -1.
    return row.rows.count() == 1 ? row.rows.real(0, "BasicOperationWeight") : 0.0f;
}

int32_t LoadoutManager::weaponWeightOf(const std::string& weapon) const {
    MissionTableSelection row(tablesOf(_context), "WeaponExt", "Name", weapon);
    // The fraction is cut off: 190.7 becomes 190.
    return row.rows.count() == 1 ? int32_t(row.rows.real(0, "Weight")) : -1;
}

std::string LoadoutManager::graphicRep2DFileOf(const std::string& name) const {
    MissionTableSelection row(tablesOf(_context), "GraphicRep", "Name", name);
    return row.rows.count() == 1 ? row.rows.text(0, "2DFileName") : std::string();
}

// --- Selection and editing ----------------------------------------------------------------------

bool LoadoutManager::selectFlight(int32_t id) {
    // Copied once, at the first selection, and then shared by all flights, so stores booked for
    // one flight are no longer available to another.
    if (!_scratch) {
        _scratch = std::make_unique<CampaignResourceManager>();
        if (CampaignResourceManager* s = stock()) _scratch->assign(*s);
    }
    auto it = _flights.find(id);
    if (it != _flights.end()) {
        // An existing record is reused with its edits; the aircraft are not read again.
        _current = it->second.get();
        return true;
    }
    Formation* f = formationOf(id);
    if (!f) return false;
    auto record = std::make_unique<FlightLoadout>();
    record->owner = this;
    record->formationId = id;
    CEntity* leader = f->getMember(0);
    record->plane = leader && leader->descriptor() ? leader->descriptor()->getText3() : std::string();
    record->stationCount = stationsQuantityOf(record->plane);
    record->basicOperationWeight = basicOperationWeightOf(record->plane);
    for (int m = 0; m < kAircraft; ++m) {
        CEntity* member = f->getMember(m);
        // The first gap ends the reading; the remaining members keep the defaults of a new record.
        if (!member || !member->cockpit()) break;
        for (int s = 0; s < kStations; ++s) {
            const StationRecord loaded = member->cockpit()->loadedStation(s);
            StationLoad& st = record->stations[size_t(m)][size_t(s)];
            st.quantity = loaded.quantity;
            if (loaded.quantity > 0) {
                st.weapon = loaded.weaponName;
                st.pylon = member->cockpit()->getSms()->station(s).pylon;
            }
        }
    }
    // The raw pointer is taken before the move. It stays valid because moving the unique_ptr into
    // the map does not move the record itself.
    _current = record.get();
    _flights[id] = std::move(record);
    return true;
}

bool LoadoutManager::setStation(int s, int32_t quantity, const std::string& weapon) {
    // A formationId of -1 marks a record that applyRecord has already used up.
    if (!_current || _current->formationId == -1 || s < 0 || s >= kStations || quantity < 0) return false;
    const int32_t limit = maxQuantityOnStation(s, weapon);
    // Quantity 0 passes both limit tests, so a station can be emptied even when it does not take
    // the weapon.
    if (limit < 1 && quantity != 0) return false;
    // More than the station takes would overfill the rack.
    if (quantity > limit && quantity != 0) return false;
    const std::string old = _current->stations[0][size_t(s)].weapon;
    int32_t total = 0;
    for (int m = 0; m < kAircraft; ++m) total += _current->stations[size_t(m)][size_t(s)].quantity;
    // The old stores go back before the check, so they can cover the new load: with none left in
    // stock and two aircraft holding 2 of the weapon each, 4 become available and a request for 2
    // succeeds.
    if (_scratch) _scratch->addQuantity(old, total);
    if (!_scratch || _scratch->hasEnough(weapon, quantity)) {
        // Clears the station on the whole flight, then sets the leader's entry alone. On
        // application the wingmen's stations are emptied first and then filled by
        // refillFromLeader.
        for (int m = 0; m < kAircraft; ++m) _current->stations[size_t(m)][size_t(s)].quantity = 0;
        _current->stations[0][size_t(s)].weapon = weapon;
        _current->stations[0][size_t(s)].quantity = quantity;
        _current->changed[size_t(s)] = true;
        if (_scratch) _scratch->takeQuantity(weapon, quantity);
        return true;
    }
    // Takes the returned stores out again, so a refusal leaves record and scratch stock as they
    // were. _scratch is not null here, since the branch above is taken without one.
    _scratch->takeQuantity(old, total);
    return false;
}

bool LoadoutManager::resetToDefault() {
    if (!_current || _current->formationId == -1) return false;
    Formation* f = formationOf(_current->formationId);
    CEntity* leader = f ? f->getMember(0) : nullptr;
    std::string name = leader && leader->descriptor() && leader->descriptor()->name() ? leader->descriptor()->name() : "";
    // Both table lookups below use the name cut to 50 characters.
    if (name.size() > 50) name.resize(50);
    TablesManager* t = tablesOf(_context);
    auto row = std::make_unique<MissionTableSelection>(t, "Loadout", "EntityName", name);
    // Without a Loadout row under the entity's own name, the LoadoutPtr of its Entity row names
    // the one to use.
    if (row->rows.count() == 0) {
        std::string pointer;
        {
            MissionTableSelection entity(t, "Entity", "Name", name);
            if (entity.rows.count() == 1) pointer = entity.rows.text(0, "LoadoutPtr");
        }
        // Destroys the first selection before the second is made; a plain assignment would have
        // both alive for a moment.
        row.reset();
        row = std::make_unique<MissionTableSelection>(t, "Loadout", "EntityName", pointer);
    }
    if (row->rows.count() == 0) return false;
    for (int s = 0; s < kStations; ++s) {
        // Columns count from 1: station 0 reads S1Quantity and S1WeaponPtr.
        const std::string n = std::to_string(s + 1);
        // A refused station keeps its earlier load and the others are still set; the result is
        // true once a row was found.
        setStation(s, row->rows.integer(0, "S" + n + "Quantity"), row->rows.text(0, "S" + n + "WeaponPtr"));
    }
    return true;
}

// Reads and checks the file without touching any record. On false, why holds a phrase that
// loadFile puts after the path in its log line, and out may be partly filled.
bool LoadoutManager::readLoadoutFile(const std::string& path, LoadoutFile& out, std::string& why) {
    const int64_t size = plat::fs::fileLength(path);
    if (size < 0) {
        why = "cannot be read";
        return false;
    }
    // The size is tested before the parser opens the file, so an oversized one is never parsed.
    if (size_t(size) > kMaxFileBytes) {
        why = "is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    const plat::ini::View file(path);
    if (!file.found()) {
        why = "cannot be read";
        return false;
    }
    // Reads one text value, "none" if the key is missing, and sets why when it is too long.
    auto bounded = [&](const char* section, const std::string& key, std::string& value) {
        value = file.getString(section, key.c_str(), "none");
        if (value.size() > size_t(kFileTextLimit)) {
            why = std::string("[") + section + "] " + key + " is longer than " + std::to_string(kFileTextLimit) +
                  " characters";
            return false;
        }
        return true;
    };
    if (!bounded("Plane", "Name", out.plane)) return false;
    for (int s = 0; s < kStations; ++s) {
        if (!bounded("Weapons", hardpointKey(s), out.weapons[size_t(s)])) return false;
        // A missing key reads as -1, which parses as valid; the decision is left to loadFile.
        const std::string q = file.getString("Quantity", hardpointKey(s).c_str(), "-1");
        if (!parseQuantity(q, out.quantities[size_t(s)])) {
            // Quotes at most 20 characters, so a long value cannot flood the log.
            why = "[Quantity] " + hardpointKey(s) + " \"" + q.substr(0, 20) + "\" is no store count";
            return false;
        }
    }
    return true;
}

bool LoadoutManager::loadFile(const std::string& path) {
    if (!_current || _current->formationId == -1) return false;
    LoadoutFile file;
    std::string why;
    // The whole file is checked before the first station changes.
    if (!readLoadoutFile(path, file, why)) {
        missionLog("loadout file " + path + " " + why + "; not loaded");
        return false;
    }
    // A loadout saved for another plane type is refused without a log line.
    if (file.plane != _current->plane) return false;
    for (int s = 0; s < kStations; ++s) {
        // A missing quantity ends the load here; the stations before it have been set by then.
        if (file.quantities[size_t(s)] == -1) return false;
        setStation(s, file.quantities[size_t(s)], file.weapons[size_t(s)]);
    }
    return true;
}

bool LoadoutManager::saveFile(const std::string& path) {
    if (!_current) return false;
    std::string text = "[Plane]\r\nName=" + _current->plane + "\r\n[Weapons]\r\n";
    // Writes the leader's stations, the entries that setStation fills, under the keys that
    // readLoadoutFile looks up: hardpoint0 and up.
    for (int s = 0; s < kStations; ++s) text += hardpointKey(s) + "=" + _current->stations[0][size_t(s)].weapon + "\r\n";
    text += "[Quantity]\r\n";
    for (int s = 0; s < kStations; ++s)
        text += hardpointKey(s) + "=" + std::to_string(_current->stations[0][size_t(s)].quantity) + "\r\n";
    const bool ok = plat::fs::writeFileAtomic(path, text);
    if (!ok) missionLog("loadout file " + path + " could not be written");
    // Drops cached ini text, so a later read does not return the contents from before this write.
    plat::ini::clearCache();
    return ok;
}

void LoadoutManager::applyStationMessage(int32_t id, int station, int32_t quantity, const std::string& weapon,
                                         int sender) {
    // A sender of -1 skips the permission check.
    if (sender != -1) {
        // Another machine edits a flight only as the host or as the player who flies it.
        bool allowed = sender == MultiplayerGameManager::kHostPlayer;
        Formation* f = formationOf(id);
        CEntity* leader = f ? f->getMember(0) : nullptr;
        // The owner can be found only with a leader, its descriptor and a multiplayer manager; if
        // one is absent, just the host passes.
        if (!allowed && leader && leader->descriptor() && theMultiplayerGameManager)
            allowed = theMultiplayerGameManager->getPlayerOfEntity(leader->descriptor()->id.cachedPacked) == sender;
        if (!allowed) {
            missionLog("station message of player " + std::to_string(sender) + " for flight " + std::to_string(id) +
                       " refused: neither the host nor the flight's owner");
            return;
        }
    }
    // This also makes the flight current, as a local selection does.
    if (selectFlight(id)) setStation(station, quantity, weapon);
}

// --- Application ---------------------------------------------------------------------------------

void LoadoutManager::loadStationOnto(CEntity* aircraft, int s, int32_t quantity, const std::string& weapon) {
    if (!aircraft || !aircraft->cockpit()) return;
    StationRecord record;
    // For quantity 0 the record keeps its defaults, and loading it empties the station.
    if (quantity > 0) {
        WeaponInfo info;
        // An unknown weapon leaves both the aircraft and the stock unchanged.
        if (!weaponInfo(weapon, info)) return;
        EnumRegistry* keywords = _context ? _context->keywordDictionary()
                                          : theMissionLoader ? theMissionLoader->keywordDictionary() : nullptr;
        record.subType = lookupEnumValue(keywords, info.subtype);
        record.objectType = weaponObjectTypeForCode(unsigned(record.subType));
        record.pressure = info.pressure;
        record.radius = info.radius;
        record.weight = float(info.weight);
        record.drag = info.drag;
        record.maxRange = info.maxRange;
        record.penetrationFactor = info.penetrationFactor;
        MissionLoader* loader = _context ? _context : theMissionLoader;
        record.graphicRep = loader ? loader->graphicRepId(info.graphicRep) : 0;
        record.quantity = quantity;
        record.weaponName = weapon;
    }
    aircraft->cockpit()->loadStation(record, s);
    // Books in the real stock, not in _scratch.
    if (CampaignResourceManager* s2 = stock()) s2->takeQuantity(weapon, quantity);
}

void LoadoutManager::applyRecord(FlightLoadout& r) {
    if (r.formationId == -1) return;
    for (int s = 0; s < kStations; ++s) {
        // Listeners hear of the leader's changed stations before any aircraft is touched.
        if (!r.changed[size_t(s)] || !theSimGameEventHandler) continue;
        const StationLoad& st = r.stations[0][size_t(s)];
        theSimGameEventHandler->notifyListeners(StationLoadRecord(st.weapon, st.quantity, s, r.formationId));
    }
    if (Formation* f = formationOf(r.formationId))
        for (int m = 0; m < kAircraft; ++m) {
            CEntity* member = f->getMember(m);
            // Members are taken as filled from the front, so the first null ends the flight.
            if (!member) break;
            for (int s = 0; s < kStations; ++s)
                if (r.changed[size_t(s)]) {
                    // For wingmen a changed station has quantity 0 here, so this step clears it
                    // for the later refill.
                    const StationLoad& st = r.stations[size_t(m)][size_t(s)];
                    loadStationOnto(member, s, st.quantity, st.weapon);
                }
            // Computed once all stations of this member are loaded, and before the stores are sent
            // to the motion model.
            if (member->cockpit()) member->cockpit()->getSms()->computeStoresLoad();
            sendStoresToMotion(member);
        }
    // Marks the record as used: a second application does nothing and setStation refuses it.
    r.formationId = -1;
}

void LoadoutManager::refillFromLeader(CEntity* leader, CEntity* member) {
    if (!leader || !member || !leader->cockpit() || !member->cockpit()) return;
    CampaignResourceManager* s2 = stock();
    for (int s = 0; s < kRefillStations; ++s) {
        if (s >= kStations) continue;
        const StationRecord from = leader->cockpit()->loadedStation(s);
        const StationRecord to = member->cockpit()->loadedStation(s);
        // Fills empty stations only. With 2 on the leader, a member's 0 becomes 2, but a member's
        // 1 stays 1.
        if (to.quantity > 0 || from.quantity <= 0) continue;
        // All or nothing: a station the stock cannot fill completely is left empty. Without a
        // stock there is no limit.
        if (s2 && !s2->hasEnough(from.weaponName, from.quantity)) continue;
        loadStationOnto(member, s, from.quantity, from.weaponName);
    }
}

bool LoadoutManager::applyFlight(int32_t id) {
    auto it = _flights.find(id);
    if (it != _flights.end()) applyRecord(*it->second);
    // Runs after applyRecord, so the leader already carries the new load. It also runs for a
    // flight that was never selected.
    if (Formation* f = formationOf(id))
        for (int m = 1; m < kAircraft; ++m) refillFromLeader(f->getMember(0), f->getMember(m));
    forgetFlight(id);
    return true;
}

bool LoadoutManager::hasChanges() const {
    for (const auto& [id, record] : _flights)
        for (bool c : record->changed)
            if (c) return true;
    return false;
}

bool LoadoutManager::applyAll() {
    std::vector<int32_t> ids;
    for (auto& [id, record] : _flights) {
        ids.push_back(id);
        applyRecord(*record);
    }
    // The member loop is the outer one, so every flight's second aircraft is served before any
    // third one when the stock runs short.
    for (int m = 1; m < kAircraft; ++m)
        for (int32_t id : ids)
            if (Formation* f = formationOf(id)) refillFromLeader(f->getMember(0), f->getMember(m));
    if (_scratch) {
        // The scratch stock already includes the bookings made while editing, so it replaces the
        // real one; otherwise the leader's new load would be taken twice.
        if (CampaignResourceManager* s = stock()) s->assign(*_scratch);
        _scratch.reset();
    }
    _weaponCache.clear();
    _flights.clear();
    // _current points into the records just destroyed.
    _current = nullptr;
    return true;
}

void LoadoutManager::reset() {
    // Discards all edits; neither the aircraft nor the real stock changes.
    _scratch.reset();
    _weaponCache.clear();
    _flights.clear();
    _current = nullptr;
}

void LoadoutManager::forgetFlight(int32_t id) {
    auto it = _flights.find(id);
    if (it == _flights.end()) return;
    // Must come before the erase, which destroys the record _current may point to.
    if (_current == it->second.get()) _current = nullptr;
    _flights.erase(it);
}

// --- Services to the simulation ------------------------------------------------------------------

void LoadoutManager::sendStoresToMotion(CEntity* aircraft) { stores_motion::send(aircraft); }

// Asks stores_motion about the aircraft; pending edits in the records play no part.
float LoadoutManager::externalTankWeight(CEntity* aircraft) { return stores_motion::externalTankWeight(aircraft); }
