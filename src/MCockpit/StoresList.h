#pragma once
// The fourteen weapon stations of a controlled aircraft (0..10 pylons, 11 the gun, 12 chaff,
// 13 flares): which station and weapon are selected, the selection cycles by weapon class,
// the left/right balance of releases, and the counts the cockpit, the brain and the scripts
// read. The brain's calls are virtual so its tests can stand in their own stores.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "CEntity/EntityId.h"
#include "MCockpit/StationRecord.h"
#include "MCockpit/WeaponStation.h"
#include "kernel/Vec3.h"

class CEntity;
class Sms;

class StoresList {
public:
    static constexpr int kStations = 14;
    static constexpr int kGun = 11, kChaff = 12, kFlare = 13;

    StoresList() = default;
    virtual ~StoresList();
    StoresList(const StoresList&) = delete;
    StoresList& operator=(const StoresList&) = delete;

    // The station of one loadout entry (an index outside 0..13 is ignored).
    void addStation(const StationRecord& record, const EntityId& ownerId, int index);
    WeaponStation* station(int index) const {
        return index >= 0 && index < kStations ? _stations[size_t(index)].get() : nullptr;
    }
    WeaponStation* currentStation() const { return station(_selected); }
    WeaponStation* lastReleasedStation() const { return station(_lastReleased); }
    // The weapon of the selected station after normalising the selection (moving to the first
    // loaded station when it is empty, and balancing left and right after a release); null
    // when nothing is loaded.
    virtual CEntity* getSelectedStation();
    // The current station's weapon, or null.
    virtual CEntity* getCurrentStation();
    // True when the selection changed (not the current index, an empty slot or shells).
    bool selectStation(int index);
    void selectNext(int weaponClass, bool allowClassZero);
    void selectNextAirToGround(bool allowClassZero);
    void selectNextAirToAir(bool allowClassZero);
    int selectedWeaponCount();
    // The stores of the selected station's weapon subtype and name.
    virtual int countWeaponsOfSelected() const { return const_cast<StoresList*>(this)->selectedWeaponCount(); }
    // The count of the stations whose weapon has the subtype (and, with a name, that name).
    virtual int countWeapons(int32_t subtype) const { return countWeapons(subtype, nullptr); }
    int countWeapons(int32_t subtype, const char* name) const;
    int countByClass(int weaponClass) const;
    // -1: the selected station.
    void markReleased(int index);
    void refill();
    void setUnlimited(bool on);
    bool isVisitedName(const std::string& name) const;
    // The attach point of the first station holding the entity (index out), else zero.
    Vec3 findStationOf(const EntityId& id, int& index) const;
    int selected() const { return _selected; }
    int lastReleased() const { return _lastReleased; }
    bool justReleased() const { return _justReleased != 0; }

private:
    static std::string nameOf(CEntity* weapon);
    static int32_t subtypeOf(CEntity* weapon);
    bool sameWeapon(CEntity* a, CEntity* b) const;
    bool playerOwned(const WeaponStation& s) const;

    int32_t _unlimited = 0;
    int32_t _partsCleared = 0;
    std::array<std::unique_ptr<WeaponStation>, kStations> _stations;
    int _selected = 0;
    int _lastAirToAir = 0, _lastAirToGround = 0;
    int _lastReleased = 0;
    int32_t _entityCounter = 0;
    int32_t _justReleased = 0;
    std::array<std::string, kStations> _visitedNames;
    int _visitedCount = 0;
    int _lastClass = 0;
};

class StoresStation {
public:
    explicit StoresStation(const Sms* sms) : _sms(sms) {}
    virtual ~StoresStation() = default;
    // True when no external fuel tank hangs on the aircraft or the tanks were dropped.
    virtual bool isEmpty() const;

private:
    const Sms* _sms;
};
