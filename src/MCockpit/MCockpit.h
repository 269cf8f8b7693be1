#pragma once
#include <array>
// The aircraft-systems component of a controlled aircraft; executes most game-event commands.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"
#include "MCockpit/EngineComponent.h"
#include "MCockpit/StationRecord.h"
#include "MCockpit/Sms.h"
#include "MCockpit/TargetTracker.h"

class CEntity;
struct GameEventPayload;

class MCockpit {
public:
    enum FlightPhase { OnGround = 0, Airborne = 1 };
    static constexpr int kDamageTypes = 38;

    explicit MCockpit(CEntity* owner);
    virtual ~MCockpit();
    MCockpit(const MCockpit&) = delete;
    MCockpit& operator=(const MCockpit&) = delete;

    // Executes a game-event command; the command ids mean what the dispatcher gives them.
    virtual void handleCommand(int id, const GameEventPayload* payload, int flags);
    // The player's stick, throttle and pedals (commands 1, 4, 5, 6, 9, 10); false for others.
    bool handlePlayerFlightCommand(int id, const GameEventPayload* payload);

    // Lifecycle; state 3 after start, 0 after stop.
    virtual void start();
    virtual void stop();
    virtual void reset();
    int state() const { return _state; }

    // A text line on the cockpit display.
    virtual void displayTextMessage(const char* text, int colour, int, int);
    const std::vector<std::string>& textMessages() const { return _texts; }
    // Stored by identity; null clears it.
    void setDesignatedEntity(CEntity* entity);
    CEntity* designatedEntity() const;
    // The debug sub-codes 4, 12, 25, 27 and 28 of game event 121.
    virtual void handleCheat(const GameEventPayload* payload);
    // The tactical display's range: 10, 20, 40, 80 round, up or down; anything else becomes 20.
    void stepGunPageScale(bool up);
    int gunPageScale() const { return _gunPageScale; }
    // Damage localisation of the aircraft systems.
    virtual void applyDamage(float damage, const EntityId& attacker);
    // A damage type (1..38) on the aircraft systems; 10 is a collapsed gear leg.
    virtual void applyDamage(int type);
    int damageCount(int type) const { return type >= 1 && type <= kDamageTypes ? _damageTypes[type - 1] : 0; }
    // The landing-gear handling's state, 0 to 3.
    int32_t landingGearState() const { return _gearState; }
    void setLandingGearState(int32_t state) { _gearState = state; }
    Sms* getSms() { return _smsReplacement ? _smsReplacement : &_sms; }
    // Another stores management in place of the cockpit's own (not owned; null restores it).
    void replaceSms(Sms* sms) { _smsReplacement = sms; }
    TargetTracker* targetTracker() { return _trackerReplacement ? _trackerReplacement : &_tracker; }
    void replaceTargetTracker(TargetTracker* tracker) { _trackerReplacement = tracker; }
    // The entity relative to the aircraft now: the angle between the entity's heading and the
    // line of sight from the aircraft to it (0 with the aircraft right behind it), in radians
    // within (-pi, pi]; 0 for no entity.
    float relativeGeometryTo(CEntity* entity) const;
    // How fast the aircraft and the entity close on each other now; 0 for no entity.
    float closingVelocity(CEntity* entity) const;
    // The fuel component's reading: always 100.
    float fuelLeft() const { return 100.0f; }
    // The navigation's current waypoint.
    int navigationWaypoint() const { return _navigationWaypoint; }
    void setNavigationWaypoint(int index) { _navigationWaypoint = index; }
    // Set while an air refuelling is under way.
    bool refuelingActive() const { return _refuelingActive != 0; }
    void setRefuelingActive(bool on) { _refuelingActive = on ? 1 : 0; }
    uint8_t twoSeat() const { return _twoSeat; }
    void setTwoSeat(uint8_t on) { _twoSeat = on; }
    EngineComponent& engine() { return _engine; }
    // A brain-controlled aircraft's cockpit at mission load.
    void init() { ++_initCount; }
    int initCount() const { return _initCount; }
    // A mission station (0..13: eleven weapon stations, gun, chaff, flare) for the stores.
    void loadStation(const StationRecord& record, int station);
    // The record of a station; an empty record outside 0..13 or when none was loaded.
    StationRecord loadedStation(int station) const;
    // The kills and deaths display of a multiplayer game.
    void showScore(int kills, int deaths);
    // The entity the cockpit targets, or the null identity.
    const EntityId& getLockedTarget() const { return _lockedTarget; }
    void setLockedTarget(const EntityId& id) { _lockedTarget = id; }
    void setCockpitViewActive(int on) { _cockpitViewActive = on; }
    int cockpitViewActive() const { return _cockpitViewActive; }
    // The linked units told of the owner's loss, the sub-component restarted after a revival,
    // the refuelling told that its tanker is lost.
    virtual void notifyLinkedUnits() {}
    virtual void restartSubComponent() {}
    virtual void onTankerLost() {}
    void setViewMode(int32_t mode) { _viewMode = mode; }

    // 0 while the aircraft is on the ground, 1 airborne, 2 a further phase.
    int32_t flightPhase() const { return _flightPhase; }
    void setFlightPhase(int32_t phase) { _flightPhase = phase; }
    int32_t viewMode() const { return _viewMode; }
    CEntity* owner() const { return _owner; }

private:
    CEntity* _owner;
    int32_t _viewMode = 0;
    int32_t _flightPhase = OnGround;
    int _state = 0;
    std::vector<std::string> _texts;
    EntityId _designated;
    EntityId _lockedTarget;
    int _gunPageScale = 20;
    int _cockpitViewActive = 1;
    int32_t _gearState = 0;
    int _damageTypes[kDamageTypes] = {};
    Sms _sms;
    Sms* _smsReplacement = nullptr;
    TargetTracker _tracker{_owner};
    TargetTracker* _trackerReplacement = nullptr;
    int _navigationWaypoint = 0;
    uint8_t _refuelingActive = 0;
    uint8_t _twoSeat = 0;
    EngineComponent _engine;
    std::array<StationRecord, kMissionStationCount> _missionStations{};
    int _initCount = 0;
};
