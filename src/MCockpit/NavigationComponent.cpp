/*
 * Follows a flight's waypoints and turns the current one into bearing, distance, time and fuel
 * figures for the displays. The route comes from the formations manager, or from a private one
 * that start() builds when the manager has none; the other methods reach either through flight().
 * Position reports step the index on once a waypoint has been reached and passed, and the next and
 * previous commands step it directly. Such changes mark the status Changed, and update() computes
 * and publishes only in that state.
 */
#include "MCockpit/NavigationComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MCockpit/SoundId.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "SoundUnit/SpeechManager.h"
#include "autopilot/FlightWaypoints.h"
#include "radio/FlightController.h"

namespace {
constexpr double kLatitude = 33.67557, kLongitude = 34.09075;
constexpr double kDegreesPerMetre = 8.989572e-6;
constexpr double kPi = 3.14159265358979323846;

float horizontal(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

// Whole degrees, minutes and seconds of an angle (the sign on the degrees).
void toDms(double degrees, int32_t out[3]) {
    const double a = std::fabs(degrees);
    int32_t d = int32_t(a);
    double rest = (a - d) * 60.0;
    int32_t m = int32_t(rest);
    int32_t s = int32_t(std::lround((rest - m) * 60.0));
    // Rounding can give 60 seconds, which must carry: 33.99999 degrees first splits into 33, 59
    // and 60, and leaves here as 34, 0 and 0.
    if (s >= 60) s -= 60, ++m;
    if (m >= 60) m -= 60, ++d;
    out[0] = degrees < 0.0 ? -d : d;
    out[1] = m;
    out[2] = s;
}
}  // namespace

NavigationComponent::~NavigationComponent() = default;

// A private route wins over the manager's formation for as long as it exists. Without one the
// answer is null until start() has run.
Formation* NavigationComponent::flight() {
    if (_ownFlight) return _ownFlight.get();
    if (!_started || !_owner || !theFormationsManager) return nullptr;
    return theFormationsManager->getFormationOf(_owner->entity());
}

int NavigationComponent::autopilotMode() const { return _owner ? _owner->autopilotMode() : 0; }

void NavigationComponent::start() {
    _started = true;
    CEntity* e = _owner ? _owner->entity() : nullptr;
    Formation* own = theFormationsManager ? theFormationsManager->getFormationOf(e) : nullptr;
    // Built only if neither the manager nor an earlier start supplied a route. It begins at the
    // aircraft's present position, and each further point lies 1854 in x and 18540 in y beyond the
    // last.
    if (!own && !_ownFlight) {
        Vec3 p;
        if (e && e->motion()) p = e->motion()->getPosition(SimTime(cockpitNow()));
        _ownFlight = std::make_unique<Formation>();
        _ownFlight->addWaypoint(p.x, p.y, p.z, 0.0, 1, "", -1);
        _ownFlight->addWaypoint(p.x + 1854.0f, p.y + 18540.0f, p.z, 288.0, 1, "", -1);
        _ownFlight->addWaypoint(p.x + 3708.0f, p.y + 37080.0f, p.z, 288.0, 1, "", -1);
    }
    if (Formation* f = flight(); f && f->getWaypointCount() > 0) _waypoint = f->getWaypoint(_currentIndex);
    _status = Running;
}

void NavigationComponent::reset() {
    _started = false;
    // Dropping the private route lets the next start() lay a new one from wherever the aircraft is
    // then.
    _ownFlight.reset();
    _bestDistance = kResetDistance;
    _currentIndex = 0;
    _reached = 0;
    _fuelWarningArmed = 1;
    _words[0] = _words[1] = 0;
    _status = Ready;
}

// Sets the index without informing the autopilot or the wingmen, unlike waypointChanged. It also
// asks the manager directly, so it works before start(); an index out of range is ignored.
void NavigationComponent::setCurrentWaypoint(int index) {
    Formation* f = flight();
    if (!f && _owner && theFormationsManager) f = theFormationsManager->getFormationOf(_owner->entity());
    if (!f || index < 0 || index >= f->getWaypointCount()) return;
    _currentIndex = index;
    _waypoint = f->getWaypoint(index);
    _reached = 0;
    _status = Changed;
}

void NavigationComponent::nextWaypoint() {
    Formation* f = flight();
    if (!f || f->getWaypointCount() == 0) return;
    // Wraps at the end: with four waypoints, 3 is followed by 0, and previousWaypoint goes from 0
    // back to 3.
    _currentIndex = _currentIndex + 1 >= f->getWaypointCount() ? 0 : _currentIndex + 1;
    waypointChanged();
}

void NavigationComponent::previousWaypoint() {
    Formation* f = flight();
    if (!f || f->getWaypointCount() == 0) return;
    _currentIndex = _currentIndex - 1 < 0 ? f->getWaypointCount() - 1 : _currentIndex - 1;
    waypointChanged();
}

void NavigationComponent::waypointChanged() {
    Formation* f = flight();
    if (f) _waypoint = f->getWaypoint(_currentIndex);
    CEntity* e = _owner ? _owner->entity() : nullptr;
    // An autopilot in mode 2 is flying the route, so the motion has to be given the new index as
    // well.
    if (autopilotMode() == 2 && e && e->motion()) {
        MotionInput in;
        in.type = MotionInput::AutopilotCommand;
        in.state = 2;
        in.index = _currentIndex;
        in.time = cockpitNow();
        e->motion()->handleMotionInput(in);
    }
    // Kept aside and written back after the calls below, so the index chosen here stands whatever
    // they do to this component.
    const int index = _currentIndex;
    if (e) {
        flightwaypoints::setCurrent(e, index);
        flightwaypoints::propagateToWingmen(e);
    }
    _currentIndex = index;
    _reached = 0;
    _bestDistance = kResetDistance;
    _status = Changed;
}

Vec3 NavigationComponent::lastWaypointPosition() {
    Formation* f = flight();
    if (!f) return Vec3();
    const FormationWaypoint w = f->getWaypoint(f->getWaypointCount() > 0 ? f->getWaypointCount() - 1 : 0);
    return Vec3(w.x, w.y, w.z);
}

// Works over successive reports: the first one inside the box only marks the waypoint reached, and
// later ones watch for the distance to grow before stepping on.
void NavigationComponent::positionReport(float x, float y) {
    Formation* f = flight();
    if (!f || f->getWaypointCount() == 0) return;
    _waypoint = f->getWaypoint(_currentIndex);
    const float wx = _waypoint.x, wy = _waypoint.y;
    const float d = horizontal(x - wx, y - wy);
    const bool near = _waypoint.stage == kHeldKind && d < kNearRange;
    const bool inBox = x >= wx - kBoxHalfSide && x <= wx + kBoxHalfSide && y >= wy - kBoxHalfSide && y <= wy + kBoxHalfSide;
    _status = Changed;
    if (!_reached) {
        if (inBox) _reached = 1;
        return;
    }
    // Outside the box the check goes on only for a waypoint of the held kind that is no longer
    // near.
    if (!inBox && !(_waypoint.stage == kHeldKind && !near)) return;
    // While the aircraft still closes in, only the best distance is updated. Reports of 500, 300
    // and 320 record the first two, and the third counts as passing.
    if (d < _bestDistance) {
        _bestDistance = d;
        return;
    }
    // Near a held waypoint the index waits, unless the autopilot is in mode 2.
    if (near && autopilotMode() != 2) return;
    if (_currentIndex + 1 > f->getWaypointCount() || _waypoint.stage == kManualKind) return;
    _reached = 0;
    nextWaypoint();
    const int count = f->getWaypointCount();
    // The index has already moved on, so the waypoint just passed is one back; adding the count
    // keeps it from going negative: (0 + 4 - 1) % 4 is 3.
    const int passedKind = f->getWaypoint((_currentIndex + count - 1) % count).stage;
    scheduleCockpitEvent(new FlightControllerWayptReport(_currentIndex, passedKind, _owner->entity()),
                         cockpitNow() + kReportDelay, 0.0);
    // nextWaypoint has loaded the new waypoint, so this measures the distance to that one.
    _bestDistance = horizontal(x - _waypoint.x, y - _waypoint.y);
    _status = Changed;
}

bool NavigationComponent::update() {
    if (_status != Changed) return false;
    Formation* f = flight();
    CEntity* e = _owner ? _owner->entity() : nullptr;
    const double t = cockpitNow();
    Vec3 p, v;
    if (playerEntity && playerEntity->motion()) p = playerEntity->motion()->getPosition(SimTime(t));
    if (e && e->motion()) v = e->motion()->getVelocity(SimTime(t));
    const float dx = _waypoint.x - p.x, dy = _waypoint.y - p.y;

    CockpitDisplayData::Navigation r;
    // Latitude falls as y grows: y = 10000 lies about 0.0899 degrees below the origin. A degree of
    // longitude shrinks with the cosine of the latitude, hence the division below, which needs the
    // latitude first.
    const double latitude = kLatitude - double(_waypoint.y) * kDegreesPerMetre;
    const double longitude =
        kLongitude + double(_waypoint.x) * kDegreesPerMetre / std::cos(latitude * kPi / 180.0);
    toDms(latitude, r.latitude);
    toDms(longitude, r.longitude);
    // The arguments are x then y, so the angle in radians runs from the +y axis towards +x: dx =
    // 100, dy = 0 gives a quarter turn.
    r.bearing = dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dx, dy);
    const float distance = horizontal(dx, dy);
    const float speed = horizontal(v.x, v.y);
    // At a standstill a fixed 1000 seconds avoids dividing by zero.
    const double toGo = speed > 0.0f ? double(distance) / speed : 1000.0;
    const double endurance = _owner ? _owner->engine().enduranceSeconds() : 0.0;
    const Vec3 last = lastWaypointPosition();
    // The factor is 1/220, the time per unit of distance at a speed of 220. With 900 seconds of
    // endurance and the last waypoint 44000 away, 200 are used and 700 remain.
    double margin = endurance - double((last - p).length()) * 0.004545454545454545;
    if (margin < 0.0) margin = 0.0;
    // Sounds at most once until reset() arms it again; the flag is spent even in a cockpit that
    // plays no voice.
    if (speed > 100.0f && margin == 0.0 && _fuelWarningArmed && endurance > 0.0) {
        if (theSpeechManager && _owner && _owner->isPlayerCockpit()) theSpeechManager->playVoice(SoundId(49, 8, 0));
        _fuelWarningArmed = 0;
    }
    r.arrivalTime = std::min(toGo + t, t + 36000.0);
    const double left = _waypoint.time - t;
    // Once the planned time has passed there is no speed that would meet it, so 0 is shown.
    r.requiredKnots = left > 0.0 ? float(distance / left * 1.9427955) : 0.0f;
    r.distanceNm = distance * 0.0005393743f;
    r.minutesToGo = toGo * 0.016666666666666666;
    r.fuelMargin = float(margin);
    r.flight = f;
    r.waypoint = _currentIndex;
    if (cockpitSharedData && _owner && _owner->isPlayerCockpit()) {
        cockpitSharedData->setNavigation(r);
        // The navigation page's route: every waypoint with its bearing and distance from here.
        std::array<MfdFeed::Waypoint, MfdFeed::kWaypoints> route{};
        const int n = f ? std::min(f->getWaypointCount(), MfdFeed::kWaypoints) : 0;
        for (int i = 0; i < n; ++i) {
            const FormationWaypoint w = f->getWaypoint(i);
            MfdFeed::Waypoint& o = route[size_t(i)];
            o.x = w.x, o.y = w.y, o.z = w.z, o.kind = w.stage;
            // The name may fill its array without a terminator, so its length is bounded before it
            // is copied.
            MfdFeed::setName(o.name, std::string(w.name, strnlen(w.name, sizeof w.name)).c_str());
            o.bearing = std::atan2(w.x - p.x, w.y - p.y);
            o.distance = horizontal(w.x - p.x, w.y - p.y);
        }
        MfdFeed& m = cockpitSharedData->mfd();
        m.setRoute(route.data(), n, _currentIndex, toGo);
        m.steerX = _waypoint.x, m.steerY = _waypoint.y, m.steerZ = _waypoint.z;
    }
    _status = Updated;
    return true;
}
