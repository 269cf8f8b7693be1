/*
 * Keeps an aircraft's fourteen stations and decides which one is selected. addStation fills the
 * slots, the selection calls move _selected, and markReleased records the slot a store left. The
 * next getSelectedStation call uses that record to balance the load, so merely reading the weapon
 * or its count can move the selection. An explicit choice through selectStation or selectNext
 * cancels the pending balance.
 */
#include "MCockpit/StoresList.h"

#include <cstdlib>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/WeaponSubtype.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "Weapons/MWeapon.h"
#include "kernel/EntityDescriptor.h"
#include "visuals/AircraftArticulation.h"

StoresList::~StoresList() = default;

std::string StoresList::nameOf(CEntity* w) {
    return w && w->descriptor() && w->descriptor()->name() ? std::string(w->descriptor()->name()) : std::string();
}

int32_t StoresList::subtypeOf(CEntity* w) { return w && w->descriptor() ? w->descriptor()->typeCode : 0; }

bool StoresList::sameWeapon(CEntity* a, CEntity* b) const {
    return a && b && subtypeOf(a) == subtypeOf(b) && nameOf(a) == nameOf(b);
}

bool StoresList::playerOwned(const WeaponStation& s) const {
    return s.owner() && playerEntity && s.owner()->descriptor() && playerEntity->descriptor() &&
           s.owner()->descriptor()->id == playerEntity->descriptor()->id;
}

void StoresList::addStation(const StationRecord& record, const EntityId& ownerId, int index) {
    if (index < 0 || index >= kStations) return;
    CEntity* owner = EntityRegistry::findById(ownerId);
    // When a pylon above this index is already filled, the parts attached to the model are cleared
    // first; _partsCleared lets this happen once in the life of the list.
    if (!_partsCleared && owner && owner->cockpit()) {
        for (int j = index + 1; j <= 10; ++j)
            if (_stations[size_t(j)]) {
                if (auto* a = dynamic_cast<AircraftArticulation*>(owner->articulation())) a->clearAttachedParts();
                _partsCleared = 1;
                break;
            }
    }
    _stations[size_t(index)].reset();
    if (record.quantity == 0) return;
    // Eleven hardpoints (the sample tables list no count per type): 0..5 lie on the left.
    const int n = 11;
    // With 11 hardpoints n / 2 is 5: index 5 gives 6 > 5 and is left, index 6 gives 5 > 5 and is
    // right, as are the gun and countermeasure slots.
    const bool left = n - index > n / 2;
    const int type = owner && owner->descriptor() ? owner->descriptor()->typeCode : 0;
    if (record.subType == WeaponSubtype::GunBullet && type == 215) return;
    _stations[size_t(index)] = std::make_unique<WeaponStation>(index, left);
    _stations[size_t(index)]->load(record, ownerId, &_entityCounter);
    // Stations loaded after setUnlimited take over its setting here; chaff and flares are left out
    // in both places.
    if (_unlimited && record.subType != WeaponSubtype::Chaff && record.subType != WeaponSubtype::Flare)
        _stations[size_t(index)]->setUnlimited(true);
}

CEntity* StoresList::getSelectedStation() {
    if (!station(_selected)) {
        int first = -1;
        for (int j = 0; j <= 12 && first < 0; ++j)
            if (_stations[size_t(j)]) first = j;
        if (first < 0) return nullptr;
        _selected = first;
    }
    WeaponStation* s = station(_selected);
    if (_selected == 12 || _selected == 13) return s->getWeaponEntity();
    // After a release the selection jumps to the loaded station with the same weapon that lies
    // farthest from the slot just used. If slot 2 released and slots 4 and 8 match, the distances
    // are 2 and 6, so 8 is chosen; on equal distances the lower index wins. Without a match the
    // selection stays.
    if (_selected == _lastReleased && _justReleased) {
        CEntity* w = s->getWeaponEntity();
        int best = 0, chosen = -1;
        for (int j = 0; j <= 11; ++j) {
            WeaponStation* c = station(j);
            if (!c || c->count() <= 0 || !sameWeapon(c->getWeaponEntity(), w)) continue;
            const int d = std::abs(_lastReleased - j);
            if (d > best) best = d, chosen = j;
        }
        if (chosen >= 0) _selected = chosen;
    }
    _justReleased = 0;
    s = station(_selected);
    CEntity* w = s->getWeaponEntity();
    if (MWeapon::stationClass(w) == 2) _lastAirToAir = _selected;
    else _lastAirToGround = _selected;
    return w;
}

CEntity* StoresList::getCurrentStation() {
    WeaponStation* s = currentStation();
    return s ? s->getWeaponEntity() : nullptr;
}

bool StoresList::selectStation(int index) {
    if (index == _selected || !station(index)) return false;
    if (subtypeOf(station(index)->getWeaponEntity()) == WeaponSubtype::Shell) return false;
    _selected = index;
    _justReleased = 0;
    return true;
}

// Searches slots 0..11 as a ring, from the one after the selection, for a different weapon of the
// class. A loaded match is taken at once; an empty one is kept in found as a fallback. On the
// player's own stations names already visited are skipped, so repeated calls walk through the
// weapons.
void StoresList::selectNext(int weaponClass, bool allowClassZero) {
    const bool changed = weaponClass != _lastClass;
    _lastClass = weaponClass;
    int j = _selected + 1;
    // A new class, or a selection at slot 11 or beyond, restarts at slot 0 with an empty visited
    // list.
    if (j >= 12 || changed) {
        j = 0;
        for (std::string& n : _visitedNames) n.clear();
        _visitedCount = 0;
    }
    WeaponStation* current = station(_selected);
    CEntity* currentWeapon = current ? current->getWeaponEntity() : nullptr;
    auto visit = [&](const std::string& name) {
        if (isVisitedName(name) || _visitedCount >= kStations) return;
        _visitedNames[size_t(_visitedCount++)] = name;
    };
    auto settle = [&](int k) {
        _selected = k;
        if (weaponClass == 2) _lastAirToAir = k;
        else _lastAirToGround = k;
        _justReleased = 0;
    };
    int found = -1;
    for (int step = 0; step < 12; ++step, j = (j + 1) % 12) {
        WeaponStation* s = station(j);
        if (!s) continue;
        CEntity* w = s->getWeaponEntity();
        if (!w || subtypeOf(w) == WeaponSubtype::Shell) continue;
        if (sameWeapon(w, currentWeapon)) continue;
        const std::string name = nameOf(w);
        const bool player = playerOwned(*s);
        if (isVisitedName(name) && player) continue;
        const int c = MWeapon::stationClass(w);
        if (c != weaponClass && !(c == 0 && allowClassZero)) continue;
        found = j;
        if (s->count() > 0) {
            visit(name);
            settle(j);
            return;
        }
        if (!player) continue;
        // An empty station of the player ends the search only when no other slot still has the
        // same weapon; otherwise the search goes on.
        bool elsewhere = false;
        for (int k = 0; k < kStations && !elsewhere; ++k) {
            WeaponStation* o = station(k);
            elsewhere = o && k != j && o->count() > 0 && sameWeapon(o->getWeaponEntity(), w);
        }
        if (elsewhere) continue;
        visit(name);
        break;
    }
    if (found >= 0) settle(found);
}

void StoresList::selectNextAirToGround(bool allowClassZero) {
    selectNext(3, allowClassZero);
    _lastAirToGround = _selected;
}

void StoresList::selectNextAirToAir(bool allowClassZero) {
    selectNext(2, allowClassZero);
    _lastAirToAir = _selected;
}

int StoresList::selectedWeaponCount() {
    WeaponStation* s = currentStation();
    if (!s) return 0;
    CEntity* w = getSelectedStation();
    if (!w) return 0;
    // getSelectedStation may have moved the selection, so the station is fetched again to match w.
    s = currentStation();
    const std::string name = nameOf(w);
    return countWeapons(s->subtype(), name.c_str());
}

int StoresList::countWeapons(int32_t subtype, const char* name) const {
    int n = 0;
    for (const auto& s : _stations) {
        if (!s) continue;
        CEntity* w = s->getWeaponEntity();
        if (subtypeOf(w) != subtype) continue;
        if (name && nameOf(w) != name) continue;
        n += s->count();
    }
    return n;
}

int StoresList::countByClass(int weaponClass) const {
    int n = 0;
    for (const auto& s : _stations)
        if (s && MWeapon::stationClass(s->getWeaponEntity()) == weaponClass) n += s->count();
    return n;
}

// A missing station leaves the earlier release record untouched. Index and mark are set together
// because getSelectedStation balances only while the released slot is still selected.
void StoresList::markReleased(int index) {
    if (index == -1) index = _selected;
    WeaponStation* s = station(index);
    if (!s) return;
    s->consume();
    _lastReleased = index;
    _justReleased = 1;
}

void StoresList::refill() {
    // A multiplayer host refills only in game type 7, and not at all without a player table. Other
    // machines and single player pass this test.
    if (isMultiplayerHost() && (!multiplayerPlayers() || multiplayerPlayers()->gameType() != 7)) return;
    for (auto& s : _stations)
        if (s) s->refill();
}

void StoresList::setUnlimited(bool on) {
    for (auto& s : _stations) {
        if (!s) continue;
        const int32_t c = s->record().subType;
        if (c != WeaponSubtype::Chaff && c != WeaponSubtype::Flare) s->setUnlimited(on);
    }
    _unlimited = on ? 1 : 0;
}

bool StoresList::isVisitedName(const std::string& name) const {
    for (const std::string& n : _visitedNames)
        if (n == name) return true;
    return false;
}

// On a miss index keeps the caller's value, so preset it to tell a miss from an attach point at
// zero.
Vec3 StoresList::findStationOf(const EntityId& id, int& index) const {
    for (int i = 0; i < kStations; ++i)
        if (_stations[size_t(i)] && _stations[size_t(i)]->holdsEntity(id)) {
            index = i;
            return _stations[size_t(i)]->attachPoint();
        }
    return Vec3();
}
