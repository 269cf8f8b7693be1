#pragma once
// The record the brains and the cockpit publish for the cockpit displays. One static record
// serves the program; the mission context points the shared pointer at it and every mission
// read and unload clears its contents.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "CEntity/EntityId.h"
#include "MBrain/MfdFeed.h"
#include "MCockpit/RadarContact.h"

class CEntity;
class Formation;

class CockpitDisplayData {
public:
    static constexpr int kMalfunctionCount = 39;
    static constexpr int kLightCount = 11;
    static constexpr int kIndicatorCount = 4;
    static constexpr int kLabelCount = 6;

    // One screen label of a nearby entity.
    struct Label {
        int32_t x = 0, y = 0;
        int32_t friendly = 0;
        uint32_t packedId = 0;
        float distance = 0.0f;
        float offAxis = 0.0f;
    };

    // One engine's gauges, in the order the engine publishes them.
    struct EngineGauges {
        float fuelFlow = 0.0f, throttle = 0.0f, rpm = 0.0f, nozzle = 0.0f, fuelFraction = 0.0f, reserved = 0.0f;
        float afterburner = 0.0f, fuel = 0.0f;
    };
    // The navigation readout of the current waypoint.
    struct Navigation {
        float bearing = 0.0f;         // radians
        float distanceNm = 0.0f;
        double minutesToGo = 0.0;
        float fuelMargin = 0.0f;      // seconds
        int32_t latitude[3] = {};     // degrees, minutes, seconds
        int32_t longitude[3] = {};
        const void* flight = nullptr;
        int32_t waypoint = 0;
        double arrivalTime = 0.0;
        float requiredKnots = 0.0f;
    };
    // One radar-warning entry: the threat's type code and place, its missile and danger flags.
    struct Threat {
        int32_t typeCode = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int32_t missile = 0;
        int32_t dangerous = 0;
        bool used = false;
    };
    static constexpr int kThreatCount = 10;
    static constexpr int kRadarContactCount = 40;
    // The radar page's picture: the contacts of the current mode and how it was taken.
    struct RadarPicture {
        std::array<RadarContact, kRadarContactCount> contacts{};
        int count = 0;
        int32_t mode = 0;  // 0 off, 1 standby, 2 "STT" ... 10 "AG"
        int32_t rangeStep = 0;
        int32_t designationToggle = 0;
        int32_t groundPoint = 0;
        int32_t lock = 0;
        float scanWidth = 0.0f;  // radians
        float sweep = 0.0f;      // antenna position 0..1 across the scan
        float bar = 0.0f;
        float headingDelta = 0.0f;  // radians turned since the picture was taken
    };
    static constexpr int kTargetNameLength = 20;

    // Empties every published value.
    void clear();
    uint32_t revision() const { return _revision; }

    void setMalfunctions(const int32_t* flags);
    void setMalfunctionWord(int32_t flag22) { _malfunctionWord = flag22; }
    void setWarningLights(const int32_t* lights);
    void setSpecialIndicators(const int32_t* states);
    // The anti-radiation picture: contact count, lock, scan width (radians), empty flag.
    void setEmitterPicture(int count, int lock, float scanWidth, int empty) {
        _emitterCount = count, _emitterLock = lock, _emitterScanWidth = scanWidth, _emitterEmpty = empty;
    }
    // The emitters the seeker lists (at most 40 kept) and the anti-radiation missile's flag.
    void setEmitterContacts(const RadarContact* contacts, int count);
    void setShrikeFlag(int32_t on) { _shrikeFlag = on; }
    void setEmitterHeadingDelta(float radians) { _emitterHeadingDelta = radians; }
    void setEmitterPitchDelta(float radians) { _emitterPitchDelta = radians; }
    void setLabels(const Label* labels, int count);
    void setDisplayStyle(int32_t index) { _displayStyle = index; }
    void setCockpitDebug(int32_t value) { _cockpitDebug = value; }
    void setCockpitIndex(int32_t index) { _cockpitIndex = index; }
    void setEngineCount(int32_t count) { _engineCount = count; }
    void setQuickUpdateSwitch(int32_t on) { _quickUpdateSwitch = on; }
    void setDisplayMode(int32_t mode) { _displayMode = mode; }
    void setViewportsOption(int32_t on) { _viewportsOption = on; }
    void setTargetingPod(int32_t word) { _targetingPod = word; }
    // The gameplay switch by which the laser designates the radar's locked target, as the
    // cockpit found it at its start.
    void setDesignationFollowsRadarLock(int32_t on) { _designationFollowsRadarLock = on; }
    void setDisplayOption(int32_t on) { _displayOption = on; }
    void setDesignatedByte(int32_t on) { _designatedByte = on; }
    void setGunPageScale(int32_t scale) { _gunPageScale = scale; }
    void setCockpitViewFlag(int32_t on) { _cockpitViewFlag = on; }

    void setEngine1(const EngineGauges& gauges) { _engine1 = gauges; }
    void setEngine2(const EngineGauges& gauges) { _engine2 = gauges; }
    void setAfterburnerState(int32_t state) { _afterburnerState = state; }
    void setNavigation(const Navigation& readout) { _navigation = readout; ++_navigationPublishes; }
    // Copies the first count entries (at most ten); the rest of the table is free.
    void setThreats(const Threat* threats, int count);
    // Keeps at most 20 characters, always terminated.
    void setTargetName(const char* name);
    void setTargetGeometry(float aspect, float closure) { _targetAspect = aspect, _targetClosure = closure; }
    void setAirspeed(float knots) { _airspeed = knots; }
    // Copies at most 40 contacts.
    void setRadarPicture(const RadarContact* contacts, int count, int32_t mode, int32_t rangeStep,
                         int32_t designationToggle, int32_t groundPoint, int32_t lock, float scanWidth);
    void setRadarSweep(float position, float bar) { _radar.sweep = position, _radar.bar = bar; }
    void setHeadingDelta(float radians) { _radar.headingDelta = radians; }
    const RadarPicture& radarPicture() const { return _radar; }
    // The stores page: the selected weapon's shown name (at most 20 characters), its subtype,
    // count and readiness, the chaff and flare counts, the ripple settings and the station.
    struct StoresPage {
        char weapon[21] = {};
        int32_t subtype = 0, count = 0, ready = 0, chaff = 0, flares = 0;
        int32_t rippleQuantity = 0, rippleIntervalMs = 0, station = 0;
    };
    void setStoresPage(const std::string& weapon, int32_t subtype, int32_t count, bool ready, int32_t chaff,
                       int32_t flares, int32_t rippleQuantity, int32_t rippleIntervalMs, int32_t station) {
        StoresPage& p = _storesPage;
        std::snprintf(p.weapon, sizeof p.weapon, "%s", weapon.c_str());
        p.subtype = subtype, p.count = count, p.ready = ready ? 1 : 0, p.chaff = chaff, p.flares = flares;
        p.rippleQuantity = rippleQuantity, p.rippleIntervalMs = rippleIntervalMs, p.station = station;
    }
    const StoresPage& storesPage() const { return _storesPage; }

    // The flight values the cockpit publishes once a frame for its subject (the own aircraft,
    // or the designated entity): what the head-up display and the panel draw.
    struct FlightFeed {
        float x = 0.0f, y = 0.0f, z = 0.0f;               // m
        float pitch = 0.0f, roll = 0.0f, heading = 0.0f;  // radians
        float groundHeight = 0.0f;                        // terrain under the subject, m
        float heightFeet = 0.0f;                          // above the ground; below 1 ft shown as 0
        int32_t markerX = 0, markerY = 0;                 // velocity marker on viewport 0
        int32_t markerShown = 0;
        float graphicScale = 1.0f;
        // Knots: true airspeed, ground speed, vertical speed and indicated airspeed.
        float airspeed = 0.0f, groundSpeed = 0.0f, climbSpeed = 0.0f, indicatedSpeed = 0.0f;
        float verticalSpeedFpm = 0.0f;
        float cleared = 0.0f;
        float sideslip = 0.0f, sideslipMarker = 0.0f, angleOfAttack = 0.0f;  // radians, 0 on the ground
        float gLoad = 0.0f;
        int32_t autopilotMode = 0;
        int32_t cue = 0;  // altitude, dive or in-range cue
        float cockpitAngle = 0.0f, gEffectLevel = 0.0f, eyeReserved = 0.0f;
        int32_t secondTargetX = 0, secondTargetY = 0;
        int32_t spotX = 0, spotY = 0, spotShown = 0, spotPage = 0;
        double time = 0.0;
        float clockRate = 1.0f;
        int32_t bulletStream = 0;
        float eye[6] = {};            // view slot 0: x, y, z, pitch, roll, heading (radians)
        float cockpitPose[6] = {};    // the cockpit camera's records
        float headOffsetPose[6] = {};
        int32_t smokeTrails = 0;
        int32_t guidance = 0;
        int32_t publishes = 0;        // frames published since the mission began
    };
    // Own place and terrain; the height above ground is kept in feet (below 1 ft: 0).
    void setOwnState(const float pose[6], float groundHeight, float offset);
    void setVelocityMarker(int32_t x, int32_t y, bool shown, float graphicScale) {
        _flight.markerX = x, _flight.markerY = y, _flight.markerShown = shown ? 1 : 0, _flight.graphicScale = graphicScale;
    }
    // Speeds in m/s, kept in knots; the third also as feet per minute.
    void setSpeeds(float a, float b, float c, float d, float cleared);
    void setFlightAngles(float sideslip, float sideslipMarker, float angleOfAttack) {
        _flight.sideslip = sideslip, _flight.sideslipMarker = sideslipMarker, _flight.angleOfAttack = angleOfAttack;
    }
    void setCue(int32_t cue) { _flight.cue = cue; }
    void setWeaponKind(int32_t kind) { _weaponKind = kind; }
    void setDisplayAssignment(const int32_t pages[3]) { std::copy(pages, pages + 3, _displayAssignment.begin()); }
    void setCockpitAngle(float angle, float gEffectLevel, float reserved) {
        _flight.cockpitAngle = angle, _flight.gEffectLevel = gEffectLevel, _flight.eyeReserved = reserved;
    }
    void setSecondTargetPoint(int32_t x, int32_t y) { _flight.secondTargetX = x, _flight.secondTargetY = y; }
    void setLoad(float g, int32_t autopilotMode) { _flight.gLoad = g, _flight.autopilotMode = autopilotMode; }
    // The time and the selected page's name (at most 20 characters).
    void setClock(double time, const char* pageName);
    void setSpotPoint(int32_t x, int32_t y, bool shown) { _flight.spotX = x, _flight.spotY = y, _flight.spotShown = shown ? 1 : 0; }
    void setClockRate(float rate, int32_t spotPage) { _flight.clockRate = rate, _flight.spotPage = spotPage; }
    void setBulletStream(int32_t on) { _flight.bulletStream = on; }
    void setViewPoses(const float eye[6], const float cockpitPose[6], const float headOffsetPose[6], int32_t smokeTrails);
    void setGuidance(int32_t value) { _flight.guidance = value; }
    // The camera manager's view name and, in camera type 19, its mode's text: the two status
    // texts the outside views print, each cut to the 80 characters a status text holds.
    void setCameraTexts(const std::string& viewName, const std::string& modeText) {
        std::snprintf(_hud.status[0], sizeof _hud.status[0], "%s", viewName.c_str());
        std::snprintf(_hud.status[1], sizeof _hud.status[1], "%s", modeText.c_str());
    }
    const FlightFeed& flight() const { return _flight; }
    int32_t weaponKind() const { return _weaponKind; }
    const std::array<int32_t, 3>& displayAssignment() const { return _displayAssignment; }
    int32_t designatedByte() const { return _designatedByte; }
    const char* pageName() const { return _pageName; }
    std::string viewName() const { return _hud.status[0]; }
    std::string cameraModeText() const { return _hud.status[1]; }

    // The head-up display's and the view's values, published by the player's cockpit every
    // update. Angles in radians, speeds in knots, altitudes in metres unless said feet.
    struct Hud {
        float x = 0, y = 0, altitude = 0;
        float pitch = 0, roll = 0, heading = 0;
        int32_t markerX = 0, markerY = 0;  // flight path marker on the screen
        float radarAltitudeFeet = 0, sideslip = 0, angleOfAttack = 0, verticalSpeedFpm = 0;
        float steerBearing = 0;  // radians, to the current steerpoint
        float tSpeed = 0, groundSpeed = 0, airspeed = 0, loadFactor = 1;
        float commandedAltitudeFeet = 0, commandedSpeed = 0;
        // The selected weapon's time (s) and its audio cue (the seeker's tone is on).
        double weaponTime = 0;
        int32_t audioCue = 0;
        int32_t masterMode = 0, autopilotMode = 0, refuelling = 0, refuelState = 0;
        int32_t targetValid = 0, targetTracked = 0, targetMarked = 0;
        float targetBearing = 0, targetRangeNm = 0, closureRate = 0;
        int32_t targetBoxX = 0, targetBoxY = 0;  // the target on the screen
        int32_t fullScreenBoxes = 0, breakCue = 0, shootCue = 0;
        float steeringCircleDeg = 0;
        int32_t viewMode = 0;  // 1, 20, 24 panel views; 5, 7 views without panel; 13 one page
        float viewAzimuth = 0, viewElevation = 0, shakeX = 0, shakeY = 0;
        int32_t hudOff = 0, hud3DOff = 0, nightLighting = 0, panelLighting = 0, hideCornerPages = 0;
        float timeAcceleration = 1;
        int32_t displayPages[3] = {2, 3, 9};  // the page on the left, right and middle display
        int32_t sensorPicture = 0;  // the television camera runs: a TV page shows its picture
        char status[2][81] = {};
        // Refuelling and approach guidance: six points (screen y, screen x, half-width angle in
        // degrees), the two mark angles (degrees) and the mark's screen point.
        int32_t guidanceShown = 0;
        float guidancePoints[6][3] = {};
        float guidanceMarkAngles[2] = {};
        int32_t guidanceMarkX = 0, guidanceMarkY = 0;
        // The ground cue: centre across (x) and along the ground (z), its height and size (m);
        // size 0 shows none.
        float groundCueX = 0, groundCueZ = 0, groundCueHeight = 0, groundCueSize = 0;
        // The screen point circled in view mode 24.
        int32_t circleX = 0, circleY = 0;
    };
    void setHud(const Hud& hud) { _hud = hud; }
    // The stores' weapon time (s): the time to impact of the weapon released last.
    void setWeaponTime(double seconds) { _hud.weaponTime = seconds; }
    // The score list of a multiplayer game.
    struct Score {
        char name[21] = {};
        int32_t kills = 0, losses = 0;
    };
    static constexpr int kScoreCount = 20;
    void setScores(const Score* scores, int count) {
        _scoreCount = count < 0 ? 0 : count > kScoreCount ? kScoreCount : count;
        for (int i = 0; i < _scoreCount; ++i) _scores[size_t(i)] = scores[i];
    }
    // The debug page: 20 lines of at most 80 characters, shown while the cockpit-debug value is
    // set; a line outside the page is ignored.
    static constexpr int kDebugLines = 20;
    void setDebugLine(int i, const char* text) {
        if (i < 0 || i >= kDebugLines) return;
        std::snprintf(_debugLines[size_t(i)].data(), _debugLines[size_t(i)].size(), "%s", text ? text : "");
    }
    const char* debugLine(int i) const { return i >= 0 && i < kDebugLines ? _debugLines[size_t(i)].data() : ""; }
    int scoreCount() const { return _scoreCount; }
    const Score& score(int i) const { return _scores[size_t(i)]; }
    const Hud& hud() const { return _hud; }
    // The only value a display writes: the altitude in feet the head-up display shows, which
    // the panel's altitude gauge reads.
    void setAltitudeFeet(float feet) { _altitudeFeet = feet; }
    float altitudeFeet() const { return _altitudeFeet; }

    const EngineGauges& engine1() const { return _engine1; }
    const EngineGauges& engine2() const { return _engine2; }
    int32_t afterburnerState() const { return _afterburnerState; }
    const Navigation& navigation() const { return _navigation; }
    int navigationPublishes() const { return _navigationPublishes; }
    const std::array<Threat, kThreatCount>& threats() const { return _threats; }
    int threatCount() const { return _threatCount; }
    const char* targetName() const { return _targetName; }
    float targetAspect() const { return _targetAspect; }
    float targetClosure() const { return _targetClosure; }
    float airspeed() const { return _airspeed; }
    const std::array<int32_t, kMalfunctionCount>& malfunctions() const { return _malfunctions; }
    int32_t malfunctionWord() const { return _malfunctionWord; }
    const std::array<int32_t, kLightCount>& warningLights() const { return _lights; }
    const std::array<int32_t, kIndicatorCount>& specialIndicators() const { return _indicators; }
    int emitterCount() const { return _emitterCount; }
    int emitterEmpty() const { return _emitterEmpty; }
    int emitterLock() const { return _emitterLock; }
    float emitterHeadingDelta() const { return _emitterHeadingDelta; }
    const std::array<RadarContact, kRadarContactCount>& emitterContacts() const { return _emitterContacts; }
    int32_t shrikeFlag() const { return _shrikeFlag; }
    int labelCount() const { return _labelCount; }
    const std::array<Label, kLabelCount>& labels() const { return _labels; }
    int32_t displayStyle() const { return _displayStyle; }
    int32_t cockpitDebug() const { return _cockpitDebug; }
    int32_t cockpitIndex() const { return _cockpitIndex; }
    int32_t engineCount() const { return _engineCount; }
    int32_t quickUpdateSwitch() const { return _quickUpdateSwitch; }
    int32_t displayMode() const { return _displayMode; }
    int32_t viewportsOption() const { return _viewportsOption; }
    int32_t designationFollowsRadarLock() const { return _designationFollowsRadarLock; }
    int32_t targetingPod() const { return _targetingPod; }
    int32_t displayOption() const { return _displayOption; }
    int32_t gunPageScale() const { return _gunPageScale; }
    int32_t cockpitViewFlag() const { return _cockpitViewFlag; }
    // Counts the publications of lights and flags, so a test can tell a publish from none.
    int publishCount() const { return _publishes; }

    // The MFD pages' and the 3D cockpit's own fields.
    const MfdFeed& mfd() const { return _mfd; }
    MfdFeed& mfd() { return _mfd; }
    // Status word 22 to 60 (the fault indicators the status page lists), 0 outside.
    int32_t faultIndicator(int word) const {
        const int k = word - 22;
        return k >= 0 && k < kMalfunctionCount ? _malfunctions[size_t(k)] : 0;
    }

private:
    MfdFeed _mfd;

public:
    // What the current weapon page computes each update: the designator and marker, the
    // approach and refuelling cues, the gun pippers and bullet stream, the bombing solution, the
    // seeker symbol and launch envelope, the designation target list and the sensor read-outs.
    static constexpr int kStreamPoints = 6;
    static constexpr int kDesignationRecords = 24;
    struct DesignationRecord {
        uint8_t highlight = 0;  // 1 for other aircraft's designations and flagged objects
        int32_t x = 0, y = 0;
        int32_t left = 0, top = 0, right = 0, bottom = 0;  // relative to the point
    };
    struct Pages {
        int32_t pageKind = 0;
        int32_t designatorX = 0, designatorY = 0, friendly = 0;
        float markerPoint[3] = {};
        float approachLateral = 0.0f, approachVertical = 0.0f;  // radians
        int32_t refuelCode = 0, refuelFlag = 0;
        float gunPipperX = 0.0f, gunPipperY = 0.0f;
        float lead[4] = {};  // (h, v) of the 1 g and the 9 g solution
        int32_t streamX[kStreamPoints] = {}, streamY[kStreamPoints] = {};
        float streamSize[kStreamPoints] = {};
        int32_t streamPipperX = 0, streamPipperY = 0;
        int32_t groundGunX = 0, groundGunY = 0;
        int32_t tvMarkerX = 0, tvMarkerY = 0, tvMarkerWeapon = 0;
        // Bombing: 0 continuous impact point, 1 release cue.
        int32_t bombMode = 0, bombX = 0, bombY = 0;
        double timeToGo = 0.0;  // s, at most 1000
        int32_t released = 0, blink = 0, guidedBomb = 0;
        float impactPoint[3] = {};
        float impactMarkerSize = 200.0f;
        int32_t rangeCue = 0;  // guided bombs: 1 in range, 3 out
        int32_t cueSolution = 0;  // the release cue falls along the fall line
        // Seeker pages.
        float envelope[3] = {};  // maximum, middle, minimum range (m)
        float currentRange = 0.0f;
        int32_t shootCue = 0;
        int32_t seekerX = 0, seekerY = 0, seekerTargetX = 0, seekerTargetY = 0;
        float seekerCone = 0.0f, seekerRange = 0.0f;
        int32_t seekerWeapon = 0;
        int32_t harmX = 0, harmY = 0, harmFlag = 0;
        // Guided weapons.
        std::array<DesignationRecord, kDesignationRecords> targets{};
        int32_t targetCount = 0;
        uint8_t foreignDesignations = 0;
        float tvZoom = 0.0f, tvEye[2] = {};
        uint32_t tvTarget = 0;
        int32_t tvStatus = 0;
        float tvWeaponValue = 0.0f;
        float podEye = 0.0f;
        int32_t podDesignating = 0, podStatus = 0, laserSwitch = 0;
        float podRange = 0.0f;
    };
    const Pages& pages() const { return _pages; }
    void setPageKind(int32_t kind) { _pages.pageKind = kind; }
    void setDesignator(int32_t x, int32_t y, int32_t friendly) {
        _pages.designatorX = x, _pages.designatorY = y, _pages.friendly = friendly;
    }
    void setMarkerPoint(const float p[3]) { std::copy(p, p + 3, _pages.markerPoint); }
    void setApproachCue(float lateral, float vertical) { _pages.approachLateral = lateral, _pages.approachVertical = vertical; }
    void setRefuelCue(int32_t code, int32_t flag) { _pages.refuelCode = code, _pages.refuelFlag = flag; }
    void setGunPipper(float x, float y) { _pages.gunPipperX = x, _pages.gunPipperY = y; }
    void setLeadSolutions(const float lead[4]) { std::copy(lead, lead + 4, _pages.lead); }
    void setStreamPoint(int i, int32_t x, int32_t y, float size) {
        if (i < 0 || i >= kStreamPoints) return;
        _pages.streamX[i] = x, _pages.streamY[i] = y, _pages.streamSize[i] = size;
    }
    void setStreamPipper(int32_t x, int32_t y) { _pages.streamPipperX = x, _pages.streamPipperY = y; }
    void setGroundGunImpact(int32_t x, int32_t y) { _pages.groundGunX = x, _pages.groundGunY = y; }
    void setTvMarker(int32_t x, int32_t y, int32_t weapon) { _pages.tvMarkerX = x, _pages.tvMarkerY = y, _pages.tvMarkerWeapon = weapon; }
    // Times to go above 1000 s are kept as 1000 (and one that is not a number as well). The
    // bombing page always gives a solution (1): its release cue falls along the fall line.
    void setBombing(int32_t mode, int32_t x, int32_t y, double timeToGo, int32_t released, int32_t blink, int32_t solution,
                    int32_t guided) {
        _pages.bombMode = mode, _pages.bombX = x, _pages.bombY = y;
        _pages.timeToGo = timeToGo <= 1000.0 ? timeToGo : 1000.0;
        _pages.released = released, _pages.blink = blink, _pages.cueSolution = solution, _pages.guidedBomb = guided;
    }
    void setImpactPoint(const float p[3], float markerSize) {
        std::copy(p, p + 3, _pages.impactPoint);
        _pages.impactMarkerSize = markerSize;
    }
    void setRangeCue(int32_t cue) { _pages.rangeCue = cue; }
    void setCueSolution(int32_t on) { _pages.cueSolution = on; }
    void setEnvelope(const float ranges[3], float current, int32_t shootCue) {
        std::copy(ranges, ranges + 3, _pages.envelope);
        _pages.currentRange = current, _pages.shootCue = shootCue;
    }
    void setSeekerSymbol(int32_t x, int32_t y, int32_t targetX, int32_t targetY) {
        _pages.seekerX = x, _pages.seekerY = y, _pages.seekerTargetX = targetX, _pages.seekerTargetY = targetY;
    }
    void setSeekerLevel(float coneCosine, float maximumRange, int32_t weapon) {
        _pages.seekerCone = coneCosine, _pages.seekerRange = maximumRange, _pages.seekerWeapon = weapon;
    }
    void setHarmTarget(int32_t x, int32_t y, int32_t flag) { _pages.harmX = x, _pages.harmY = y, _pages.harmFlag = flag; }
    void clearDesignationTargets() {
        _pages.targets = {};
        _pages.targetCount = 0;
    }
    // False once the list holds its 24 records.
    bool addDesignationTarget(const DesignationRecord& r) {
        if (_pages.targetCount >= kDesignationRecords) return false;
        _pages.targets[size_t(_pages.targetCount++)] = r;
        return true;
    }
    void setForeignDesignations(uint8_t on) { _pages.foreignDesignations = on; }
    void setTvPage(float zoom, float eyeX, float eyeY, uint32_t target, int32_t status, float weaponValue) {
        _pages.tvZoom = zoom, _pages.tvEye[0] = eyeX, _pages.tvEye[1] = eyeY;
        _pages.tvTarget = target, _pages.tvStatus = status, _pages.tvWeaponValue = weaponValue;
    }
    void setLaserPod(float eye, int32_t designating, int32_t status, float range, int32_t laserSwitch) {
        _pages.podEye = eye, _pages.podDesignating = designating, _pages.podStatus = status;
        _pages.podRange = range, _pages.laserSwitch = laserSwitch;
    }

private:
    Pages _pages;
    StoresPage _storesPage;
    uint32_t _revision = 0;
    std::array<int32_t, kMalfunctionCount> _malfunctions{};
    int32_t _malfunctionWord = 0;
    std::array<int32_t, kLightCount> _lights{};
    std::array<int32_t, kIndicatorCount> _indicators{};
    int _emitterCount = 0, _emitterLock = 0, _emitterEmpty = 1;
    float _emitterScanWidth = 0.0f, _emitterHeadingDelta = 0.0f, _emitterPitchDelta = 0.0f;
    std::array<RadarContact, kRadarContactCount> _emitterContacts{};
    int32_t _shrikeFlag = 0;
    std::array<Label, kLabelCount> _labels{};
    int _labelCount = 0;
    int32_t _displayStyle = 0, _cockpitDebug = 0, _cockpitIndex = 0, _engineCount = 0;
    int32_t _quickUpdateSwitch = 0, _displayMode = 0, _viewportsOption = 0, _targetingPod = 0;
    int32_t _designationFollowsRadarLock = 0;
    int32_t _displayOption = 0, _designatedByte = 0, _gunPageScale = 40, _cockpitViewFlag = 0;
    int _publishes = 0;
    EngineGauges _engine1, _engine2;
    int32_t _afterburnerState = 0;
    Navigation _navigation;
    int _navigationPublishes = 0;
    std::array<Threat, kThreatCount> _threats{};
    int _threatCount = 0;
    char _targetName[kTargetNameLength + 1] = {};
    float _targetAspect = 0.0f, _targetClosure = 0.0f, _airspeed = 0.0f;
    RadarPicture _radar;
    FlightFeed _flight;
    int32_t _weaponKind = 0;
    std::array<int32_t, 3> _displayAssignment{};
    char _pageName[kTargetNameLength + 1] = {};

    Hud _hud;
    std::array<Score, kScoreCount> _scores{};
    int _scoreCount = 0;
    std::array<std::array<char, 81>, kDebugLines> _debugLines{};
    float _altitudeFeet = 0.0f;

public:
    // --- The data block's lists: waypoints, station display slots, tactical contacts, range ---
    static constexpr int kWaypointCapacity = 50;
    static constexpr int kStationCount = 14;
    static constexpr int kTsdCapacity = 90;
    struct WaypointEntry {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        char name[21] = {};
        float bearing = 0.0f;  // radians from the own position, 0 on it
        float distance = 0.0f;
        int32_t stage = 0;
    };
    // The formation's waypoints (at most 50 kept) with bearing and distance from the own
    // position; answers and keeps the formation's full count.
    int setNavigation(const Formation* formation, float ownX, float ownY, float ownZ);
    int waypointCount() const { return _waypointCount; }
    // The entries held: never more than the capacity, whatever the count says.
    int waypointsHeld() const { return std::min(_waypointCount, kWaypointCapacity); }
    const WaypointEntry& waypoint(int i) const { return _waypoints[size_t(i)]; }

    struct StationEntry {
        int32_t typeCode = 0;
        int32_t quantity = 0;
        int32_t word = 0;
        int32_t displaySlot = -1;  // -1: not shown
        char name[21] = {};
    };
    // The stations of the stores; present[i] with its weapon's code, quantity and name.
    struct StationSource {
        bool present = false;
        int32_t typeCode = 0;
        int32_t quantity = 0;
        const char* name = nullptr;
    };
    void setStations(const StationSource* stations, int count);
    const StationEntry& station(int i) const { return _stations[size_t(i)]; }

    struct TsdContact {
        float x = 0.0f, y = 0.0f;
        int32_t id = 0;
        float range = 0.0f;
        int32_t side = 0;
        int32_t symbolClass = 0;
        int32_t linkKind = 0;  // 0 none, 1 targets an entity, 2 its weapon guides to one
        int32_t linkTarget = -1;
    };
    // The contacts round the player within the range scale (89, then the player's target);
    // false without a mission or a player.
    bool buildTsdContacts();
    bool fillContact(double time, CEntity* entity, TsdContact& record);
    // The symbol class by object type (4: not shown), adjusting a radar SAM's ring.
    static int classifySymbol(const CEntity* entity, float& range);
    int tsdCount() const { return _tsdCount; }
    const TsdContact& tsdContact(int i) const { return _tsd[size_t(i)]; }
    uint32_t tsdPlayer() const { return _tsdPlayer; }
    // The range scale in nautical miles: 10, 20, 40 or 80.
    void resetRange() { _rangeScale = 40; }
    void nextRange();
    void previousRange();
    int rangeScale() const { return _rangeScale; }
    // The radius in metres the contacts are taken from.
    float tsdRadius() const { return float(_rangeScale) * 1854.0f * 0.7f; }

private:
    std::array<WaypointEntry, kWaypointCapacity> _waypoints{};
    int _waypointCount = 0;
    std::array<StationEntry, kStationCount> _stations{};
    std::array<TsdContact, kTsdCapacity> _tsd{};
    int _tsdCount = 0;
    uint32_t _tsdPlayer = 0;
    EntityId _tsdPlayerTarget = nullEntityId;
    int _rangeScale = 40;
};

extern CockpitDisplayData* cockpitSharedData;
// The program's one static record.
CockpitDisplayData& cockpitStaticRecord();
void setCockpitSharedData(CockpitDisplayData* record);
void clearCockpitSharedData();
