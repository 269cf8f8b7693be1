/*
 * Plans the way home once, at binding: it finds the tower nearest the route's last waypoint,
 * places an initial point on the runway's approach side, and queues the leg there followed by the
 * landing. Without a tower it flies only to the given pose.
 */
#include "autopilot/GoHomeCL.h"

#include <cmath>

#include "MBrain/Formation.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/FlightWaypoints.h"
#include "kernel/Matrix3d.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {
constexpr float kTenMiles = 18540.0f, kMile = 1854.0f, kTwoMiles = 3708.0f;  // m
constexpr float kSecondsPerMetre = 0.0064759846f;  // at 300 knots

float terrainAt(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }
}  // namespace

void GoHomeCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                            ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    if (!motion) return;
    CEntity* self = motion->owner();
    Formation* f = airfield::formationOf(self);
    AirbaseTower* tower = nullptr;
    if (f && f->getWaypointCount() > 0) {
        const FormationWaypoint home = f->getWaypoint(f->getWaypointCount() - 1);
        tower = airfield::nearestTower(Vec3(home.x, home.y, home.z));
    }
    if (!tower) {
        // No route home: the given point, and no landing.
        initialPoint = pose.position;
        toInitialPoint.speedLimited = 0;
        // Once the clock is past 0 this arrival time is already gone, so legSpeed uses its fixed
        // speed.
        toInitialPoint.arrivalTime = 0.0;
        toInitialPoint.initWithPose(time, motion, pose, this, nullptr);
        appendPhase(&toInitialPoint);
        return;
    }
    const int n = flightwaypoints::position(self);
    const float h = airfield::runwayHeading(*tower);
    const Matrix3d axes = Matrix3d::fromEuler(0.0, 0.0, h);
    // Backs off from the tower against the runway heading, 1854 m more per formation position:
    // position 2 starts 22248 m out.
    Vec3 i = tower->position() + axes.rotateVectorInverse(Vec3(0.0f, -(kTenMiles + kMile * float(n)), 0.0f));
    const Vec3 p = motion->getPosition(time);
    const Vec3 q = axes.rotateVector(p - i);
    const Vec3 toPoint = i - p;
    // An aircraft already past the point, or whose course to it is over 45 degrees off the runway
    // heading, gets the point moved 3708 m to its own side.
    if (q.y > 0.0f || std::fabs(wrapDiff(h, bearing(toPoint.x, toPoint.y))) > 0.7853981573f) {
        const Vec3 aside = axes.rotateVectorInverse(Vec3(q.x > 0.0f ? kTwoMiles : -kTwoMiles, 0.0f, 0.0f));
        i.x += aside.x;
        i.y += aside.y;
    }
    i.z = terrainAt(i.x, i.y) + 900.0f;
    if (theCLTgenAPI) {
        const Vec3& t = tower->position();
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // A false result means terrain is in the way. The tested line starts 450 m below the
        // point, so 1350 m over the hit puts that line's start 900 m above it.
        if (!theCLTgenAPI->intersectTerrain(i.x, i.y, i.z - 450.0f, t.x, t.y, t.z, &x, &y, &z)) i.z = z + 1350.0f;
    }
    initialPointReached.reset(1000.0f);
    const int type = aircraftType();
    toInitialPoint.speedLimited = 1;
    toInitialPoint.speedLimit = type == 212 || type == 213 ? 154.4167f : 205.9f;
    // Must precede the height check below, which reads the landing's final fix, and the leg's
    // binding, which needs the finished point.
    landing.initWithPose(time, motion, Pose(tower->position(), EulerAngles()), this, nullptr);
    // Timed for 300 knots over the ground: 30000 m gives about 194 s.
    toInitialPoint.arrivalTime = time + double(horizontalDistance(p, i) * kSecondsPerMetre);
    if (i.z < landing.finalFix.position.z + 200.0f) i.z = landing.finalFix.position.z + 200.0f;
    initialPoint = i;
    toInitialPoint.initWithPose(time, motion, Pose(i, EulerAngles()), this, &initialPointReached);
    appendPhase(&toInitialPoint);
    appendPhase(&landing);
}
