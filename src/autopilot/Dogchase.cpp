/*
 * Points the gun of an aircraft at a moving target and matches the target's speed. Each step works
 * out where the gun is, derives an aim point and a wanted speed from the target's motion, and
 * turns them into stick and throttle. These go through the ground watch before they are set, and
 * the speed brake follows last because it depends on the final throttle.
 */
#include "autopilot/Dogchase.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MMotion/MMotion.h"
#include "autopilot/AutopilotGains.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/Matrix4.h"

namespace {

constexpr int kGunPoint = 120;
constexpr float kCloseChase = 1000.0f;  // m: nearer, the nose goes on the target itself

// A missing entity, player or descriptor counts as not an enemy, and so does the player's own
// aircraft; the stick then stays at full scale.
bool enemyOfPlayer(CEntity* own) {
    CEntity* player = EntityRegistry::findById(playerEntityId);
    if (!own || !own->descriptor() || !player || player == own || !player->descriptor()) return false;
    return own->descriptor()->isEnemyOf(player->descriptor());
}

}  // namespace

void Dogchase::onStart(const SimTime&) { speedBrakeOut = false; }

Vec3 Dogchase::aimPoint(const Vec3& gunPoint, const Pose& target) {
    if ((target.position - gunPoint).length() < kCloseChase) return target.position;
    return target.position - forwardVector(target.angles) * autopilotGains().distanceBehindTarget;
}

// A target moving away is flown at its own speed plus 0.05 m/s per metre of distance, weighted by
// how parallel the courses are: 200 m/s at 1000 m on the same course gives 250, on opposite
// courses 150. Otherwise a target at up to 175 m/s gets 25 m/s added and a faster one is matched.
float Dogchase::wantedSpeed(const Vec3& lineOfSight, const Vec3& ownVelocity, const Vec3& targetVelocity) {
    const float st = targetVelocity.length();
    float wanted;
    if (lineOfSight.dot(targetVelocity) > 0.0f) {
        const float c = ownVelocity.normalized().dot(targetVelocity.normalized());
        wanted = st + c * lineOfSight.length() * 0.05f;
    } else {
        wanted = st <= 175.0f ? st + 25.0f : st;
    }
    return wanted < 0.0f ? 0.0f : wanted;
}

float Dogchase::difficultyScale(int level) {
    if (level == 0) return 0.75f;
    if (level == 1) return 0.9f;
    return 1.0f;
}

void Dogchase::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion) return;
    const Pose here = _motion->getLocation(time);
    CEntity* owner = _motion->owner();
    Vec3 part;
    // Without visual settings the offset stays zero and the aircraft's own position serves as the
    // gun point.
    if (owner && owner->visualSettings()) part = owner->visualSettings()->subPartPosition(kGunPoint);
    const Vec3 gun = transformPoint(part, Matrix4::fromPose(here));
    const Pose origin(gun, here.angles);
    const Pose flightPath = ownPose();
    const Vec3 v = velocityAt(time);
    const float speed = v.length();
    if (notifyListener(time, here)) {
        finish(time, 0);
        return;
    }
    // The target is looked up afresh each step: one gone leaves the controls alone.
    CEntity* target = targetEntity();
    MMotion* tm = target ? target->motion() : nullptr;
    if (!tm) return;
    const LoopRates rates = ratesAt(time);
    const Pose tp = tm->getLocation(time);
    const Vec3 tv = tm->getVelocity(time);
    const Vec3 sight = tp.position - gun;
    float pitch = 0.0f, roll = 0.0f;
    chaseSteering(time, origin, rates, aimPoint(gun, tp), tp.angles, 1, pitch, roll);
    const float st = tv.length();
    float throttle = speedThrottle(time, wantedSpeed(sight, v, tv), speed, flightPath.angles);
    // The weaker stick of an enemy applies only when watchGround returns false; a true result
    // keeps the commands at full size.
    if (!watchGround(time, roll, pitch, throttle, flightPath, rates, speed) && enemyOfPlayer(owner)) {
        const float k = difficultyScale(GameplayOptions::instance().getEnemyLevel());
        pitch *= k;
        roll *= k;
    }
    setJoystick(pitch, roll);
    setThrottle(throttle);
    const bool away = sight.dot(tv) > 0.0f;
    // The two thresholds keep the brake from cycling: it goes out above 75 m/s of excess speed and
    // comes in below 25, and between them it stays as it is. The flag limits each command to one
    // sending per change.
    if (throttle < 0.01f && away && speed - st > 75.0f && !speedBrakeOut) {
        setSpeedBrake(time, true);
        speedBrakeOut = true;
    } else if (throttle > 0.1f && speed - st < 25.0f && speedBrakeOut) {
        setSpeedBrake(time, false);
        speedBrakeOut = false;
    }
}
