// LoadoutManager: what the loadout editor shows of the current flight (weapon information,
// the options of each station, limits, weights and balance, a summary).
#include <set>

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "platform/crt.h"
#include "tables/TablesManager.h"

namespace {
// The manager's own context wins over the global loader, and with neither the result is null,
// which stationOptions tests before it uses the tables directly.
TablesManager* tablesOf(MissionLoader* context) {
    if (context) return context->tables();
    return theMissionLoader ? theMissionLoader->tables() : nullptr;
}

// A record whose formationId is still the default -1 counts as no flight, just like a null
// pointer.
bool hasFlight(const LoadoutManager::FlightLoadout* f) { return f && f->formationId != -1; }
}  // namespace

// Answers from the cache when it can, otherwise reads the weapon's table row and caches it.
// Exactly one row must match: a missing or duplicated name fails, leaves info untouched and is not
// cached, so the next call searches again.
bool LoadoutManager::weaponInfo(const std::string& name, WeaponInfo& info) {
    auto it = _weaponCache.find(name);
    if (it != _weaponCache.end()) {
        info = it->second;
        return true;
    }
    MissionTableSelection row(tablesOf(_context), "WeaponExt", "Name", name);
    if (row.rows.count() != 1) return false;
    MissionTableReader& r = row.rows;
    WeaponInfo w;
    w.name = name;
    w.loadoutFilter = r.text(0, "LoadoutFilter");
    w.graphicRep = r.text(0, "NormalGraphicRepPtr");
    w.picture = graphicRep2DFileOf(w.graphicRep);
    w.description = r.text(0, "Description");
    w.type = r.text(0, "Type");
    w.subtype = r.text(0, "SubType");
    w.pressure = r.real(0, "Pressure");
    w.radius = r.real(0, "Radius");
    w.penetrationFactor = r.real(0, "PenetrationFactor");
    w.drag = r.real(0, "Drag");
    w.maxRange = r.real(0, "MaxRange");
    // The conversion drops the fraction: a table weight of 510.9 becomes 510.
    w.weight = int32_t(r.real(0, "Weight"));
    _weaponCache[name] = w;
    info = w;
    return true;
}

// Leaves count and station alone, since only the caller knows what they mean for its list.
bool LoadoutManager::weaponOption(const std::string& name, WeaponOption& option) {
    WeaponInfo info;
    if (!weaponInfo(name, info)) return false;
    option.name = info.name;
    option.loadoutFilter = info.loadoutFilter;
    option.picture = info.picture;
    option.description = info.description;
    option.weight = info.weight;
    return true;
}

// Shows the first aircraft's stations. capacity works both ways: a null or too small array returns
// false with the needed size, 11, in it, so a caller can ask first and allocate afterwards.
bool LoadoutManager::currentStations(WeaponOption* options, int& capacity) {
    if (!hasFlight(_current)) return false;
    if (!options || capacity < kStations) {
        capacity = kStations;
        return false;
    }
    capacity = kStations;
    for (int s = 0; s < kStations; ++s) {
        WeaponOption& o = options[s];
        // Clears what the caller's array held, because an empty station or an unknown weapon fills
        // in nothing but count and station below.
        o = WeaponOption();
        const StationLoad& st = _current->stations[0][size_t(s)];
        if (st.quantity > 0) weaponOption(st.weapon, o);
        o.count = st.quantity;
        o.station = s;
    }
    return true;
}

// Set maps a weapon name to the count its option will carry. A name without weapon data is skipped
// and the rest close up, yet capacity still reports the size of the set: with five names and one
// unknown, entries 0 to 3 are written, entry 4 stays as the caller left it and capacity is 5.
template <class Set>
bool LoadoutManager::fillOptions(const Set& set, WeaponOption* options, int& capacity) {
    const int n = int(set.size());
    if (!options || capacity < n) {
        capacity = n;
        return false;
    }
    int next = 0;
    for (const auto& [name, value] : set) {
        WeaponOption o;
        if (!weaponOption(name, o)) continue;
        o.count = value;
        options[next++] = o;
    }
    capacity = n;
    return true;
}

// Lists the weapons the plane's configuration allows on one station, each with that station's
// limit as its count. A false result can also mean that the array was too small, with the needed
// size then in capacity.
bool LoadoutManager::stationOptions(int s, WeaponOption* options, int& capacity) {
    if (!hasFlight(_current) || s < 0 || s >= kStations) return false;
    MissionLoader* loader = _context ? _context : theMissionLoader;
    TablesManager* t = tablesOf(_context);
    // Both flags stay true unless a selected, user-created mission overrides them; only when both
    // are off is the list empty, and that counts as success.
    bool a2a = true, a2g = true;
    if (t && loader) {
        const int32_t ext = t->findTable("UserMissionExt");
        std::string selected;
        if (t->recordCount(ext) > 0 && loader->scenarioManager().getSelectedMissionName(selected) &&
            loader->scenarioManager().isUserCreatedMission()) {
            t->getBoolByName(ext, "IsAirToAir", 0, a2a);
            t->getBoolByName(ext, "IsAirToGround", 0, a2g);
        }
    }
    if (!a2a && !a2g) {
        capacity = 0;
        return true;
    }
    std::map<std::string, int32_t> set;
    MissionTableSelection rows(t, "WeaponConfiguration", "CarrierPtr", _current->plane);
    // Stations count from 0 but the table's columns from 1: station 0 reads "S1", station 10 reads
    // "S11".
    const std::string column = "S" + std::to_string(s + 1);
    for (int32_t i = 0; i < rows.rows.count(); ++i) {
        const int32_t limit = rows.rows.integer(i, column);
        const std::string weapon = rows.rows.text(i, "WeaponPtr");
        // Without a scratch stock only the limit decides. If a weapon has several rows, emplace
        // keeps the first accepted limit.
        if (limit > 0 && (!_scratch || _scratch->hasEnough(weapon, 1))) set.emplace(weapon, limit);
    }
    return fillOptions(set, options, capacity);
}

// Merges the options of the eleven stations by name, so a weapon that fits several appears once,
// then replaces the placeholder count 0 with the stock.
bool LoadoutManager::allOptions(WeaponOption* options, int& capacity) {
    if (!hasFlight(_current)) return false;
    std::map<std::string, int32_t> set;
    for (int s = 0; s < kStations; ++s) {
        int n = 0;
        // Called only for the size: it returns false by design and leaves the number of entries in
        // n.
        stationOptions(s, nullptr, n);
        std::vector<WeaponOption> list(size_t(n > 0 ? n : 0));
        if (n > 0 && stationOptions(s, list.data(), n))
            for (int i = 0; i < n && i < int(list.size()); ++i)
                if (!list[size_t(i)].name.empty()) set.emplace(list[size_t(i)].name, 0);
    }
    if (!fillOptions(set, options, capacity)) return false;
    for (int i = 0; i < capacity; ++i) {
        WeaponOption& o = options[i];
        // -1 marks a quantity that is not managed, as distinct from 0, none left.
        o.count = _scratch && _scratch->isManaged() ? _scratch->getQuantity(o.name) : -1;
    }
    return true;
}

// Also false when the configuration has no row for the weapon; limits is then left unwritten
// although capacity is 11.
bool LoadoutManager::stationLimitsOf(const std::string& weapon, int32_t* limits, int& capacity) {
    if (!hasFlight(_current)) return false;
    if (!limits || capacity < kStations) {
        capacity = kStations;
        return false;
    }
    capacity = kStations;
    MissionTableSelection rows(tablesOf(_context), "WeaponConfiguration", "CarrierPtr", _current->plane);
    for (int32_t i = 0; i < rows.rows.count(); ++i) {
        if (rows.rows.text(i, "WeaponPtr") != weapon) continue;
        for (int s = 0; s < kStations; ++s) limits[s] = rows.rows.integer(i, "S" + std::to_string(s + 1));
        return true;
    }
    return false;
}

// The limit comes from the configuration alone, whatever the stock holds; 0 also stands for a
// weapon the plane cannot carry.
int32_t LoadoutManager::maxQuantityOnStation(int s, const std::string& weapon) {
    if (!_current || s < 0 || s >= kStations) return 0;
    MissionTableSelection rows(tablesOf(_context), "WeaponConfiguration", "CarrierPtr", _current->plane);
    for (int32_t i = 0; i < rows.rows.count(); ++i)
        if (rows.rows.text(i, "WeaponPtr") == weapon) return rows.rows.integer(i, "S" + std::to_string(s + 1));
    return 0;
}

// Sums the first aircraft's stations from "from" up to but not including "to". It reads _current
// unchecked, so callers must test for a flight first.
float LoadoutManager::stationsWeight(int from, int to) {
    float sum = 0.0f;
    for (int s = from; s < to && s < kStations; ++s) {
        const StationLoad& st = _current->stations[0][size_t(s < 0 ? 0 : s)];
        if (st.quantity <= 0) continue;
        const int32_t w = weaponWeightOf(st.weapon);
        sum += float(w * st.quantity);
    }
    return sum;
}

// Fuel counts only if the formation exists and its leader has a cockpit; otherwise the total is
// stores plus basic operation weight.
float LoadoutManager::totalWeight() {
    if (!hasFlight(_current)) return 0.0f;
    float fuel = 0.0f;
    if (theFormationsManager && theFormationsManager->hasFormation(_current->formationId))
        if (CEntity* leader = theFormationsManager->getFormation(_current->formationId)->getMember(0))
            if (leader->cockpit()) fuel = leader->cockpit()->engine().getCachedLevel();
    return stationsWeight(0, _current->stationCount) + _current->basicOperationWeight + fuel;
}

float LoadoutManager::leftWeight() {
    if (!hasFlight(_current)) return 0.0f;
    return stationsWeight(0, _current->stationCount / 2);
}

// An odd centre station belongs to neither side: with 11 stations the left sums 0 to 4 and the
// right 6 to 10, leaving out 5. With 10 the halves are 0 to 4 and 5 to 9.
float LoadoutManager::rightWeight() {
    if (!hasFlight(_current)) return 0.0f;
    return stationsWeight((_current->stationCount + 1) / 2, _current->stationCount);
}

float LoadoutManager::maxTakeOffWeight() {
    if (!hasFlight(_current)) return 0.0f;
    MissionTableSelection row(tablesOf(_context), "BaseObject", "Name", _current->plane);
    return row.rows.count() > 0 ? row.rows.real(0, "MaxTakeOffWeight") : 0.0f;
}

// The weights and the plane are written before the table row is checked, so a false result can
// leave out partly filled.
bool LoadoutManager::summary(LoadoutSummary& out) {
    if (!hasFlight(_current)) return false;
    out.maxTakeOffWeight = int32_t(maxTakeOffWeight());
    out.stationCount = _current->stationCount;
    out.plane = _current->plane;
    out.leftWeight = int32_t(leftWeight());
    out.rightWeight = int32_t(rightWeight());
    out.totalWeight = int32_t(totalWeight());
    if (theFormationsManager && theFormationsManager->hasFormation(_current->formationId))
        out.formation = theFormationsManager->getFormation(_current->formationId)->getName();
    MissionTableSelection row(tablesOf(_context), "BaseObject", "Name", _current->plane);
    if (row.rows.count() != 1) return false;
    out.description = row.rows.text(0, "Description");
    out.picture = graphicRep2DFileOf(row.rows.text(0, "NormalGraphicRepPtr"));
    return true;
}
