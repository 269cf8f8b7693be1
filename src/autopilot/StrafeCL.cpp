/*
 * Flies repeated gun passes as a state machine driven by horizontal distance and height relative
 * to the target. Far enough out, a pass begins with the approach leg; inside strafeDist, strafe()
 * takes over the dive and the gun until it breaks off. The pull-off then climbs to approachHeight,
 * a turn point is set, and the turn-around leg runs until the distance allows the next pass.
 * passPoint, pitchBias, gunsFiring and entryPending carry the pass from step to step, so every
 * exit from the dive must reset the last three.
 */
#include "autopilot/StrafeCL.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MMotion/MMotion.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "kernel/Matrix3d.h"
#include "platform/ini.h"

using namespace apmath;

namespace {

constexpr double kPassPeriod = 0.1, kTurnPeriod = 0.5;
constexpr float kLowestPath = -0.087f;  // rad: a dive shallower than this is aborted below the firing height
constexpr float kSteepSight = -0.785f;  // rad: a target seen steeper than this is aborted too

}  // namespace

void StrafeCL::readSettings() {
    // One file lookup for all the keys: they are read again at the start of every run.
    const plat::ini::View file(kSettingsFile);
    // The file holds whole numbers and scale converts them: the default 1396 times 0.001 is a
    // maxRoll of 1.396 rad.
    auto setting = [&file](const char* section, const char* key, int def, float scale) {
        return float(int32_t(file.getInt(section, key, def))) * scale;
    };
    // Several keys end with a blank that belongs to the key.
    maxRoll = setting("Roll", "_maxRoll", 1396, 0.001f);
    divideConst = setting("Roll", "_divideConst", 1000, 1.0f);
    approachDistYaw = setting("Distances", "_approachDistYaw ", 9500, 1.0f);
    approachDist = setting("Distances", "_approachDist ", 6500, 1.0f);
    strafeDist = setting("Distances", "_strafeDist", 4500, 1.0f);
    strafeStartDist = setting("Distances", "_strafeStartDist", 1790, 1.0f);
    strafeEndDist = setting("Distances", "_strafeEndDist", 895, 1.0f);
    approachHeight = setting("Heights", "_approachHeight ", 1440, 1.0f);
    strafeStartHeight = setting("Heights", "_strafeStartHeight ", 650, 1.0f);
    strafeEndHeight = setting("Heights", "_strafeEndHeight", 100, 1.0f);
    increaseAng = setting("Angles", "_increaseAng", 8, 0.001f);
    decreaseAng = setting("Angles", "_decreaseAng", 6, 0.01f);
    goodCondPitch = setting("Angles", "_goodCondPitch", 2, 0.01f);
    goodCondYaw = setting("Angles", "_goodCondYaw", 7, 0.01f);
    turnLeftAng = setting("Angles", "_turnLeftAng", 78, 0.01f);
    approachSpeed = setting("Speed", "_approachSpeed", 200, 1.0f);
    strafeSpeed = setting("Speed", "_strafeSpeed", 180, 1.0f);
}

int StrafeCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                             ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    legPhase.initWithTarget(time, motion, target, this, nullptr);
    pullOffPhase.initWithTarget(time, motion, target, this, nullptr);
    passPoint = Vec3();
    pitchBias = 0.0f;
    strafeState = kStarted;
    gunsFiring = false;
    entryPending = true;
    readSettings();
    return -1;
}

void StrafeCL::onStart(const SimTime&) {
    if (Autopilot* ap = autopilot()) ap->setGroundWatch(0);
}

// Null when the motion, its owner or the cockpit is missing, so callers check the result before
// use.
Sms* StrafeCL::sms() const {
    CEntity* owner = _motion ? _motion->owner() : nullptr;
    return owner && owner->cockpit() ? owner->cockpit()->getSms() : nullptr;
}

// Starts the leg afresh on each call, since the approach point moves with the target and the
// aircraft. The limits and speed are set after initWithPose so that nothing it sets can replace
// them.
void StrafeCL::flyLeg(const SimTime& time) {
    legPhase.initWithPose(time, _motion, Pose(passPoint, EulerAngles()), nullptr, nullptr);
    legPhase.fullBankError = legPhase.maxBank = 1.396f;
    legPhase.targetSpeed = approachSpeed;
    legPhase.fixedThrottle = 0.0f;
    legPhase.setTargetPoint(time, passPoint);
}

void StrafeCL::step(const SimTime& time) {
    CEntity* target = targetEntity();
    MMotion* tm = target ? target->motion() : nullptr;
    if (!_motion || !tm) {
        ControlLoop::step(time);
        return;
    }
    const Pose path = ownPose();
    const Vec3 o = _motion->getPosition(time);
    const Vec3 t = tm->getPosition(time);
    const Vec3 d = t - o;
    const float len = d.length();
    // A zero or non-finite length gives a zero direction instead of a division by zero; the pass
    // points then fall straight above the target.
    const Vec3 u = len > 0.0f && std::isfinite(len) ? d * (1.0f / len) : Vec3();
    const float horizontal = std::hypot(d.x, d.y);
    const float height = o.z - t.z;

    // A step that only changes state here commands nothing; the new state acts on the next step.
    // At exactly approachDistYaw, kStarted matches neither of its tests and waits.
    if ((strafeState == kStarted || strafeState == kTurnAround) && horizontal > approachDistYaw) {
        strafeState = kPassBegins;
    } else if ((strafeState == kApproach || strafeState == kStrafing) && horizontal < strafeDist) {
        strafe(time, path, d, horizontal, height, target);
    } else if (strafeState == kPullOff && height > approachHeight) {
        strafeState = kTurnPointSet;
    } else if (strafeState == kStarted && horizontal < approachDistYaw) {
        strafeState = kTurnPointSet;
    } else {
        switch (strafeState) {
        // The entry state lasts one step: it sets the ring period once and falls through, so the
        // leg is already flown in this step.
        case kPassBegins:
            strafeState = kApproach;
            scheduleRing(time, kPassPeriod);
            [[fallthrough]];
        case kApproach:
            // With the defaults the point lies at most 4300 m short of the target, inside the 4500
            // m where strafe() takes over, so the dive begins before the point is reached.
            passPoint = t - Vec3(u.x, u.y, 0.0f) * (strafeDist - 200.0f);
            passPoint.z = t.z + approachHeight - 50.0f;
            flyLeg(time);
            break;
        case kPullOffBegins:
            strafeState = kPullOff;
            scheduleRing(time, kPassPeriod);
            [[fallthrough]];
        case kPullOff:
            setThrottle(speedThrottle(time, approachSpeed, velocityAt(time).length(), path.angles));
            passPoint = t + Vec3(u.x, u.y, 0.0f) * strafeDist;
            // The aim is 2000 m above the height that ends this state, so the aircraft is still
            // climbing when it passes approachHeight.
            passPoint.z = t.z + approachHeight + 2000.0f;
            pullOffPhase.initWithPose(time, _motion, Pose(passPoint, EulerAngles()), nullptr, nullptr);
            pullOffPhase.step(time);
            break;
        case kTurnPointSet: {
            strafeState = kTurnAround;
            const float a = turnLeftAng;
            const float x = -u.x, y = -u.y;
            // Rotates the horizontal direction from target to aircraft by turnLeftAng, by default
            // 0.78 rad or about 45 degrees. As u is scaled by the full slant distance, the point
            // is at most approachDistYaw + 1000 m out, and nearer when the sight line is steep.
            const Vec3 w(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), 0.0f);
            passPoint = t + w * (approachDistYaw + 1000.0f);
            passPoint.z = t.z + approachHeight;
            scheduleRing(time, kTurnPeriod);
            flyLeg(time);
            break;
        }
        // Keeps the point fixed at the start of the turn, even if the target moves.
        case kTurnAround: flyLeg(time); break;
        default: break;
        }
    }
    ControlLoop::step(time);
}

void StrafeCL::strafe(const SimTime& time, const Pose& path, const Vec3& d, float horizontal, float height,
                      CEntity* target) {
    const float sight = safeAtan2(d.z, horizontal);
    // The first call of a pass switches from kApproach to kStrafing; breaking off sets the flag
    // again for the next pass.
    if (entryPending) {
        strafeState = kStrafing;
        entryPending = false;
    }
    const float pitch = path.angles.pitch.value();
    // Breaks off below strafeEndHeight in any case, and below strafeStartHeight when the geometry
    // is poor: at 600 m with the defaults, a path of -0.05 rad ends the pass while -0.1 rad may
    // continue.
    if (height < strafeEndHeight || (height < strafeStartHeight && (sight < kSteepSight || pitch > kLowestPath))) {
        if (gunsFiring) {
            if (Sms* s = sms()) s->stopGun(true);
        }
        gunsFiring = false;
        pitchBias = 0.0f;
        strafeState = kPullOffBegins;
        entryPending = true;
        return;
    }
    const AutopilotGains& g = autopilotGains();
    const float e = wrapDiff(bearing(d.x, d.y), path.angles.yaw.value());
    const Vec3 r = Matrix3d::fromEuler(pitch, path.angles.roll.value(), path.angles.yaw.value()).rotateVector(d);
    // The absolute value keeps the clamp's bounds in order even if the settings hold a negative
    // maxRoll.
    const float limit = std::fabs(maxRoll);
    // With the default maxRoll, an r.x of 500 asks for 0.698 rad before the heading term is
    // subtracted.
    const float bank = clampTo(r.x * maxRoll * 0.001f - e * g.changeHeadK * 0.33333f, -limit, limit);
    const LoopRates rates = ratesAt(time);
    const float throttle = speedThrottle(time, strafeSpeed, velocityAt(time).length(), path.angles);
    // The aim starts below the sight line and rises by increaseAng on each step under
    // strafeStartHeight. With the defaults the first such step is 0.052 rad below it, too far for
    // goodCondPitch, and the sixth 0.012 rad, within it.
    float wanted = sight - decreaseAng;
    if (height < strafeStartHeight) {
        pitchBias += increaseAng;
        wanted += pitchBias;
    }
    const float lateral = rollStick(time, bank, path, rates);
    const float longitudinal = pitchStickAtBank(time, wanted, path, rates);
    setThrottle(throttle);
    setJoystick(longitudinal, lateral);
    if (height < strafeStartHeight && strafeState == kStrafing) {
        Sms* s = sms();
        if (!gunsFiring) {
            if (s) s->requestRelease(target, 1, false);
            // Set even without an Sms, so the release is requested at most once per pass.
            gunsFiring = true;
        }
        if (std::fabs(wanted - sight) <= goodCondPitch && std::fabs(e) <= goodCondYaw && s) {
            s->stopGun(true);
            s->fireSelectedWeapon(target);
        }
    }
}
