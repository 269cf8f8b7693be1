#pragma once
// The aircraft-systems component of a controlled aircraft: owns the sub-components, runs their
// lifecycle and two periodic updates, executes the numbered pilot and simulation commands,
// applies damage, plays the cockpit's sounds and texts and relays its state to the other
// players. Sounds, texts and the display feed act only for the local player's own aircraft.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"
#include "MCockpit/CockpitComponent.h"
#include "MCockpit/CockpitIndicators.h"
#include "MCockpit/EngineComponent.h"
#include "MCockpit/NavigationComponent.h"
#include "MCockpit/Radar.h"
#include "MCockpit/Sms.h"
#include "MCockpit/SoundId.h"
#include "MCockpit/StationRecord.h"
#include "MCockpit/TargetTracker.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/IntervalTimer.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class BombingPage;
class CEntity;
class DesignationObject;
class LaserDesignation;
class RefuelingComponent;
struct RefuelGuidance;
class TvDesignation;
class CockpitPage;
struct GameEventPayload;
struct MotionInput;

// What the cockpit tells the listeners of each command (record type 10).
class CockpitCommandRecord : public GameEventRecord {
public:
    static constexpr int kEventId = 10;
    CockpitCommandRecord(CEntity* entity, int command, intptr_t first, intptr_t second, double when)
        : GameEventRecord(kEventId, entity), command(command), first(first), second(second) {
        value = command;
        time = when;
    }
    int command;
    intptr_t first;
    intptr_t second;
};

// What the player's cockpit tells the listeners when it gains or loses a threat (record type
// 30): the radar or launcher, and the missile in flight when it is one.
class ThreatEventRecord : public GameEventRecord {
public:
    static constexpr int kEventId = 30;
    ThreatEventRecord(CEntity* aircraft, CEntity* threat, CEntity* missile, bool added)
        : GameEventRecord(kEventId, aircraft), threat(threat), missile(missile), added(added) {
        value = added ? 1 : 0;
    }
    CEntity* threat;
    CEntity* missile;  // null for a radar
    bool added;
};

class MCockpit : public CockpitComponent {
public:
    enum FlightPhase { OnGround = 0, Airborne = 1 };
    static constexpr int kDamageTypes = 38;
    static constexpr int kHandleCount = 13;
    // Warning lights.
    enum Light {
        kMalfunctionLight = 0, kLeftFireLight = 1, kRightFireLight = 2, kAirLockLight = 3, kSurfaceLockLight = 4,
        kSpeedBrakeLight = 5, kEcmLight = 6, kAutopilotLight = 8, kGearDownLight = 9, kGearTransitLight = 10
    };
    // Roles of the kept voice handles and the owned event handles.
    enum Voice { kStallVoice = 0, kMissileLaunchVoice = 1, kSpeedBrakeVoice = 2, kOverGVoice = 3, kGStrainVoice = 4 };
    enum OwnedEvent { kAltitudeWarningEvent = 0, kDiveWarningEvent = 1 };
    // One smoothed stick axis: start + coefficient x (t - start time)^2 until the ramp time.
    struct StickRamp {
        float start = 0.0f;
        float target = 0.0f;
        float coefficient = 0.0f;
        double startTime = 0.0;
        bool finished = true;
        void aimAt(float newTarget, double now);
        float valueAt(double now);
    };
    // A laser spot: where it is and the entity it lies on, if any.
    struct SpotRecord {
        Pose pose;
        EntityId entity;
        float weight = 1.0f;
    };

    explicit MCockpit(CEntity* owner);
    ~MCockpit() override;
    MCockpit(const MCockpit&) = delete;
    MCockpit& operator=(const MCockpit&) = delete;

    // Lifecycle. The status is the component status (1 ready, 2 running, 3 stopped, 4 updated).
    void start() override;
    void stop() override;
    void init() override;
    void reset() override;
    bool update() override;
    int state() const { return _status; }

    // Executes a command (a numbered game event) with its two words; relayed is non-zero for
    // commands from the network, the autopilot and the flight model (the pilot gate is skipped).
    virtual void handleCommand(int id, const GameEventPayload* payload, int relayed);
    // The debug sub-codes 4, 12, 25, 27 and 28 of game event 121.
    virtual void handleCheat(const GameEventPayload* payload);

    // The in-flight text line; a colour outside 0..4 becomes 0. Returns the render bridge's answer.
    virtual int displayTextMessage(const char* text, int colour, int, int);
    // The pilot's G from the motion, and whether the vision effect applies: the player's own
    // aircraft, flying, with blackouts not switched off.
    void getGLoad(float& g, bool& applies) const;
    // The play handle of a cockpit sound, or 0: only for the own player while started.
    uint32_t playCockpitSound(uint32_t sound, int unused = 0);
    void stopCockpitVoice(int role);

    // Damage types 1..38; 0 and others are only relayed.
    virtual void applyDamage(int type);
    // A weapon's hit on the aircraft.
    void onHit(float amount, const EntityId& shooter);
    virtual void applyDamage(float damage, const EntityId& attacker) { onHit(damage, attacker); }
    void loseEngines(int which);
    void cutEngines(int which);
    bool isEngineDamaged() const;

    // The laser spot: sent from the aircraft's own machine, stored on a remote copy; 1.
    int setLaserSpot(int active, float x, float y, float z);
    // A radar's lock on the aircraft, or its loss; relayed from the network.
    void onRadarLock(CEntity* locker, bool relayed);
    void onRadarLockLost(CEntity* locker, bool relayed);

    // 2 when all three gear legs are down, 0 when the first two are up, else 1 (moving).
    int32_t landingGearState() const;
    // Starts a gear leg (1..3) towards the other state; 1 when it moves.
    int moveGearLeg(int gearDown, int leg, int relayed);
    // Shows or hides the gear legs' parts of the aircraft's model (those it has).
    void showGearParts(bool visible);
    // The model's gear parts found by init ("LGF", "LGL", "LGR"), -1 for each it lacks.
    int32_t gearPart(int i) const { return i >= 0 && i < 3 ? _gearParts[size_t(i)] : -1; }

    void setDesignatedEntity(CEntity* entity);
    CEntity* designatedEntity() const;
    // Game event 86: the gun page's scale, only while page 3 is shown.
    void stepGunPageScale(bool up);
    int gunPageScale() const;
    // The kills and deaths display of a multiplayer game.
    void showScore(int kills, int deaths);
    void clearSlewFlag() { _slewFlag = 0; }

    Sms* getSms() { return _smsReplacement ? _smsReplacement : &_sms; }
    // Another stores management in place of the cockpit's own (not owned; null restores it).
    void replaceSms(Sms* sms) { _smsReplacement = sms; }
    TargetTracker* targetTracker() { return _trackerReplacement ? _trackerReplacement : &_tracker; }
    // A missile launched at this aircraft, and gone (exploded) again: the missile warning's list.
    void onMissileLaunched(CEntity* launcher, CEntity* weapon, int relayed);
    void onMissileGone(CEntity* launcher, CEntity* weapon, int relayed);
    void replaceTargetTracker(TargetTracker* tracker) { _trackerReplacement = tracker; }
    MalfunctionFlags& malfunctions() { return _malfunctions; }
    WarningLights& warningLights() { return _lights; }
    SwitchStates& switchStates() { return _switches; }
    TargetLabels& targetLabels() { return _labels; }
    EmitterSeeker& emitterSeeker() { return _emitterSeeker; }
    EngineComponent& engine() { return _engine; }
    NavigationComponent& navigation() { return _navigation; }

    // The entity relative to the aircraft now: the angle between the entity's heading and the
    // line of sight from the aircraft to it (0 with the aircraft right behind it), in radians
    // within (-pi, pi]; 0 for no entity.
    float relativeGeometryTo(CEntity* entity) const;
    // How fast the aircraft and the entity close on each other now; 0 for no entity.
    float closingVelocity(CEntity* entity) const;
    // The fuel left in percent of the fuel at start.
    float fuelLeft() const { return _engine.fuelLeftPercent(); }
    int navigationWaypoint() const { return _navigation.currentWaypointIndex(); }
    void setNavigationWaypoint(int index) { _navigation.setCurrentWaypoint(index); }
    // The display feed's per-frame pass for the subject (the designated entity, else the aircraft).
    void publishDisplayData(double time, CEntity* designated);
    void publishHud(double time, float knots);
    // The refuelling lane on the HUD while the receiver positions behind the boom and takes
    // fuel (stages 3 to 6); false otherwise.
    using ScreenProjector = bool (*)(const Vec3& world, int32_t& x, int32_t& y);
    bool refuelGuidance(double time, ScreenProjector project, RefuelGuidance& out) const;
    // (target velocity - own velocity) along the line from the aircraft to the target.
    float closureRate(CEntity* target) const;
    // The aircraft's pose at the time (0: now).
    Pose ownPosition(double time) const;
    // The unit vector along the aircraft's nose now.
    Vec3 noseDirection() const;
    // The lock lights follow the tracker's dangerous threats; each display update.
    void refreshLockWarnings();
    // The camera manager's view name and the type-19 text for the displays.
    void publishCameraTexts();
    // The 2D cockpit's tilt towards the instruments (0 after start and reset), its limit from
    // [CockpitAngles] and the flag command 117 toggles; one for the process.
    static float cockpitAngle() { return s_cockpitAngle; }
    static float cockpitAngleLimit() { return s_cockpitAngleLimit; }
    static bool cockpitAngleFlag() { return s_cockpitAngleFlag; }
    // The low-altitude shake starts afresh (a new flight).
    static void resetShakeTimer();
    // The session-wide radar-lock warning windows start afresh (a new game).
    static void resetLockWarnings();
    // The name the displays show: the player's name for a player's aircraft, else the first
    // description text, or the second when the first is empty or "[None]".
    static std::string targetNameOf(const CEntity* target);
    // Set while an air refuelling is under way (the refuelling component's stage is not 0).
    bool refuelingActive() const { return _refuelingActive != 0 || refuelStage() != 0; }
    void setRefuelingActive(bool on) { _refuelingActive = on ? 1 : 0; }
    uint8_t twoSeat() const { return _description.twoSeater; }
    void setTwoSeat(uint8_t on) { _description.twoSeater = on; }
    // A mission station (0..13: eleven weapon stations, gun, chaff, flare) for the stores.
    void loadStation(const StationRecord& record, int station);
    StationRecord loadedStation(int station) const;
    // The radar's target (its current contact, locked or not); without one, a target set from
    // outside (setLockedTarget), else the null id.
    EntityId getLockedTarget() const;
    CEntity* lockedTargetEntity() const;
    // The radar's current mode: 0 off, 1 standby, 2 "STT" ... 10 "AG".
    int32_t radarMode() const { return _radar.currentMode(); }
    Radar& radar() { return _radar; }
    const Radar& radar() const { return _radar; }
    // A target lock given from outside the radar; it also becomes the named target.
    void setLockedTarget(const EntityId& id) {
        _lockedTarget = id;
        if (!id.isNull()) _namedTarget = id;
    }
    void setCockpitViewActive(int on) { _cockpitViewWord = on; }
    int cockpitViewActive() const { return _cockpitViewWord; }
    virtual void notifyLinkedUnits() {}
    virtual void restartSubComponent() {}
    // This tanker was lost: its receivers are released.
    virtual void onTankerLost();
    // The refuelling component (a tanker's or a receiver's); made by init.
    RefuelingComponent* refueling() const { return _refueling.get(); }
    void setViewMode(int32_t mode) { _viewMode = mode; }
    int32_t viewMode() const { return _viewMode; }
    // 0 while the aircraft is on the ground, 1 airborne.
    int32_t flightPhase() const;
    CEntity* entity() const { return _entity; }

    // What the Parts name and the tests read.
    int cockpitIndex() const { return _cockpitIndex; }
    int displayCount() const { return _description.displayCount; }
    int32_t twinEngine() const { return _twinEngine; }
    int32_t avionics() const { return _avionics; }
    float gunAngle() const { return _gunAngle; }
    int currentPage() const { return _currentPage; }
    int displayPage(int display) const { return display >= 0 && display < 3 ? _displayAssignment[size_t(display)] : -1; }
    bool isPageShown(int page) const;
    int displaySlotOf(int page) const;
    int freeDisplaySlot() const;
    int32_t masterMode() const { return _masterMode; }
    int32_t weaponKind() const { return _weaponKind; }
    int32_t autopilotMode() const { return _autopilotMode; }
    int32_t safetyFlag() const { return _safetyFlag; }
    int32_t slewFlag() const { return _slewFlag; }
    int32_t quickUpdateSwitch() const { return _quickUpdateSwitch; }
    int32_t viewportsOption() const { return _viewportsOption; }
    int32_t displayStyleIndex() const { return _displayStyleIndex; }
    uint32_t updateHandle(int i) const { return i == 0 ? _quickUpdateHandle : _slowUpdateHandle; }
    uint32_t voiceHandle(int role) const { return role >= 0 && role < kHandleCount ? _voiceHandles[size_t(role)] : 0; }
    uint32_t eventHandle(int role) const { return role >= 0 && role < kHandleCount ? _eventHandles[size_t(role)] : 0; }
    const StickRamp& stickRamp(int i) const { return _ramps[size_t(i & 1)]; }
    bool remoteSpot() const { return _remoteSpot != 0; }
    const SpotRecord& spot() const { return _spot; }
    float lastHitAmount() const { return _lastHitAmount; }
    // Bodies of the quick and slow update events, and how often each ran.
    void quickUpdate();
    void slowUpdate();
    int updateRuns(int i) const { return i == 0 ? _quickRuns : _slowRuns; }
    // The local player's aircraft with player control (network ownership not asked).
    bool isPlayerCockpit() const;
    // The player's aircraft, flown here: the only cockpit that makes sounds and texts.
    bool isOwnPlayer() const;

    // Process-wide: the text-messages flag (cheat 28) and the display style for later cockpits.
    static bool textMessagesOn();

    // The display pages (index 0..9) and the current one; null outside 0..9.
    static constexpr int kPageCount = 10;
    CockpitPage* page(int index) const;
    CockpitPage* currentPageObject() const { return page(_currentPage); }
    // The bombing page when page 5 or 6 is current, else null.
    BombingPage* currentBombingPage() const;
    int32_t guidanceIndex() const { return _guidanceIndex; }
    int32_t previousWeaponKind() const { return _previousWeaponKind; }
    // The locked target's position, else the radar's designated ground point, else zero.
    Vec3 radarTargetPosition() const;
    // The point the laser and the television marker use: 100 km ahead along the view.
    Vec3 boresightLaserSpot() const;
    bool laserOn() const { return _laserFlag != 0; }
    // The entity the laser spot names, or null.
    CEntity* laserSpotEntity() const;
    // The laser spot: another machine's spot while one is relayed, else the laser
    // designation's record. Active while a relayed spot stands or the own laser lases.
    SpotRecord laserSpot() const;
    bool laserSpotActive() const;
    // 1 keeps the laser designation from steering the bomb in flight, 0 lets it steer.
    void setGuidanceWeaponFlag(int value);
    // A screen point lies inside the cockpit viewport (the main view).
    bool isPointInCockpitViewport(int32_t x, int32_t y) const;
    // The terrain point seen at the centre of the cockpit viewport; false when none.
    bool centreTerrainPoint(Vec3& out) const;
    // The refuelling component's stage (0 idle).
    int refuelStage() const;
    // The receiver's request for a tanker, and the end of refuelling (stage 0).
    bool requestRefueling();
    void stopRefueling();

    // The designation objects (1 television, 2 laser) and the active one (guidance index).
    DesignationObject* designation(int index) const;
    DesignationObject* activeDesignation() const { return designation(_guidanceIndex); }
    LaserDesignation& laserDesignation() const { return *_laser; }
    TvDesignation& tvDesignation() const { return *_tv; }
    // Whether the cockpit holds a designation (its laser is on), and the point it designates
    // with the entity there, if any.
    bool designatedPoint(Vec3& point, CEntity*& entity) const;
    // Points the television camera (view slot 1): with a spot, at the spot's entity (or, without
    // one, its place); with a subject, the camera is carried by it. Nothing without an active
    // designation object unless forced.
    void assignCameraTarget(CEntity* subject, const Vec3* spot, CEntity* spotEntity, bool force);
    void assignCameraTarget(const Vec3& point) { assignCameraTarget(nullptr, &point, nullptr, false); }
    // The targeting pod's camera restarted on the own aircraft (start and reset).
    void aimPodCamera();
    const Vec3& cameraTarget() const { return _cameraTarget; }
    // The radar's named target (the last one locked or stepped to), or null.
    CEntity* namedTarget() const;
    // The target the cameras and pages follow: the locked target; else the target of the
    // infrared or anti-radiation page while it is current; else the named target while it is
    // neither destroyed nor killed; else null.
    CEntity* currentTarget() const;
    // Whether the active designation object may designate the radar's locked target.
    bool canDesignateLock();
    // The guided weapon the aircraft released last, or null.
    CEntity* lastReleasedWeapon() const;

private:
    // Listener record 30 for the player's aircraft.
    void notifyThreat(CEntity* threat, CEntity* missile, bool added);
    // Command rows.
    void stickCommand(int x, int y);
    void throttleCommand(int id, int value);
    void flapsCommand(int value, int relayed);
    void gearCommand(int value, int relayed);
    void autopilotCycle(int relayed);
    void speedBrakeCommand(int value, int relayed);
    void viewSwitch(int id);
    void masterModeCycle();
    void ecmCommand(int id, int first, int second, int relayed);
    // The page-select row: the navigation page, or the laser page's designation first.
    void navigationPageCommand(int pageId);
    void selectPages();
    void aimPodForLaserBomb();
    // The night-vision option to the display record and the local player's scenes.
    void passViewportsOption();
    // Command 113: refuelling on or off, and the weapon kind of its parameter.
    void refuelToggle(int kind);
    // Command 36: the sensor slew flag, set only while a page that can slew is shown.
    void slewToggle();
    // Command 154: the TV camera or the pod slewed by the stick; a small deflection designates
    // where it looks, a full one lets the designation go.
    void sensorSlew(int x, int y);
    // Command 82: a weapon the designation holds was launched; its view is handed over.
    void weaponViewCommand(intptr_t word);
    // Command 111: the laser designator, only on an aircraft with a targeting pod.
    void laserSwitchCommand();
    // The weapon kind from the selected weapon (the gun variant: 3 instead of 2).
    void updateWeaponKind(bool gunVariant);
    void triggerCommand();
    void weaponStepCommand(bool airToAir);
    void displayAssignmentCommand(int page);
    void pageOnDisplayCommand(int page, int display);
    void autopilotOff();
    // Commands 38 to 55: the radar's range, modes, targets, locks and designations.
    void radarCommand(int id, intptr_t first, intptr_t second);
    // The radar page on the free display when no display shows it.
    void showRadarPage();
    // The target camera follows a new live, visible radar target and names it.
    void targetCamera();
    // Common endings.
    void click();
    void relay(int id, int value, int second, int relayed);
    void notify(int id, intptr_t first, intptr_t second);
    // Motion.
    void send(MotionInput& input);
    void sendState(int type, int value);
    float parameter(int id) const;
    bool onGround() const;
    bool isNetworkGame() const;
    bool locallyOwned() const;
    bool networkOwned() const { return isNetworkGame() && locallyOwned(); }
    bool recorderActive() const;
    int controlStatus() const;
    void keepVoice(int role, uint32_t sound);
    void stopVoiceRole(int role);
    void publishRamps(double now);
    void returnControlsToPilot();
    void readCockpitDescription();
    void findGearParts();
    // The mode the radar had before the last stop, or a search mode in a multiplayer game.
    void restoreRadarMode();
    void damageText(const char* key, int colour = 2);

    // The display style carries over to later cockpits.
    static int32_t s_processDisplayStyle;
    static float s_cockpitAngle;
    static float s_cockpitAngleLimit;
    static bool s_cockpitAngleFlag;
    // The altitude, dive and in-range cue of the display feed, with their voice events.
    int32_t warningCue(const Pose& pose, float ground, double time);

    CEntity* _entity;
    int32_t _cockpitIndex = 6;
    struct {
        int32_t displayCount = 3;
        int32_t secondDisplayFlag = 1;
        int32_t word1 = 1;
        int32_t word2 = 0;
        uint8_t twoSeater = 0;
        std::string name;
    } _description;
    int32_t _twinEngine = 0;
    int32_t _viewportsOption = 0;
    Vec3 _noseDirection;
    int32_t _currentPage = 0;
    int32_t _quickUpdateSwitch = 0;
    std::string _selectedPageName;
    std::array<int32_t, 3> _displayAssignment{2, 3, 9};
    int32_t _displayStyleIndex = 0;
    int32_t _weaponKind = 0;
    int32_t _masterMode = 0;
    int32_t _previousWeaponKind = 0;
    Radar _radar;
    Sms _sms;
    MalfunctionFlags _malfunctions;
    EmitterSeeker _emitterSeeker{3, 20};
    WarningLights _lights;
    SwitchStates _switches;
    EngineComponent _engine;
    NavigationComponent _navigation;
    TargetTracker _tracker{_entity};
    TargetLabels _labels;
    uint8_t _refuelingActive = 0;
    int32_t _guidanceIndex = 0;
    uint32_t _quickUpdateHandle = 0;
    uint32_t _slowUpdateHandle = 0;
    EntityId _secondTarget;
    EntityId _namedTarget;
    std::array<int32_t, 3> _launchZone{};
    float _gunAngle = 0.5f;
    std::array<IntervalTimer, 5> _timers{IntervalTimer(1.0f), IntervalTimer(2.0f), IntervalTimer(1.0f),
                                         IntervalTimer(4.0f), IntervalTimer(17.0f)};
    int32_t _cockpitDebug = 0;
    int32_t _cockpitViewWord = 1;
    std::array<uint32_t, kHandleCount> _voiceHandles{};
    std::array<uint32_t, kHandleCount> _eventHandles{};
    std::array<int32_t, 3> _pageMemory{};
    int32_t _slewFlag = 0;
    int32_t _avionics = 0;
    int32_t _rememberedRadarMode = 0;
    float _lastHitAmount = 0.0f;
    int32_t _safetyFlag = 0;
    int32_t _autopilotMode = 0;
    std::array<int32_t, 3> _gearParts{-1, -1, -1};
    int32_t _targetingPod = 0;
    int32_t _laserFlag = 0;
    SpotRecord _spot;
    int32_t _remoteSpot = 0;
    EntityId _designated;
    std::array<StickRamp, 2> _ramps{};

    // Kept beside the Part's members: the stores and tracker a test puts in place, the
    // mission's station records, the target the brains lock and the render's view mode.
    Sms* _smsReplacement = nullptr;
    TargetTracker* _trackerReplacement = nullptr;
    std::array<StationRecord, kMissionStationCount> _missionStations{};
    EntityId _lockedTarget;
    int32_t _viewMode = 0;
    int _quickRuns = 0, _slowRuns = 0;
    std::array<std::unique_ptr<CockpitPage>, kPageCount> _pages;
    std::unique_ptr<TvDesignation> _tv;
    std::unique_ptr<LaserDesignation> _laser;
    Vec3 _cameraTarget;
    std::unique_ptr<RefuelingComponent> _refueling;
    void buildPages();
    void buildRefueling();
    // A refuelling malfunction: the cue goes off and refuelling stops.
    void endRefuelingByFailure();
};
