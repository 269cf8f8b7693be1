#include "autopilot/AirRefuelingCL.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/FormationCL.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/Matrix3d.h"
#include "kernel/Matrix4.h"

using namespace apmath;

namespace {

constexpr double kSteerPeriod = 0.1;
constexpr float kLowestAim = 91.44f;     // m over the terrain
constexpr float kCloseRange = 2000.0f;   // m
constexpr float kApproachBand = 600.0f;  // m along the tanker's axis
constexpr float kContactRange = 100.0f;  // m
constexpr float kBoomLowered = 25.0f;    // m: the boom point aimed at short of contact
constexpr int kWeight = 37;
constexpr float kAheadOfBoom = 15.0f;  // m past the boom tip along the tanker's axis
constexpr float kDropBackRate = 5.0f;  // m/s relative to the tanker
constexpr float kBelowWhileAhead = 40.0f;  // m under the boom tip
constexpr float kHeightLead = 1000.0f;     // m: the distance a height error is regained over
constexpr float kHeightDamping = 4.0f;     // s: the vertical closure counted ahead
constexpr float kHeightPitchLimit = 0.1047f;  // rad, 6 degrees
constexpr float kBehindBoom = 25.0f;       // m: a receiver this far behind the boom is past it

Vec3 unitOrZero(const Vec3& v) {
    const float l = v.length();
    return l > 0.0f && std::isfinite(l) ? v * (1.0f / l) : Vec3();
}

Vec3 nodePosition(CEntity* e, int kind) {
    const EntityVisualSettings* vs = e ? e->visualSettings() : nullptr;
    return vs ? vs->subPartPosition(kind) : Vec3();
}

// The path angle that takes a height error (m above the wanted height) out over some 10 s
// without overshoot: 200 m over a few degrees made it swing 100 m either side.
float heightPitch(float above, float climbRate, float pitchRate) {
    return clampTo(safeAtan2(-(above + kHeightDamping * climbRate), kHeightLead) - 0.05f * pitchRate, -kHeightPitchLimit,
                   kHeightPitchLimit);
}

}  // namespace

int AirRefuelingCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                   ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    recovering = 0;
    speedRecovery.initWithPose(time, motion, zeroPoseCopy(), nullptr, nullptr);
    speedBrakeOut = droppingBack = false;
    tankerPoint = nodePosition(target, kBoomTipNode);
    receiverPoint = nodePosition(motion ? motion->owner() : nullptr, kReceiverNode);
    return -1;
}

int AirRefuelingCL::tankerStage(CEntity* tanker) const {
    const MCockpit* c = tanker ? tanker->cockpit() : nullptr;
    return c ? c->refuelStage() : 0;
}

Vec3 AirRefuelingCL::aimPoint(const Pose& t, const Vec3& r) const {
    const Matrix4 m = Matrix4::fromPose(Vec3(), t.angles.yaw, t.angles.pitch, t.angles.roll);
    const Vec3 f = unitOrZero(Vec3(m(1, 0), m(1, 1), m(1, 2)));
    Vec3 up = unitOrZero(Vec3(m(2, 0), m(2, 1), m(2, 2)));
    if (up.z < 0.0f) up = up * -1.0f;
    const Vec3 left = unitOrZero(up.cross(f));
    const float dz = t.position.z - r.z;
    Vec3 a = t.position + f * formationAimDistance(dz) - left * tankerPoint.x;
    // The height difference counts once more: a receiver below aims above the refuelling height.
    a.z = std::fmax(tankerPoint.z + a.z + dz, terrainHeight(a.x, a.y) + kLowestAim);
    return a;
}

void AirRefuelingCL::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion) return;
    const Vec3 p = _motion->getPosition(time);
    const Vec3 r = p + receiverPoint;
    const float speed = _motion->getVelocity(time).length();
    if (flySpeedRecovery(time, aircraft(), speedRecovery, recovering, speed, p.z)) return;
    CEntity* tanker = targetEntity();
    MMotion* tm = tanker ? tanker->motion() : nullptr;
    if (!tm) return;
    const Pose t = tm->getLocation(time);
    const Matrix4 m = Matrix4::fromPose(Vec3(), t.angles.yaw, t.angles.pitch, t.angles.roll);
    const Vec3 f = unitOrZero(Vec3(m(1, 0), m(1, 1), m(1, 2)));
    Vec3 up = unitOrZero(Vec3(m(2, 0), m(2, 1), m(2, 2)));
    if (up.z < 0.0f) up = up * -1.0f;
    const Vec3 left = unitOrZero(up.cross(f));
    const Vec3 contact = t.position + f * tankerPoint.y - left * tankerPoint.x;
    steer(time, aimPoint(t, r), contact);
}

void AirRefuelingCL::steer(const SimTime& time, const Vec3& aim, const Vec3& contact) {
    AircraftControls* own = aircraft();
    CEntity* tanker = targetEntity();
    MMotion* tm = tanker ? tanker->motion() : nullptr;
    AircraftControls* ta = tm ? tm->aircraftControls() : nullptr;
    if (!own || !ta) return;
    const Pose fp = ownPose();
    const LoopRates w = ratesAt(time);
    const Vec3 c = contact - fp.position;
    const float cl = c.length();
    const Pose t = tm->getLocation(time);
    const Vec3 vt = tm->getVelocity(time);
    const bool remote = !(tanker->netControl() == nullptr || tanker->netControl()->isLocal());
    const Matrix3d rot = Matrix3d::fromEuler(t.angles.pitch.value(), t.angles.roll.value(), t.angles.yaw.value());
    auto toTanker = [&](const Vec3& v) {
        if (remote) return rot.rotateVector(v);
        Vec3 b;
        ta->worldToBody(v, b);
        return b;
    };
    auto toWorld = [&](const Vec3& v) {
        if (remote) return rot.rotateVectorInverse(v);
        Vec3 b;
        ta->bodyToWorld(v, b);
        return b;
    };
    Pose tankerPath;
    ta->flightPathPose(tankerPath);
    const float speed = velocityAt(time).length();

    scheduleRing(time, kSteerPeriod);
    float rs = 0.0f, ps = 0.0f;
    chaseSteering(time, fp, w, aim, tankerPath.angles, 2, ps, rs);
    float throttle = speedThrottle(time, formationSpeedTarget(fp.position, vt, contact), speed, fp.angles);
    watchGround(time, rs, ps, throttle, fp, w, speed);

    if (cl < kCloseRange) {
        const AutopilotGains& g = autopilotGains();
        Vec3 boom = tankerPoint;
        if (cl > kContactRange) boom.z -= kBoomLowered;
        const Vec3 b = t.position + toWorld(boom);
        Vec3 probe;
        own->bodyToWorld(receiverPoint, probe);
        probe = probe + fp.position;
        const Vec3 e = toTanker(probe - b);
        const Vec3 v = toTanker(velocityAt(time) - vt);
        const Vec3 vtBody = toTanker(vt);
        // Ahead of the boom the throttle alone slows a fighter by less than a tanker that is
        // itself slowing: the receiver stayed ahead, sinking, for minutes. The brake stays out
        // until it drops back toward the boom at a steady rate (taken in at the boom's edge, it
        // went in and out and the receiver hunted about it).
        const bool ahead = e.y > kAheadOfBoom;
        if (ahead && v.y > 0.0f && !speedBrakeOut) {
            setSpeedBrake(time, true);
            speedBrakeOut = droppingBack = true;
        } else if (droppingBack && (v.y < -kDropBackRate || e.y < -kBehindBoom)) {
            setSpeedBrake(time, false);
            speedBrakeOut = droppingBack = false;
        }
        if (droppingBack) {
            throttle = 0.0f;
        } else if (std::fabs(e.y) < kApproachBand) {
            throttle = speedThrottle(time, vtBody.y - 0.0004f * e.y * std::fabs(e.y) - 0.1f * v.y, speed, fp.angles);
            if (v.y > 15.0f && e.y < -100.0f && !speedBrakeOut) {
                setSpeedBrake(time, true);
                throttle = 0.0f;
                speedBrakeOut = true;
            } else if (speedBrakeOut && (v.y < 2.0f || e.y > -100.0f)) {
                setSpeedBrake(time, false);
                speedBrakeOut = false;
                throttle = std::fmin(throttle, 0.77f);
            }
        }
        const float y = wrapDiff(fp.angles.yaw.value(), tankerPath.angles.yaw.value());
        float bank = clampTo(-(kPi / 6000.0f) * e.x - 0.002f * g.changeHeadBeta * v.x + g.changeHeadK * y -
                                 3.0f * g.changeHeadBeta * w.yaw,
                             -kPi / 6.0f, kPi / 6.0f);
        const float limit = e.y > -200.0f ? kPi / 90.0f + (kPi / 720000.0f) * e.y * e.y : kPi / 18.0f;
        float pitch = clampTo(safeAtan2(-e.z, -e.y) - 0.05f * w.pitch, -limit, limit);
        if (ahead) {
            // Well ahead, a level path lost some 300 m while the brake slowed the receiver, and
            // the climb back behind the boom is held to a few degrees. It keeps a height below
            // the tanker instead, to drop back under it clear of the fuselage.
            pitch = heightPitch(e.z + kBelowWhileAhead, v.z, w.pitch);
            throttle *= 0.5f;
        } else if (e.y > -0.5f) {
            pitch = 0.0f;
            throttle *= 0.5f;
        }
        rs = rollStick(time, bank, fp, w);
        ps = pitchStickAtBank(time, pitch, fp, w);
        const bool aligned = std::fabs(y) < kDeg15 && std::fabs(fp.angles.roll.value()) < kDeg30;
        if (cl < kContactRange && aligned && parameter(kWeight, time) > 0.0f) {
            own->setAutopilotControl(true);
            // Connected: on, with no shake angle.
            MotionInput in;
            in.type = kContactInput;
            in.value = 1.0f;
            in.state = 1;
            in.index = 0;
            in.setTime(time);
            tm->handleMotionInput(in);
            const Vec3 cb = tankerStage(tanker) < kDropBackStage ? vtBody - Vec3(0.4f * e.x, 0.4f * e.y, 0.35f * e.z)
                                                                 : vtBody - Vec3(0.0f, 10.0f, 5.0f);
            const Vec3 commanded = toWorld(cb);
            own->setCommandedVelocity(0, commanded);
            bank = clampTo(-(kPi / 3600.0f) * e.x + g.changeHeadK * y - g.changeHeadBeta * w.yaw +
                               t.angles.roll.value(),
                           -kDeg30, kDeg30);
            pitch = clampTo(tankerPath.angles.pitch.value(), -3.0f * kRadiansPerDegree, 3.0f * kRadiansPerDegree);
            rs = rollStick(time, bank, fp, w);
            ps = pitchStickAtBank(time, pitch, fp, w);
            throttle = speedThrottle(time, vtBody.length() - 20.0f, commanded.length(), fp.angles);
        } else {
            own->setAutopilotControl(false);
        }
    }
    setJoystick(ps, rs);
    setThrottle(throttle);
}
