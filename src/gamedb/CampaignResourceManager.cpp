/*
 * Keeps a per-campaign stock of named resources and carries it through a mission. load() fills the
 * stock from the tables, allocateFormationMembers() draws aircraft, pilots and weapons from it
 * before the flight, and settleMission() puts back what returned and writes the result out through
 * save() and flush(). The stock functions share one vector looked up by name, and _managed decides
 * whether limits and changes apply at all. Allocation stores _managed in _savedManaged and
 * settling may restore it, so the two calls belong together in that order. During a recording's
 * playback neither loading nor settling touches the stock.
 */
#include "gamedb/CampaignResourceManager.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/WeaponStation.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimListenerRegistry.h"
#include "debrief/CareerTable.h"
#include "debrief/EjectMessage.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessageLog.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tables/ColumnValues.h"
#include "SimUnit/GameEventRecord.h"


namespace {

TablesManager* tablesOf() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

bool replaying() {
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    return r && r->isPlayingBack();
}

// Scales the initial quantity, not the current one: an initial 50 at 80 percent gives 50 * 80 /
// 100 = 40, whatever is left now.
int32_t quantityOfPercent(int32_t initial, double percent) {
    return ColumnValues::truncate(double(initial) * percent / 100.0);
}

}  // namespace

// --- stock ---

const CampaignResourceManager::Resource* CampaignResourceManager::find(const std::string& name) const {
    for (const Resource& r : _stock)
        if (r.name == name) return &r;
    return nullptr;
}

CampaignResourceManager::Resource* CampaignResourceManager::find(const std::string& name) {
    // The cast back to non-const is legal because this overload runs only on a non-const object,
    // and both overloads so share one search.
    return const_cast<Resource*>(static_cast<const CampaignResourceManager*>(this)->find(name));
}

// A whole percentage rounded down by integer division: 1 left of 3 gives 100 / 3 = 33. The product
// is formed in 64 bits because quantity * 100 can exceed 32 bits. With no positive initial
// quantity there is nothing to divide by, so the answer is 100 if anything is in stock and 0
// otherwise.
int32_t CampaignResourceManager::percentOf(const Resource& r) {
    if (r.initialQuantity <= 0) return r.quantity > 0 ? 100 : 0;
    return career::clamp32(int64_t(r.quantity) * 100 / r.initialQuantity);
}

bool CampaignResourceManager::hasEnough(const std::string& name, int32_t amount) const {
    // An unmanaged campaign is treated like an unknown name: the pointer stays null and the amount
    // counts as available.
    const Resource* r = _managed ? find(name) : nullptr;
    return !r || r->quantity >= amount;
}

int32_t CampaignResourceManager::getQuantity(const std::string& name) const {
    const Resource* r = find(name);
    return r ? r->quantity : kUnknown;
}

int32_t CampaignResourceManager::getPercent(const std::string& name) const {
    const Resource* r = find(name);
    return r ? percentOf(*r) : kUnknown;
}

int32_t CampaignResourceManager::addQuantity(const std::string& name, int32_t amount) {
    if (!_managed) return kNotManaged;
    Resource* r = find(name);
    if (!r) return kUnknown;
    // The sum is made in 64 bits before narrowing, since adding two 32-bit quantities directly
    // could overflow.
    r->quantity = career::clamp32(int64_t(r->quantity) + amount);
    return 0;
}

// Takes at most what is there and returns the amount really taken: asking for 6 with 4 left takes
// 4 and leaves 0. A negative request or a negative stock takes 0, so a negative result can only be
// one of the error codes.
int32_t CampaignResourceManager::takeQuantity(const std::string& name, int32_t amount) {
    if (!_managed) return kNotManaged;
    Resource* r = find(name);
    if (!r) return kUnknown;
    int32_t taken = amount < r->quantity ? amount : r->quantity;
    if (taken < 0) taken = 0;
    r->quantity -= taken;
    return taken;
}

int32_t CampaignResourceManager::setQuantity(const std::string& name, int32_t quantity) {
    if (!_managed) return kNotManaged;
    Resource* r = find(name);
    if (!r) return kUnknown;
    r->quantity = quantity;
    return 0;
}

int32_t CampaignResourceManager::setPercent(const std::string& name, float percent) {
    if (!_managed) return kNotManaged;
    Resource* r = find(name);
    if (!r) return kUnknown;
    r->quantity = quantityOfPercent(r->initialQuantity, percent);
    return 0;
}

int32_t CampaignResourceManager::setCategoryQuantity(const std::string& category, int32_t quantity) {
    if (!_managed) return kNotManaged;
    for (Resource& r : _stock)
        if (r.category == category) r.quantity = quantity;
    return 0;
}

int32_t CampaignResourceManager::raiseCategoryPercent(const std::string& category, float percent, bool force) {
    if (!_managed) return kNotManaged;
    for (Resource& r : _stock) {
        if (r.category != category) continue;
        // Unless forced, an entry whose whole percentage is above the target is skipped. With a
        // target of 80, an entry at 45 of 50 stands at 90 and stays, while one at 30 of 50 stands
        // at 60 and becomes 40.
        if (!force && ColumnValues::truncate(percent) < percentOf(r)) continue;
        r.quantity = quantityOfPercent(r.initialQuantity, percent);
    }
    return 0;
}

void CampaignResourceManager::addResource(const std::string& name, const std::string& category, int32_t quantity,
                                          int32_t initialQuantity) {
    // Names must stay unique because find() and removeResource() stop at the first match; of two
    // rows with the same name, the first one loaded counts.
    if (find(name)) return;
    _stock.push_back({name, category, quantity, initialQuantity == -1 ? quantity : initialQuantity});
}

bool CampaignResourceManager::removeResource(const std::string& name) {
    for (auto it = _stock.begin(); it != _stock.end(); ++it)
        if (it->name == name) {
            _stock.erase(it);
            return true;
        }
    return false;
}

// Copies only the stock and the managed flag. The campaign, pilot, loaded flag and display names
// of this object stay as they were.
void CampaignResourceManager::assign(const CampaignResourceManager& other) {
    _managed = other._managed;
    _stock = other._stock;
}

void CampaignResourceManager::clear() {
    _stock.clear();
    // Without this reset, a later unforced load() for the same campaign and pilot would return
    // early and leave the stock empty.
    _loaded = false;
}

// --- campaign ---

void CampaignResourceManager::load(const std::string& campaign, bool force) {
    if (replaying()) return;
    const std::string pilot = theMissionLoader ? theMissionLoader->pilotName() : std::string();
    // Repeated calls are cheap and keep the quantities drawn so far, as long as campaign and pilot
    // both match. The pilot is part of the test, so changing pilots reads the tables again.
    if (!force && _loaded && campaign == _campaign && pilot == _pilot) return;
    _campaign = campaign;
    _pilot = pilot;
    // The display names are read once and kept across campaigns; clear() does not drop them.
    if (_displayNames.empty()) {
        career::Table names(tablesOf(), "ResourceNameEnum");
        for (int32_t r = 0; r < names.count(); ++r) _displayNames[names.text(r, "Name")] = names.text(r, "DisplayName");
    }
    // In a session without the host's resources flag the stock comes from the host's messages.
    if (!(theMultiplayerGameManager && theMultiplayerGameManager->isInSession())) {
        career::Table campaigns(tablesOf(), "Campaign");
        const int32_t at = campaigns.find("Name", campaign);
        if (at < 0) {
            _managed = false;
            // Forgetting the name makes a later load() of a real campaign fail the early-return
            // test and read the tables.
            _campaign.clear();
            return;
        }
        clear();
        _managed = campaigns.integer(at, "isResourceManaged") != 0;
        // Returning here leaves _loaded false after clear(), so an unmanaged campaign is looked up
        // again on the next load().
        if (!_managed) return;
        career::Table rows(tablesOf(), "ResourceManagement");
        for (int32_t r = 0; r < rows.count(); ++r)
            if (career::Table::equalsNoCase(rows.text(r, "CampaignPtr"), campaign))
                addResource(rows.text(r, "Name"), rows.text(r, "Category"), rows.integer(r, "Quantity"),
                            rows.integer(r, "InitialQuantity"));
    }
    _loaded = true;
    announceResources();
}

void CampaignResourceManager::announceResources() const {
    if (!_managed) return;
    for (const Resource& r : _stock) {
        GameEventRecord record(kResourceEventKind, nullptr, r.name.c_str());
        record.value = r.quantity;
        SimListenerRegistry::instance().dispatch(record);
    }
}

// Mans the formations in position order, so low positions get scarce stock first. With 2 aircraft
// of a type left, enough pilots, and four members of that type at positions 1 to 4, the first two
// are supplied and the last two are deleted. Members whose entity is missing, or whose aircraft
// type is not in the stock, stay and cost nothing.
void CampaignResourceManager::allocateFormationMembers() {
    // Kept because the flag may be switched off below for this mission only; settleMission() puts
    // it back.
    _savedManaged = _managed;
    ScenarioManager* sm = theMissionLoader ? &theMissionLoader->scenarioManager() : nullptr;
    if (!_managed || !sm || sm->isMissionPassed(sm->selectedMissionName())) {
        // A passed mission flown again leaves the stock alone.
        _managed = false;
        return;
    }
    // Supply missions draw nothing, which is why settleMission() returns no stores after an
    // aircraft supply mission and each aircraft that comes back is a net gain.
    if (sm->isWeaponSupplyMission() || sm->isAircraftSupplyMission()) return;
    TablesManager* t = tablesOf();
    career::Table members(t, "FormationMember"), entities(t, "Entity");
    for (int32_t position = 1; position <= 14; ++position) {
        for (int32_t r = 0; r < members.count();) {
            if (members.integer(r, "Position") != position) {
                ++r;
                continue;
            }
            const std::string entity = members.text(r, "EntityNamePtr");
            const int32_t e = entities.find("Name", entity);
            const std::string aircraft = e >= 0 ? entities.text(e, "BaseObjectPtr") : std::string();
            if (e < 0 || !hasResource(aircraft)) {
                ++r;
                continue;
            }
            // Both are checked before anything is taken, so a member never uses up an aircraft
            // without a pilot or the reverse. If the stock has no pilot entry, the pilot test
            // passes and only aircraft limit the formation.
            if (hasEnough(aircraft, 1) && hasEnough(kPilot, 1)) {
                allocateLoadout(entity, aircraft);
                if (hasResource(kPilot)) takeQuantity(kPilot, 1);
                takeQuantity(aircraft, 1);
                ++r;
                continue;
            }
            // Not supplied: the member is never built; the next record takes this one's place.
            t->deleteRecord(entities.handle(), e);
            t->deleteRecord(members.handle(), r);
        }
    }
}

// Draws an aircraft's weapons from the stock and lowers the loadout record to what was obtained,
// so the record and the stock agree. Weapons the stock does not list keep their wanted quantity.
void CampaignResourceManager::allocateLoadout(const std::string& entityName, const std::string& aircraft) {
    TablesManager* t = tablesOf();
    career::Table loadouts(t, "Loadout"), bases(t, "BaseObject");
    const int32_t l = loadouts.find("EntityName", entityName);
    if (l < 0) return;
    const int32_t b = bases.find("Name", aircraft);
    int32_t n = b >= 0 ? bases.integer(b, "StationsQuantity") : 0;
    if (n > 11) n = 11;
    auto station = [&](int k) {
        const std::string q = "S" + std::to_string(k) + "Quantity", w = "S" + std::to_string(k) + "WeaponPtr";
        const int32_t wanted = loadouts.integer(l, q.c_str());
        const std::string weapon = loadouts.text(l, w.c_str());
        if (!hasResource(weapon)) return;
        int32_t got = takeQuantity(weapon, wanted);
        if (got < 0) got = 0;
        if (got < wanted) loadouts.setInteger(l, q.c_str(), got);
    };
    // From the outside in, so that what stock there is stays balanced left and right.
    for (int i = 0; n > 0 && i < (n - 1) / 2 + 1; ++i) {
        station(i + 1);
        // Skips the second call at the middle of an odd count, where both ends meet and the
        // station would otherwise draw its weapons twice.
        if (n - i > i + 1) station(n - i);
    }
}

void CampaignResourceManager::settleMission() {
    if (!_managed || replaying() || !theMissionLoader) {
        // This also covers a passed mission flown again, where allocation had switched the flag
        // off; the campaign gets its real setting back.
        _managed = _savedManaged;
        return;
    }
    ScenarioManager& sm = theMissionLoader->scenarioManager();
    MissionDebrief* debrief = theMissionLoader->debriefManager();
    const bool passed = debrief && debrief->isMissionPassed();
    if (sm.isWeaponSupplyMission()) {
        if (passed) supplyWeapons();
        return;
    }
    const bool aircraftSupply = sm.isAircraftSupplyMission();
    // A failed aircraft supply mission changes nothing, and as allocation drew nothing for it
    // there is nothing to give back.
    if (aircraftSupply && !passed) return;
    for (const auto& [id, entity] : theMissionLoader->missionEntities()) {
        if (!entity || !entity->descriptor()) continue;
        if (entity->status() && entity->status()->lifeStatus() == 5) continue;
        const std::string base = entity->descriptor()->getText3();
        if (!hasResource(base)) continue;
        addQuantity(base, 1);
        addQuantity(kPilot, 1);
        if (!aircraftSupply) returnStores(entity);
    }
    returnEjectedPilots();
    save(theMissionLoader->campaignName());
    flush();
}

void CampaignResourceManager::returnStores(CEntity* entity) {
    MCockpit* cockpit = entity ? entity->cockpit() : nullptr;
    if (!cockpit) return;
    StoresList& stores = cockpit->getSms()->storesList();
    for (int i = 0; i < StoresList::kStations; ++i) {
        WeaponStation* s = stores.station(i);
        CEntity* weapon = s ? s->getWeaponEntity() : nullptr;
        if (!weapon || !weapon->descriptor() || !weapon->descriptor()->name()) continue;
        const std::string name = weapon->descriptor()->name();
        // Only the count still on the station goes back, so what was fired or dropped stays spent.
        if (hasResource(name)) addQuantity(name, s->count());
    }
}

void CampaignResourceManager::returnEjectedPilots() {
    MissionMessageLog* log = theMissionLoader ? theMissionLoader->messageLog() : nullptr;
    if (!log || !hasResource(kPilot)) return;
    for (int i = 0; i < log->size(); ++i) {
        const MissionMessage* m = log->at(i);
        // The type test must come before the cast, since party() exists only for an eject message.
        if (m && m->getType() == EjectMessage::kType && static_cast<const EjectMessage*>(m)->party(0).side == 1)
            addQuantity(kPilot, 1);
    }
}

void CampaignResourceManager::supplyWeapons() {
    raiseCategoryPercent("AA", 80.0f, false);
    raiseCategoryPercent("AG", 80.0f, false);
    save(theMissionLoader ? theMissionLoader->campaignName() : _campaign);
    flush();
}

bool CampaignResourceManager::listResources(ResourceListEntry* entries, int& count, const std::string& category,
                                            const std::string& campaign) {
    load(campaign, false);
    // On entry count is the array's capacity, and it must hold the whole stock even when the
    // category is smaller. If it does not, or entries is null, count returns the size needed and
    // the call yields false, so a caller can ask first and allocate next. On success count is the
    // number of entries written.
    if (!entries || count < int(_stock.size())) {
        count = int(_stock.size());
        return false;
    }
    int n = 0;
    if (_managed)
        for (const Resource& r : _stock) {
            if (r.category != category) continue;
            ResourceListEntry& e = entries[n++];
            e.name = r.name;
            auto d = _displayNames.find(r.name);
            e.displayName = d == _displayNames.end() ? std::string() : d->second;
            e.category = r.category;
            e.quantity = r.quantity;
            e.percent = percentOf(r);
        }
    count = n;
    return true;
}

bool CampaignResourceManager::hasMinimumResources(const std::string& mission) {
    ScenarioManager* sm = theMissionLoader ? &theMissionLoader->scenarioManager() : nullptr;
    if (!sm || sm->isMissionPassed(mission)) return true;
    // This may replace the held stock: when the mission belongs to another campaign, that
    // campaign's resources are loaded in its place.
    load(sm->campaignOfMission(mission), false);
    career::Table rows(tablesOf(), "MinimumRequiredResources");
    for (int32_t r = 0; r < rows.count(); ++r) {
        if (!career::Table::equalsNoCase(rows.text(r, "MissionName"), mission)) continue;
        const Resource* res = find(rows.text(r, "Resource"));
        if (res && res->quantity < rows.integer(r, "MinimumQuantity")) return false;
    }
    return true;
}

void CampaignResourceManager::resetCampaign(const std::string& campaign) {
    load(campaign, false);
    for (Resource& r : _stock) r.quantity = r.initialQuantity;
    save(campaign);
    flush();
}

// Tests the stock currently held and loads nothing. A required name that the stock does not list
// never blocks the next mission.
bool CampaignResourceManager::hasResourcesForNextMission() {
    if (!_managed) return true;
    career::Table rows(tablesOf(), "ResourcesRequiredForNextMission");
    for (int32_t r = 0; r < rows.count(); ++r) {
        const Resource* res = find(rows.text(r, "Name"));
        if (res && res->quantity < rows.integer(r, "Quantity")) return false;
    }
    return true;
}

void CampaignResourceManager::save(const std::string& campaign) {
    if (!_managed) return;
    career::Table rows(tablesOf(), "ResourceManagement");
    for (int32_t r = 0; r < rows.count(); ++r) {
        if (!career::Table::equalsNoCase(rows.text(r, "CampaignPtr"), campaign)) continue;
        const Resource* res = find(rows.text(r, "Name"));
        // A row whose resource is no longer in the stock, for example after removeResource(), is
        // marked with -1. Writing the rows and saving the table are separate steps, so callers
        // follow with flush().
        rows.setInteger(r, "Quantity", res ? res->quantity : -1);
    }
}

void CampaignResourceManager::flush() {
    career::Table rows(tablesOf(), "ResourceManagement");
    rows.save();
}
