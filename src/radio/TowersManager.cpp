/*
 * Runs the radio dialogue between the player and the airbase towers. The constructor loads the
 * towers from the settings and builds a corridor and a runway area for each; start then schedules
 * a timer whose ticks call update. update picks the tower in range and, by _mode, runs groundStep
 * or approachStep, which compare the aircraft with _dialogueState and send at most one message per
 * tick. _runwayClear is refreshed as a side effect of the volume checks, so these have to run
 * before it is read.
 */
#include "radio/TowersManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/SimSettings.h"
#include "SimUnit/MissionContext.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "radio/MissionSoundsManager.h"

TowersManager* theTowersManager = nullptr;

// A name serves as the settings section and as the tower's name. The order matters too: update
// takes the first tower in range, and handleLandingRequest accepts just the indices 0 to 2.
const char* const TowersManager::kTowerNames[kTowerCount] = {
    "Nellis", "Landsberg",  "Erding", "GravelRunway", "NellisRedBase", "SaddamINTL", "BaghdadMuthenna",
    "Balad",  "Tikrit",     "GiaLamBase", "HoaLac", "Kep",         "PhucYan",    "Zalzburg"};

// --- AirbaseTower ------------------------------------------------------------------------------

namespace {

int limitedCount(int count) { return count < 0 ? 0 : (count > AirbaseTower::kMaxPoints ? AirbaseTower::kMaxPoints : count); }

}  // namespace

// An index outside the array gives entry 0 instead of failing. The test is against the array's
// size, not the loaded count, so an index past the count returns whatever that entry holds.
const Pose& AirbaseTower::at(const std::array<Pose, kMaxPoints>& list, int i) {
    return list[size_t(i >= 0 && i < kMaxPoints ? i : 0)];
}

void AirbaseTower::setToTaxiPoints(const Pose* points, int count) {
    // The count is limited before the copy, so neither a negative nor an oversized count can write
    // outside the array. The caller's array must hold at least the limited number of points.
    _toTaxiCount = limitedCount(count);
    for (int i = 0; i < _toTaxiCount; ++i) _toTaxi[size_t(i)] = points[i];
}

void AirbaseTower::setFromTaxiPoints(const Pose* points, int count) {
    _fromTaxiCount = limitedCount(count);
    for (int i = 0; i < _fromTaxiCount; ++i) _fromTaxi[size_t(i)] = points[i];
}

// The three arrays run in parallel: index i is the parking place, the turn towards it and the turn
// away from it for the same hangar.
void AirbaseTower::setHangars(const Pose* parking, const Pose* toTurn, const Pose* fromTurn, int count) {
    _hangarCount = limitedCount(count);
    for (int i = 0; i < _hangarCount; ++i) {
        _hangars[size_t(i)] = parking[i];
        _toHangarTurn[size_t(i)] = toTurn[i];
        _fromHangarTurn[size_t(i)] = fromTurn[i];
    }
}

int AirbaseTower::findFreeHangar() const {
    for (int i = 0; i < _hangarCount; ++i)
        if (_occupied[size_t(i)] != 1) return i;
    // 0 is also the answer when all hangars are taken or none is loaded, so a caller can't read it
    // as proof that hangar 0 is free.
    return 0;
}

int AirbaseTower::findNearestHangar(float x, float y) const {
    int best = -1;
    float bestD = 0.0f;
    for (int i = 0; i < _hangarCount; ++i) {
        const Vec3& p = _hangars[size_t(i)].position;
        const float d = std::hypot(p.x - x, p.y - y);
        // Hangars 1000 or more away don't count, and the result stays -1 if there is no other. The
        // negated test also drops a distance that is not a number. At equal distance the lower
        // index wins.
        if (!(d < 1000.0f)) continue;
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

// An index outside the loaded hangars is ignored, here and in freeHangar, so the -1 of
// findNearestHangar can be passed on without a check.
void AirbaseTower::occupyHangar(int i) {
    if (i >= 0 && i < _hangarCount) _occupied[size_t(i)] = 1;
}

void AirbaseTower::freeHangar(int i) {
    if (i >= 0 && i < _hangarCount) _occupied[size_t(i)] = 0;
}

// --- Loading -----------------------------------------------------------------------------------

namespace {

void logBad(const char* section, const char* key, const char* what) {
    plat::dbg::debugOut(plat::crt::format("towers: [%s] %s %s\n", section, key, what));
}

float readValue(const char* section, const char* key, float def) {
    const float v = readSimSettingFloat(section, key, def);
    // Infinity and not-a-number are replaced by the default here, so the readers built on this
    // function need no check of their own.
    if (std::isfinite(v)) return v;
    logBad(section, key, "is not a number; the default applies");
    return def;
}

Vec3 readLocation(const char* section, const char* base, const Vec3& def) {
    const std::string b(base);
    return Vec3(readValue(section, (b + "X").c_str(), def.x), readValue(section, (b + "Y").c_str(), def.y),
                readValue(section, (b + "Z").c_str(), def.z));
}

// A point of a list: x and y from the file, z 0, the heading read in degrees.
Pose readPoint(const char* section, const char* base, int i) {
    const std::string b(base);
    // The index goes at the end of the key: base "ToTaxiPt" with i = 2 reads "ToTaxiPtX2",
    // "ToTaxiPtY2" and "ToTaxiPtHdg2".
    const std::string n = std::to_string(i);
    const float x = readValue(section, (b + "X" + n).c_str(), 0.0f);
    const float y = readValue(section, (b + "Y" + n).c_str(), 0.0f);
    const float hdg = readValue(section, (b + "Hdg" + n).c_str(), 0.0f);
    // fmod first: a huge heading keeps its precision problem but stays finite.
    const float heading = angleDifference(0.0f, std::fmod(hdg, 360.0f) * kmath::kPi / 180.0f).value();
    return Pose(Vec3(x, y, 0.0f), EulerAngles(Angle(0.0f), Angle(0.0f), Angle(heading)));
}

// Turns a setting into a count the point arrays can hold, with a fraction cut off, so 4.7 gives 4.
// The limits are tested on the float, before the conversion, because converting a value too large
// for an int is undefined.
int readCount(const char* section, const char* key) {
    const float v = readValue(section, key, 0.0f);
    if (v < 0.0f) {
        logBad(section, key, "is negative; 0 applies");
        return 0;
    }
    if (v > float(AirbaseTower::kMaxPoints)) {
        logBad(section, key, "is above 10; 10 apply");
        return AirbaseTower::kMaxPoints;
    }
    return int(v);
}

}  // namespace

void TowersManager::loadTower(AirbaseTower& tower, const char* section) {
    tower.setPosition(readLocation(section, "TowerLoc", Vec3(302020.0f, 397900.0f, 585.0f)));
    tower.setLineupLocation(readLocation(section, "LineupLoc", Vec3(314800.0f, 408890.0f, 585.0f)));
    tower.setTowerCubeLocation(readLocation(section, "TwrCubeLoc", Vec3(298607.0f, 398390.0f, 585.0f)));
    tower.setName(section);
    const float runway = readValue(section, "RunwayNumber", float(AirbaseTower::kDefaultRunwayHeading));
    // Truncated to whole degrees; a value no int holds keeps the default.
    tower.setRunwayHeading(std::fabs(runway) < 1e6f ? int(runway) : AirbaseTower::kDefaultRunwayHeading);

    // One buffer serves the three lists in turn. This works because the setters copy the first n
    // points, so what an earlier list left behind is not taken over.
    Pose points[AirbaseTower::kMaxPoints];
    int n = readCount(section, "TaxiWayPtsTo");
    for (int i = 0; i < n; ++i) points[i] = readPoint(section, "ToTaxiPt", i);
    tower.setToTaxiPoints(points, n);
    n = readCount(section, "TaxiWayPtsFrom");
    for (int i = 0; i < n; ++i) points[i] = readPoint(section, "FromTaxiPt", i);
    tower.setFromTaxiPoints(points, n);
    Pose toTurn[AirbaseTower::kMaxPoints], fromTurn[AirbaseTower::kMaxPoints];
    n = readCount(section, "HangarsNum");
    for (int i = 0; i < n; ++i) {
        points[i] = readPoint(section, "HangarPt", i);
        toTurn[i] = readPoint(section, "ToHangarTurnPt", i);
        fromTurn[i] = readPoint(section, "FromHangarTurnPt", i);
    }
    tower.setHangars(points, toTurn, fromTurn, n);
    tower.setTerrainName(readSimSettingString(section, "terrainFile", "lasvegas"));
}

// --- the tower's voice and messages -------------------------------------------------------------

void AirbaseTower::setName(const std::string& name) {
    _name = name;
    // Spaces become underscores to form the key under which the "Sound" section holds the tower's
    // voice.
    std::string key = name;
    for (char& c : key)
        if (c == ' ') c = '_';
    // Compares the whole name without regard to case, which decides the default voice.
    // "NellisRedBase" has 13 characters and so gets the other default.
    bool nellis = name.size() == 6;
    for (size_t i = 0; nellis && i < 6; ++i) nellis = std::tolower(static_cast<unsigned char>(name[i])) == "nellis"[i];
    _voice = readSimSettingString("Sound", key.c_str(), nellis ? "Stitched\\Tower_Nellis\\tn" : "Stitched\\Tower_Landsberg\\t2");
    _voice += '_';
}

void AirbaseTower::handleLandingRequest() {
    ++_landingRequests;
    // The manager answers for its own current tower, which need not be this one; just the counter
    // belongs to this tower.
    if (theTowersManager) theTowersManager->handleLandingRequest();
}

namespace {
struct Message {
    const char* phrase;
    bool tower;  // spoken in the tower's voice, else the player's
};
// The index is the message number, and _dialogueState mostly holds the number of the last message
// sent. Reordering the rows would therefore change both the phrases and the dialogue steps.
constexpr Message kMessages[16] = {
    {"TAXI_REQUEST_MESSAGE", false},      {"CLEAR_TO_TAXI_MESSAGE", true},    {"CLEARANCE_TO_LINEUP_MESSAGE", true},
    {nullptr, false},                     {"HOLD_POSITION_MESSAGE", true},    {"CLEAR_TO_TAKEOF_MESSAGE", true},
    {"AIRBORNE_MESSAGE", false},          {"JOIN_REPORT_MESSAGE", false},     {"CLEARANCE_TO_JOIN_MESSAGE", true},
    {"LANDING_REQUEST_MESSAGE", false},   {"GEAR_IS_UP_MESSAGE", true},       {"CIRCLE_RUNWAY_MESSAGE", true},
    {"CLEARANCE_TO_LAND_MESSAGE", true},  {"LANDING_REPORT_MESSAGE", false},  {"TAXI_TO_PARKING_MESSAGE", true},
    {nullptr, false},
};
}  // namespace

bool AirbaseTower::sendMessage(int n) {
    if (n < 0 || n > 15 || n == 3) return false;
    const Message& m = kMessages[n];
    // Number 15 is accepted but silent, and the dialogue uses it as its idle state. Number 3 has
    // no phrase either, but is refused above.
    if (!m.phrase) return true;
    _busy = true;
    MissionSoundsManager::instance().playPhrase(m.phrase, playerEntity, m.tower ? _voice.c_str() : "", false, 0);
    _busy = false;
    return true;
}

// --- TowersManager -----------------------------------------------------------------------------

namespace {
class TowersManagerTimer : public SimEvent {
public:
    int execute() override {
        // Goes through the global pointer at each tick, so a tick without a manager does nothing.
        if (theTowersManager) theTowersManager->update();
        return 1;
    }
    std::string describe() const override {
        return "File: ..\\GlobalSimIncludes\\scl.TowersManager Class: TowersManagerTimer";
    }
};

// The pose from which the corridor and the runway area are built: the line-up point, turned to the
// runway heading.
Pose runwayPose(const AirbaseTower& t) {
    Pose p;
    p.position = t.lineupLocation();
    p.angles.yaw.setFromDegrees(float(t.runwayHeading()));
    return p;
}

double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Degrees kept in (-180, 180].
float inHalfTurn(float d) {
    // fmod leaves a value between -360 and 360, so one correction is enough: 270 gives -90, 540
    // gives 180 and -180 gives 180.
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// The entities of a volume, each once.
class Collector : public SimObjectVisitor {
public:
    // Does nothing, so the list is not cleared here; inside uses a fresh collector for each query
    // instead.
    void start() override {}
    void add(CEntity* e) override {
        if (e && std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
    }
    std::vector<CEntity*> list;
};

const TowerWorld sceneWorld{};
}  // namespace

TowerWorld::~TowerWorld() = default;

// Without a player or its motion the answer is false and out is left as it was.
bool TowerWorld::player(double t, Aircraft& out) const {
    MMotion* m = playerEntity ? playerEntity->motion() : nullptr;
    if (!m) return false;
    const SimTime at(t);
    const Pose p = m->getLocation(at);
    out.position = p.position;
    out.heading = p.angles.yaw.degrees();
    out.speed = m->speed(at);
    out.onGround = m->getParameter(27, at) != 0.0f;
    out.gearDown = m->getParameter(26, at) != 0.0f;
    return true;
}

std::vector<CEntity*> TowerWorld::inside(const BoundingVolume& volume) const {
    Collector c;
    if (theSimObjectIndex) theSimObjectIndex->forEach(volume, c);
    return c.list;
}

float TowerWorld::speedOf(CEntity* e, double t) const { return e && e->motion() ? e->motion()->speed(SimTime(t)) : 0.0f; }

// The corridors and areas are added in the same order as the towers, so one index serves all three
// lists. They are built from the line-up point and heading at this moment and don't follow a later
// change to the tower.
TowersManager::TowersManager() : _world(&sceneWorld) {
    _towers.reserve(kTowerCount);
    for (const char* name : kTowerNames) {
        auto t = std::make_unique<AirbaseTower>();
        loadTower(*t, name);
        _corridors.emplace_back(1500.0f, 1, 30, 1, runwayPose(*t));
        _areas.emplace_back(100.0f, 1, 4, 1, runwayPose(*t));
        _towers.push_back(std::move(t));
    }
}

TowersManager::~TowersManager() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
}

void TowersManager::start() {
    setTimerPeriod(1.0);
    // Mode 0 leaves the choice to the next update, which looks whether the aircraft is on the
    // ground or in the air.
    _mode = 0;
    _dialogueState = 15;
    _lastMovement = now();
}

void TowersManager::setWorld(const TowerWorld* world) { _world = world ? world : &sceneWorld; }

// The period is fixed when the event is scheduled, so a change means cancelling the old event and
// scheduling a new one. The first tick then comes one full period from now.
void TowersManager::setTimerPeriod(double seconds) {
    _timerPeriod = seconds;
    if (!theSimGameEventHandler) return;
    if (_timerId) theSimGameEventHandler->cancelEvent(_timerId);
    _timerId = 0;
    auto* timer = new TowersManagerTimer;
    _timerId = theSimGameEventHandler->scheduleEvent(timer, now() + seconds, seconds);
    // An id of 0 means the handler did not schedule the timer, so it is deleted here.
    if (!_timerId) delete timer;
}

void TowersManager::setWind(float speed, float direction) {
    _windSpeed = int(speed);
    _windDirection = direction;
    // Converts metres per second to knots and radians to degrees: 10 becomes 19.4 and is stored as
    // 19, and 1.5 becomes 85.9 and is stored as 85. A value out of range leaves the towers' former
    // value standing.
    const float knots = speed * 1.9427955f, degrees = direction * 57.295776f;
    for (auto& t : _towers) {
        if (knots >= 0.0f && knots <= 30.0f) t->setWindSpeed(int(knots));
        if (degrees >= 0.0f && degrees <= 360.0f) t->setWindDirection(int(degrees));
    }
}

// The distance is measured to the tower in the plane, but the line-up point and heading of its
// runway are returned. Squared distances suffice for the comparison. On false the outputs are
// untouched.
bool TowersManager::getNearestRunway(Vec3& position, int& heading) const {
    TowerWorld::Aircraft a;
    if (_towers.empty() || !_world->player(now(), a)) return false;
    const AirbaseTower* best = nullptr;
    float bestD = 0.0f;
    for (const auto& t : _towers) {
        const float dx = t->position().x - a.position.x, dy = t->position().y - a.position.y, d = dx * dx + dy * dy;
        if (!best || d < bestD) best = t.get(), bestD = d;
    }
    position = best->lineupLocation();
    heading = best->runwayHeading();
    return true;
}

void TowersManager::send(int message) {
    if (AirbaseTower* t = currentTower()) t->sendMessage(message);
}

// Answers whether the player is inside the volume and roughly aligned with the runway, and sets
// _runwayClear on the way. The early returns leave _runwayClear at its last value.
bool TowersManager::checkVolume(int index, const SphereGridVolume& volume, float slowerThan) {
    const AirbaseTower* t = tower(index);
    const double at = now();
    TowerWorld::Aircraft a;
    if (!t || !_world->player(at, a)) return false;
    // Both headings in (-180, 180]; their difference wrapped too, so a runway near 180 matches
    // an aircraft heading near -180.
    const int difference = int(inHalfTurn(inHalfTurn(float(t->runwayHeading())) - inHalfTurn(a.heading)));
    if (std::abs(difference) > 45) return false;
    _runwayClear = true;
    bool found = false;
    const Formation* own = playerEntity && playerEntity->descriptor() && playerEntity->descriptor()->formation
                               ? playerEntity->descriptor()->formation->formation
                               : nullptr;
    for (CEntity* e : _world->inside(volume)) {
        if (e == playerEntity) {
            found = true;
            continue;
        }
        // Only slow entities of object type 28 block the runway. The leader and the member in slot
        // 1 of the player's own formation are left out below, so the flight can line up together.
        if (!e->descriptor() || e->descriptor()->id.objectType != 28) continue;
        if (_world->speedOf(e, at) >= slowerThan) continue;
        if (own && (own->getLeader() == e || own->getMember(1) == e)) continue;
        _runwayClear = false;
    }
    return found;
}

bool TowersManager::checkCorridor(int index) {
    // A tower added through addTower gets no volumes, so its index may lie past the end of this
    // list; the answer is then false.
    return index >= 0 && index < int(_corridors.size()) && checkVolume(index, _corridors[size_t(index)], 50.0f);
}

bool TowersManager::checkRunwayArea(int index) {
    return index >= 0 && index < int(_areas.size()) && checkVolume(index, _areas[size_t(index)], 100.0f);
}

void TowersManager::update() {
    const double t = now();
    TowerWorld::Aircraft aircraft;
    const TowerWorld::Aircraft* a = _world->player(t, aircraft) ? &aircraft : nullptr;
    // Chosen afresh at each tick as the first tower in list order within 18540 of the aircraft,
    // not the nearest one.
    _current = -1;
    for (int i = 0; a && i < towerCount() && _current < 0; ++i) {
        const float dx = tower(i)->position().x - a->position.x, dy = tower(i)->position().y - a->position.y;
        if (std::sqrt(dx * dx + dy * dy) < 18540.0f) _current = i;
    }
    if (_current < 0) {
        // Tested first, because setTimerPeriod restarts the timer and would otherwise do so at
        // each tick away from the towers.
        if (_timerPeriod != 4.0) setTimerPeriod(4.0);
        _mode = 2;
    }
    // Mode 1 is the dialogue on the ground, 2 is flight without a dialogue and 3 the approach.
    // Other values wait for an aircraft and then choose 1 or 2.
    switch (_mode) {
        case 1:
            if (a && a->speed > 1.0f) _lastMovement = t;
            // After 30 seconds at a speed of 1 or less the dialogue returns to idle, so a parked
            // aircraft can ask to taxi again.
            if (t - _lastMovement >= 30.0) {
                _dialogueState = 15;
                _lastMovement = t;
            }
            groundStep(t, a);
            break;
        case 2:
            if (!a)
                _mode = 0;
            else if (a->onGround)
                _mode = 1;
            break;
        case 3:
            approachStep(t, a);
            break;
        default:
            if (a) _mode = a->onGround ? 1 : 2;
            break;
    }
    // Outside the ground mode the clock is kept at the present, so the 30 seconds start when the
    // aircraft arrives on the ground.
    if (_mode != 1) _lastMovement = t;
}

void TowersManager::groundStep(double, const TowerWorld::Aircraft* a) {
    if (!a) {
        _mode = 0;
        recordPeriod(4.0);
        return;
    }
    if (!a->onGround) {
        // Leaving the ground is reported once; the state then keeps the message from being
        // repeated.
        if (_dialogueState != 6) {
            send(6);
            _dialogueState = 6;
            _mode = 2;
            recordPeriod(4.0);
        }
        return;
    }
    // (The brain's ground hold would stop the dialogue here; no behaviour sets it yet.)
    AirbaseTower* tw = currentTower();
    if (!tw) return;
    const Vec3& p = a->position;
    const int hangar = tw->findNearestHangar(p.x, p.y);
    if (hangar >= 0) {
        const Vec3& h = tw->hangarPoint(hangar).position;
        // Near a hangar the first tick sends the taxi request and the next one the clearance.
        // State 1 then keeps silent until the aircraft has left the 100 radius.
        if (std::hypot(h.x - p.x, h.y - p.y) < 100.0f) {
            if (_timerPeriod != 1.0) setTimerPeriod(1.0);
            if (_dialogueState == 0) {
                send(1);
                _dialogueState = 1;
            } else if (_dialogueState != 1) {
                send(0);
                _dialogueState = 0;
            }
            return;
        }
    }
    // States 9 to 13 belong to a landing under way. The runway check is then skipped, so a landed
    // aircraft still on the runway is not cleared for take-off.
    const bool busy = _dialogueState >= 9 && _dialogueState <= 13;
    if (!busy && checkRunwayArea(_current)) {
        // Once take-off is cleared nothing more is said on the runway. A hold is spoken once and
        // replaced by the clearance as soon as the check finds the runway clear.
        if (_dialogueState == 5) return;
        if (_runwayClear) {
            send(5);
            _dialogueState = 5;
        } else if (_dialogueState != 4) {
            send(4);
            _dialogueState = 4;
        }
        return;
    }
    const Vec3& l = tw->lineupLocation();
    const float d = std::hypot(l.x - p.x, l.y - p.y);
    // In the ring between 200 and 400 round the line-up point, the aircraft is told once to line
    // up or to hold. At 300 with a clear runway, message 2 is sent and state 2 stops a repeat.
    if (d > 200.0f && d < 400.0f && !busy) {
        if (_runwayClear && _dialogueState != 2 && _dialogueState != 5) {
            send(2);
            _dialogueState = 2;
        } else if (!_runwayClear && _dialogueState != 4 && _dialogueState != 5) {
            send(4);
            _dialogueState = 4;
        }
    }
}

void TowersManager::handleLandingRequest() {
    TowerWorld::Aircraft a;
    const bool present = _world->player(now(), a);
    if (present && a.onGround) return;
    // A request that can't start an approach sends the silent message 15, sets the dialogue to
    // idle and slows the timer to 4 seconds.
    if (_current < 0 || _current > 2 || _mode != 2) {
        send(15);
        setTimerPeriod(4.0);
        _mode = 2;
        _dialogueState = 15;
        return;
    }
    setTimerPeriod(1.0);
    // With the gear already down, the approach starts at the landing request, 9; otherwise it
    // starts at the join report, 7.
    const bool gearDown = present && a.gearDown;
    send(gearDown ? 9 : 7);
    _dialogueState = gearDown ? 9 : 7;
    _mode = 3;
}

void TowersManager::approachStep(double, const TowerWorld::Aircraft* a) {
    // Called before the branches because it also refreshes _runwayClear, which states 9 and 11
    // read below.
    const bool inCorridor = checkCorridor(_current);
    if (!a) return;
    if (a->onGround) {
        // After touchdown the landing report follows only a landing clearance. The parking message
        // waits for a speed below 20 and hands over to the ground mode.
        if (_dialogueState == 12) {
            send(13);
            _dialogueState = 13;
        } else if (_dialogueState == 13 && a->speed < 20.0f) {
            send(14);
            _dialogueState = 14;
            _mode = 1;
        }
        return;
    }
    const bool gearDown = a->gearDown;
    // A clean approach with the gear up at first runs 7, 8, 9, 12 over successive ticks. State 8
    // waits for the corridor and the gear. State 9 branches to 10 for a raised gear or to 11 for a
    // blocked runway, and both lead back to 12.
    switch (_dialogueState) {
        case 7:
            send(8);
            _dialogueState = 8;
            break;
        case 8:
            if (inCorridor && gearDown) {
                send(9);
                _dialogueState = 9;
            }
            break;
        case 9:
            if (!gearDown) {
                send(10);
                _dialogueState = 10;
            } else {
                send(_runwayClear ? 12 : 11);
                _dialogueState = _runwayClear ? 12 : 11;
            }
            break;
        case 10:
            // Moves on without a message; the landing clearance can follow at the next tick if the
            // runway is clear.
            if (gearDown) _dialogueState = 11;
            break;
        case 11:
            if (_runwayClear) {
                send(12);
                _dialogueState = 12;
            }
            break;
        default:
            break;
    }
}
// Stops the ticking and empties the hangars but keeps the towers and the dialogue state. start has
// to be called to set the dialogue back and run the timer again.
void TowersManager::reset() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
    _timerId = 0;
    for (auto& t : _towers) t->freeAllHangars();
}

// The manager takes ownership. The returned pointer stays good when the list grows, because the
// list moves its owning pointers and not the towers.
AirbaseTower* TowersManager::addTower(std::unique_ptr<AirbaseTower> tower) {
    if (!tower) return nullptr;
    _towers.push_back(std::move(tower));
    return _towers.back().get();
}

namespace {
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}
}  // namespace

AirbaseTower* TowersManager::findNearestTower(float x, float y, float z, const std::string& terrain) const {
    if (_towers.empty()) return nullptr;
    MissionContext* mission = missionContext();
    // The given terrain comes first, then that of the mission. If both are empty, towers on all
    // terrains compete.
    const std::string name = !terrain.empty() ? terrain : (mission ? mission->terrainName() : std::string());
    AirbaseTower* best = nullptr;
    float bestD = 0.0f;
    for (const auto& t : _towers) {
        if (!name.empty() && !sameName(t->terrainName(), name)) continue;
        const Vec3& p = t->lineupLocation();
        const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!best || d < bestD) {
            best = t.get();
            bestD = d;
        }
    }
    // When no tower matches the terrain, the first one is returned, so null is possible only with
    // an empty list.
    return best ? best : _towers.front().get();
}

std::string TowersManager::getCallsignName(const CEntity* entity) {
    if (!entity) entity = playerEntity;
    const Formation* f = entity && entity->descriptor() && entity->descriptor()->formation
                             ? entity->descriptor()->formation->formation
                             : nullptr;
    if (!f) return "Alpha";
    const int kind = f->getCallsign();
    // Only these callsign kinds speak their own name: kind 6 does, while kind 7 gives "Alpha", as
    // does a missing formation or an empty name.
    const bool named = (kind >= 2 && kind <= 6) || kind == 9 || kind == 10;
    const char* name = f->getCallsignName();
    return named && name && *name ? std::string(name) : std::string("Alpha");
}
