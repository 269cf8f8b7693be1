#pragma once
// The stores management of a controlled aircraft: what hangs on its eleven stations and the
// weight and drag they add.
#include <array>
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MCockpit/StoresList.h"
#include "kernel/Vec3.h"

class CEntity;
class Pose;

// The three numbers of a weapon's launch zone: maximum range first, minimum range third.
struct LaunchZone {
    float maxRange = 0.0f;
    float optimumRange = 0.0f;
    float minRange = 0.0f;
};

class Sms {
public:
    virtual ~Sms() = default;

    static constexpr int kStationCount = 11;
    static constexpr int32_t kExternalTank = 670;

    struct Station {
        Vec3 pylon;  // sim body axes
        float weight = 0.0f;  // lb, per item
        float drag = 0.0f;
        int32_t quantity = 0;
        int32_t typeCode = 0;
    };

    // Sums the weight and drag of the stores; external fuel tanks are counted apart.
    void computeStoresLoad();

    // Fires the selected weapon at the target. The release itself belongs to the weapons; the
    // stores management keeps the count and the last target asked for.
    virtual void fireSelectedWeapon(CEntity* target);

    // The selections of the brain's weapon actions: the next station of a kind (2 air-to-air,
    // 3 air-to-ground missile) or the station of a weapon category (350..390). Ripple size is
    // kept to 1..14 and ripple space to 10..200 ms. True when the selected station holds stores;
    // the weapon stations hold no weapon entities yet, so every selection fails.
    virtual bool selectStation(int kind, int rippleSize, int rippleSpace);
    virtual bool selectWeaponCategory(int category, int rippleSize, int rippleSpace);
    int rippleSize() const { return _rippleSize; }
    int rippleSpace() const { return _rippleSpace; }
    // The type code of the selected weapon (565 gun, 580 tail-heat missile, ...), 0 when none.
    virtual int32_t selectedWeaponType() const { return 0; }
    // Releases stores of a weapon code (540 chaff, 550 flares).
    virtual void releaseStores(int32_t code, CEntity* target, int count);
    int releases(int32_t code) const { return code == kChaff ? _chaffReleases : code == kFlare ? _flareReleases : 0; }
    // Drops the external fuel tanks once.
    virtual void dropFuelTanks();
    bool tanksDropped() const { return _tanksDropped; }
    // The selected weapon's launch zone against the target; the defaults without a station.
    virtual LaunchZone launchZone(const Pose& pose, const Vec3& velocity, CEntity* target) const;
    // The stations' weapon entities, and the fuel-tank station.
    virtual StoresList& storesList() { return _storesList; }
    virtual StoresStation& fuelTankStation() { return _fuelTankStation; }

    // The ECM, the gun and the weapons as damage leaves them; until the stores carry an ECM
    // pod there is none.
    virtual bool hasEcm() const { return false; }
    // The radar's mode or target changed: every semi-active radar missile in flight loses its
    // guidance. Until the weapons guide on the radar there is nothing to drop; counted.
    virtual void dropMissileGuidance() { ++_guidanceDrops; }
    int guidanceDrops() const { return _guidanceDrops; }
    void failEcm() { _ecmFailed = true; }
    bool ecmFailed() const { return _ecmFailed; }
    void disableGun() { _gunDisabled = true; }
    bool gunDisabled() const { return _gunDisabled; }
    void disableWeapons() { _weaponsDisabled = true; }
    bool weaponsDisabled() const { return _weaponsDisabled; }
    // A release or a bay-door movement under way.
    virtual bool isBusy() const { return false; }

    static constexpr int32_t kChaff = 540;
    static constexpr int32_t kFlare = 550;
    int fireRequests() const { return _fireRequests; }
    const EntityId& lastFireTarget() const { return _lastFireTarget; }

    Station& station(int i) { return _stations[static_cast<size_t>(i < 0 ? 0 : (i >= kStationCount ? kStationCount - 1 : i))]; }
    const std::array<Station, kStationCount>& stations() const { return _stations; }
    float storesWeight() const { return _storesWeight; }
    float storesDrag() const { return _storesDrag; }
    float tankWeight() const { return _tankWeight; }
    int loadComputations() const { return _computations; }

private:
    std::array<Station, kStationCount> _stations{};
    float _storesWeight = 0.0f, _storesDrag = 0.0f, _tankWeight = 0.0f;
    int _computations = 0;
    int _fireRequests = 0;
    EntityId _lastFireTarget = nullEntityId;
    int _rippleSize = 1;
    int _rippleSpace = 10;
    int _chaffReleases = 0;
    int _flareReleases = 0;
    int _guidanceDrops = 0;
    bool _tanksDropped = false;
    bool _ecmFailed = false;
    bool _gunDisabled = false;
    bool _weaponsDisabled = false;
    StoresList _storesList;
    StoresStation _fuelTankStation{this};
};
