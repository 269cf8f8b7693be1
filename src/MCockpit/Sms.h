#pragma once
// The stores management of a controlled aircraft: its fourteen stations (StoresList), the
// weapon the pilot or the brain asked for, the ripple settings, releases and gun bursts under
// way, failures, countermeasures, jettison, and the weight the stores add. Releases and the gun
// run on scheduled events (HandleBombUsingEvent, HandleGunUsingEvent, BayDoorEvent).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"
#include "MCockpit/CockpitComponent.h"
#include "MCockpit/StoresList.h"
#include "MCockpit/WeaponAim.h"
#include "kernel/IntervalTimer.h"
#include "kernel/Vec3.h"
#include "visuals/GraphicObject.h"

class CEntity;
class Pose;

// The three numbers of a weapon's launch zone: maximum range first, minimum range third.
struct LaunchZone {
    float maxRange = 0.0f;
    float optimumRange = 0.0f;
    float minRange = 0.0f;
};

class Sms : public CockpitComponent {
public:
    Sms() = default;
    ~Sms() override;

    static constexpr int kStationCount = 11;
    static constexpr int32_t kExternalTank = 670;
    static constexpr int32_t kChaff = 540;
    static constexpr int32_t kFlare = 550;
    static constexpr double kFirstBombLead = 0.9;  // s of time to go
    static constexpr float kReleaseCone = 0.5f;  // cos 60 degrees
    static constexpr float kTerrainMargin = 2.0f;  // m

    // The weight record of one pylon as the flight model takes it.
    struct Station {
        Vec3 pylon;  // sim body axes
        float weight = 0.0f;  // lb, per item
        float drag = 0.0f;
        int32_t quantity = 0;
        int32_t typeCode = 0;
    };

    void start() override;
    void stop() override;
    void init() override;
    void reset() override;
    bool update() override;

    // One loadout entry onto its station (the mission loader, through the cockpit).
    void addStore(const StationRecord& record, int station);
    // Sums the weight and drag of the stores on pylons 0..10 (external fuel tanks apart) and
    // hands them, with the fuel, to the aircraft's motion: drag left (19) and right (18), stores
    // (21, whole kilograms), the engine component's fuel (26, pounds as it holds it) and the
    // tanks (20, kilograms).
    void computeStoresLoad();
    float dragLeft() const { return _dragLeft; }
    float dragRight() const { return _dragRight; }

    // The brain's and autopilot's release of the selected weapon at the target.
    virtual void fireSelectedWeapon(CEntity* target);
    // 1 when accepted (the pilot passes aiRequest 0).
    int requestRelease(CEntity* target, int aiRequest, bool useBayDoors);
    // The pilot let go of the release button.
    void endRelease();
    // 1 when a store left its station. For chaff and flares count is the AI request value.
    virtual int releaseStores(int32_t subtype, CEntity* target, int aiRequest);
    int releases(int32_t code) const { return code == kChaff ? _chaffReleases : code == kFlare ? _flareReleases : 0; }

    // The brain's selections: the next station of a class (selectNextOfClass) or the station of
    // a weapon category (350..390). Ripple quantity kept to 1..14 and interval to 10..200 ms.
    virtual bool selectStation(int weaponClass, int quantity, int intervalMs) {
        return selectNextOfClass(weaponClass, quantity, intervalMs) != 0;
    }
    int selectNextOfClass(int weaponClass, int quantity, int intervalMs);
    virtual bool selectWeaponCategory(int category, int quantity, int intervalMs);
    void selectNextAirToAir();
    void selectNextAirToGround();
    int rippleSize() const { return _aiRippleQuantity; }
    int rippleSpace() const { return _aiRippleIntervalMs; }
    // The pilot's ripple settings.
    void setRipple(int quantity, int intervalMs);
    static void clampRipple(int& quantity, int& intervalMs, float& seconds);
    int rippleQuantity() const { return _rippleQuantity; }
    int rippleIntervalMs() const { return _rippleIntervalMs; }
    float rippleInterval() const { return _rippleInterval; }
    int selectedWeaponCount() { return _stores.selectedWeaponCount(); }
    // The type code of the selected weapon (565 gun, 580 tail-heat missile, ...), 0 when none.
    virtual int32_t selectedWeaponType() const;

    // The gun: the first bullet at once, then one every 0.2 s (an AI burst for its quantity).
    int startGun(CEntity* target, int aiRequest);
    void stopGun(bool notify);
    // Whether this machine drives the stations (set by the aircraft's network control).
    void setStationsLocal(int local) { _stationsLocal = local ? 1 : 0; }
    int stationsLocal() const { return _stationsLocal; }
    int fireGunBurst(CEntity* target, int aiRequest);
    // Where the bullet goes (the boresight 4635 m out, raised by the gun angle in the cockpit
    // view; the ballistic point on the air-to-ground gun page) and what it may hit; handed to
    // the bullet.
    void aimGunBullet(CEntity* bullet, CEntity* target, int aiRequest);
    // Every 0.5 s: the entities near the muzzle, nearest first, the locked target ahead of
    // them when within twice the aim distance; up to 10 candidates. None between scans.
    void scanGunTargets(const Vec3& muzzle, const Vec3& aimPoint, double time, GunBulletAim& aim);
    // The player's gun force feedback stops (subtype 565 only).
    void stopGunFeedback(int32_t subtype);
    // The gun's sound: the slot on the aircraft's sound emitter, -1 when none plays.
    int gunSound() const { return _gunSound; }
    static uint32_t gunSoundId(bool fastGun, int aircraftType);
    bool gunFiring() const { return _gunFiring != 0; }
    bool hasFastGun() const { return _fastGun != 0; }

    void setUnlimitedWeapons(bool on);
    void reloadStores();
    // Drops the external fuel tanks once.
    virtual void dropFuelTanks() { jettisonFuelTanks(); }
    void jettisonFuelTanks();
    void jettisonBombs();
    bool tanksDropped() const { return _tanksJettisoned != 0; }
    bool fuelTanksGone() const { return _tanksJettisoned || !_hasFuelTanks; }
    bool bombsJettisoned() const { return _bombsJettisoned != 0; }
    // The selected weapon's launch zone against the target; the defaults without a station.
    virtual LaunchZone launchZone(const Pose& pose, const Vec3& velocity, CEntity* target) const;
    virtual StoresList& storesList() { return _stores; }
    virtual StoresStation& fuelTankStation() { return _fuelTankStation; }
    // The carried stores as the display draws them under the aircraft (pylons 0..10, one entry
    // per store at its rack place), while the stores-visible preference is on.
    const std::vector<StoreEntry>* storeEntries();
    void showStores(bool on);

    // The ECM, the gun and the weapons as damage leaves them.
    virtual bool hasEcm() const;
    bool activateEcm();
    void failEcm() {
        _ecmFailed = 1;
        _ecmOn = 0;
    }
    bool ecmFailed() const { return _ecmFailed != 0; }
    bool ecmOn() const { return _ecmOn != 0; }
    void switchEcmOff() {
        if (!_ecmFailed) _ecmOn = 0;
    }
    void disableGun();
    bool gunDisabled() const { return _gunFailed != 0; }
    void disableWeapons() { _weaponsFailed = 1; }
    bool weaponsDisabled() const { return _weaponsFailed != 0; }
    // A release or a gun burst under way.
    virtual bool isBusy() const { return _releasing != 0 || _gunFiring != 0; }
    bool releasing() const { return _releasing != 0; }
    int rippleLeft() const { return _rippleLeft; }
    const Vec3& ripplePoint(int i) const { return _ripplePoints[size_t(i < 0 ? 0 : i > 20 ? 20 : i)]; }
    // The impact point of the ripple store `left` of `quantity` (the first call lays the line).
    Pose computeRipplePoints(const Vec3& aimPoint, int left, int quantity, int spacing, double time);
    // The radar's mode or target changed: every semi-active radar missile in flight loses its
    // guidance.
    virtual void dropMissileGuidance();
    int guidanceDrops() const { return _guidanceDrops; }
    // The carrier of the aircraft's targeting sensor: its pod store, or the aircraft itself for
    // types with a built-in one; null without one. Cached until the next start.
    bool hasTargetingPod() const;
    CEntity* getTargetingPod();
    const std::vector<EntityId>& semiActiveMissiles() const { return _semiActiveMissiles; }

    // The weapon released last (not chaff, flares or the gun), or null.
    // The time the weapon released last still flies (s), the display's weapon time: 0 without a
    // radar or emitter-seeker target, and for gun rounds and mines.
    double weaponTime() const;
    CEntity* lastReleasedWeapon() const;
    int fireRequests() const { return _fireRequests; }
    const EntityId& lastFireTarget() const { return _lastFireTarget; }
    Station& station(int i) { return _stations[static_cast<size_t>(i < 0 ? 0 : (i >= kStationCount ? kStationCount - 1 : i))]; }
    const std::array<Station, kStationCount>& stations() const { return _stations; }
    float storesWeight() const { return _storesWeight; }
    float storesDrag() const { return _storesDrag; }
    float tankWeight() const { return _tankWeight; }
    int loadComputations() const { return _computations; }

    // The name the stores page shows for a weapon ("NAPLAM" is listed as "BLU-27").
    static std::string displayedName(const std::string& weaponName);
    // The shared release-button flag of every stores management.
    static bool releaseButtonHeld();

private:
    CEntity* aircraft() const;
    bool isPlayer() const;
    void sumStoresLoad();
    void sendToMotion(int type, float value, double time);
    void prepareLaunch(CEntity* weapon, CEntity* target, int aiRequest, double time);
    Pose launchPose(const Vec3& storePosition, double time, Vec3& velocity) const;
    WeaponAim defaultAim(CEntity* weapon, double time) const;
    // Where the pilot's bomb goes: the bombing page's cue point while the cue is up, else its
    // impact point; without the page, where a bomb released now hits.
    Vec3 pilotBombPoint(double time) const;
    // Where the brain's bomb goes: the target led by its speed over the bomb's flight, or
    // where a bomb released now hits.
    Vec3 aiBombPoint(CEntity* target, double time) const;
    // The television missile's aim from the current designation.
    WeaponAim designatedAim(CEntity* weapon, double time) const;
    // The laser or satellite bomb's point: the spot or the stored target when it agrees with
    // the page's point, else that point.
    Vec3 guidedBombPoint(int32_t subtype, double time) const;
    // The pilot's missile: 1 with the aim on the cockpit's locked target (its place at the
    // time), 0 without a lock (the missile then takes the default aim).
    int missileLaunchQuality(WeaponAim& aim, int page, double time) const;
    // The level factor of the countermeasures: 1.0 for side 1, else by the enemy level.
    float levelFactor() const;
    // Chaff or a flare lures the missiles launched at the aircraft, in the tracker's order.
    void decoyMissiles(CEntity* countermeasure, int32_t subtype, double time);
    std::vector<EntityId> closingMissiles() const;
    void afterRelease(int station);
    // The pilot's ripple store is not let go: the release is not permitted, or the first bomb
    // waits for the time to go of the release cue.
    bool pilotHoldsRelease(double time) const;
    // The pilot's ripple of bombs ended: the bombing page's released flag and blink.
    void pilotRippleEnded(bool triggerLetGo);

    StoresList _stores;
    int32_t _unlimitedWeapons = 0, _ecmFailed = 0, _gunFailed = 0, _weaponsFailed = 0;
    int32_t _gunSound = -1;
    int32_t _releasing = 0, _gunFiring = 0;
    int32_t _stationsLocal = 1;
    int32_t _lockFreeLaunch = 1;
    int32_t _tanksJettisoned = 0, _bombsJettisoned = 0, _hasFuelTanks = 0, _fastGun = 0, _ecmOn = 0, _ecmPresent = 0;
    int _rippleLeft = 0, _rippleQuantity = 2, _rippleIntervalMs = 10;
    float _rippleInterval = 0.3f;
    int _aiRippleLeft = 0, _aiRippleQuantity = 1, _aiRippleIntervalMs = 10;
    float _aiRippleInterval = 0.1f;
    std::array<Vec3, 21> _ripplePoints{};
    double _lastReleaseEnd = 0.0;
    std::vector<EntityId> _semiActiveMissiles;
    EntityId _targetingPod;
    bool _hasTargetingPodEntity = false;
    uint32_t _gunEvent = 0, _rippleEvent = 0;
    float _scanRadius = 0.0f;
    Vec3 _scanCentre;
    std::vector<CEntity*> _gunCandidates;
    IntervalTimer _gunScanTimer{0.5f};

    std::array<Station, kStationCount> _stations{};
    float _storesWeight = 0.0f, _storesDrag = 0.0f, _tankWeight = 0.0f, _dragLeft = 0.0f, _dragRight = 0.0f;
    int _computations = 0;
    int _fireRequests = 0;
    EntityId _lastFireTarget = nullEntityId;
    EntityId _lastReleased;
    int _chaffReleases = 0;
    int _flareReleases = 0;
    int _guidanceDrops = 0;
    std::vector<StoreEntry> _storeEntries;
    StoresStation _fuelTankStation{this};
};
