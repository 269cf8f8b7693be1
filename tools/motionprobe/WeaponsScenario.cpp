/*
 * Runs two scripted weapon trials on a virtual clock and turns their outcome into printed lines
 * and an exit code. Both reset the settings, build a flat ground, a session and their entities,
 * then repeat one step: advance the clock 10 ms, run a simulation pass, update the shapes and look
 * at what changed. The first trial releases three weapons itself and measures their misses; the
 * second arms two ground sites and watches what they do to a passing drone. A failed check is
 * counted and the run goes on. Settings are reset before the weapon parameters load, and entities
 * must die before the session and ground.
 */
#include "WeaponsScenario.h"

#include <filesystem>
#include <string>
#include <vector>

#include "CEntity/ArmedObject.h"
#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "Weapons/MWeaponHandler.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "Weapons/StationLauncherList.h"
#include "Weapons/WeaponMotionParams.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "kernel/SphereGridVolume.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

// Seconds of simulated time in both trials. The MK82 is the long case that can be worked out by
// hand: released at 1 s, it needs about 18 s to fall.
constexpr double kEnd = 60.0;
constexpr float kHeight = 1600.0f;
constexpr float kSpeed = 200.0f;

// Answers terrain queries with height 0 for as long as it lives. It installs itself in the global
// pointer and puts the former one back on destruction, so such objects must be destroyed in the
// reverse order of their creation.
class FlatGround : public CLTgenAPI {
public:
    FlatGround() : _saved(theCLTgenAPI) {
        _objectsLayerUp = true;
        theCLTgenAPI = this;
    }
    ~FlatGround() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return 0.0f; }

private:
    // The terrain service found at construction, null if there was none; it is not owned here.
    CLTgenAPI* _saved;
};

// A straight flight north (or a stand) from a point at the start time.
class Straight : public MotionModel {
public:
    // The flight is a formula of time rather than an integration, so it can be asked for any
    // moment in any order and gives the same path whatever the step.
    Straight(double t0, const Vec3& from, float speed) : MotionModel(1, 2, nullptr), _t0(t0), _from(from), _speed(speed) {}
    Pose location(const SimTime& t) override {
        // The start time is subtracted in double before the cast to float, which keeps short
        // intervals exact late in a session. The MiG29, from y = 3000 at 150 m/s, is at y = 6000
        // after 20 s.
        return Pose(_from + Vec3(0.0f, _speed * float(t.seconds() - _t0), 0.0f), EulerAngles());
    }
    Vec3 linVelocity(const SimTime&) override { return Vec3(0.0f, _speed, 0.0f); }
    // The exact comparison is enough because the speed is set once and not computed: the truck is
    // given 0.
    bool inMotion(const SimTime&) override { return _speed != 0.0f; }

private:
    double _t0;
    Vec3 _from;
    float _speed;
};

// Installs its model as pending and promotes it in the constructor, so the body has its motion
// from the start without a switch at some later time.
class StraightMotion : public MMotion {
public:
    StraightMotion(CEntity* owner, double t0, const Vec3& from, float speed) : MMotion(owner, 2) {
        installPending(new Straight(t0, from, speed), true);
        promotePending();
    }
};

// A scripted target or carrier with no brain or weapon handler set here: the components it needs
// are built by hand, and its path cannot be changed by what happens to it, so the geometry of a
// trial stays predictable even after a hit.
class Body : public CEntity {
public:
    Body(int type, int sequence, int typeCode, int side, const char* name, double t0, const Vec3& from, float speed) {
        _descriptor = new EntityDescriptor(this, EntityId(type, sequence));
        _descriptor->typeCode = typeCode;
        _descriptor->side = side;
        // The name is passed with its length; the temporary string serves just to count the
        // characters.
        _descriptor->setName(name, int(std::string(name).size()));
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = new StraightMotion(this, t0, from, speed);
        _netControl = new EntityNetControl(this);
        _damageScaling = new DamageScaling(this, 1000.0f);
        _shape = new MShape(this, 0.5, 100.0f);
        // The volume is set before the shape is activated, so the shape does not become active
        // without its extent.
        _shape->setBoundingVolume(SphereGridVolume(8.0f, 1, 1, 1, zeroPose()));
        _shape->activate();
    }
    // Releases the components that the constructor made with new.
    ~Body() override { deleteComponents(); }
};

// One weapon of the first trial, from its launcher to its detonation. A shot with a target is
// aimed at and measured against that target; one without uses the fixed point in aim.
struct Shot {
    explicit Shot(const char* n) : name(n) {}
    const char* name;
    StationLauncherList ring;
    // Taken from the ring and left null when the ring yields no weapon; the loop then passes over
    // this shot.
    MWeapon* weapon = nullptr;
    CEntity* target = nullptr;
    Vec3 aim;
    // Largest accepted distance in metres between the detonation and the target or aim point.
    float within = 0.0f;
    // These two flags let each shot be released once and reported once, although the loop looks at
    // it on every pass.
    bool fired = false, done = false;
    double firedAt = 0.0;
};

}  // namespace

int runWeaponsScenario(std::FILE* out) {
    // The path is overridden before the ini cache and the settings are dropped, so whatever is
    // read again afterwards is looked up from the working folder and not kept from an earlier run
    // in the same process.
    plat::sys::setProgramPathOverride((std::filesystem::current_path() / "vexa").string());
    plat::ini::clearCache();
    SimSettings::destroy();
    plat::time::useVirtualClock(true);
    GameplayOptions::instance().resetToDefaults();
    int failures = 0;
    // Reports and counts without stopping, so a single run shows every check that fails; the count
    // decides the last line and the return value.
    auto fail = [&](const std::string& what) {
        std::fprintf(out, "FAIL %s\n", what.c_str());
        ++failures;
    };
    if (!WeaponMotionParams::load()) fail("no " + WeaponMotionParams::filePath());
    {
        // Declaration order matters: the ground outlives the session, and the session outlives the
        // bodies and launchers declared after it. The enclosing block ends them before the path
        // override is changed again.
        FlatGround ground;
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        if (theSimEffectManager) theSimEffectManager->start();
        // Read once the handler runs. The bodies are at their starting points at this time, and
        // the release times and the end of the loop are counted from it.
        const double t0 = handler->getSimTime();
        Body f16(OT_AIRCRAFT, 1, 100, 1, "F16", t0, Vec3(0, 0, kHeight), kSpeed);
        Body mig(OT_AIRCRAFT, 2, 180, 2, "MiG29", t0, Vec3(0, 3000, kHeight), 150.0f);
        Body truck(OT_VEHICLE, 3, 0, 2, "Truck", t0, Vec3(0, 4000, 0), 0.0f);
        int32_t counter = 0;
        // The bomb's point: where a plain fall from the release lands.
        const float fall = std::sqrt(2.0f * kHeight / 9.806f);
        // The order is tied to releaseAt below and to the test for index 0, which gives the bomb
        // its aim point; keep all three in step.
        Shot shots[3] = {Shot("MK82"), Shot("AIM9M"), Shot("GBU12")};
        shots[0].ring.buildAndLaunch(f16.descriptor()->id, OT_BALLISTIC_WEAPON, 500, "MK82", &counter, 1,
                                     WeaponLaunchRecord{3000, 40, 241, 3, 0, 2, 0}, nullptr);
        shots[0].within = 2.0f;
        shots[1].ring.buildAndLaunch(f16.descriptor()->id, OT_HOMING_WEAPON, 570, "AIM9M", &counter, 1,
                                     WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, 0}, nullptr);
        shots[1].target = &mig;
        // Within its blast, not merely inside the near-miss distance where it may burst.
        shots[1].within = 15.0f;
        shots[2].ring.buildAndLaunch(f16.descriptor()->id, OT_GUIDED_WEAPON, 650, "GBU12", &counter, 1,
                                     WeaponLaunchRecord{2500, 35, 225, 2, 0, 2, 0}, nullptr);
        shots[2].target = &truck;
        shots[2].aim = Vec3(0, 4000, 0);
        // This limit comes from the loaded weapon parameters, so it is read after the load above.
        shots[2].within = WeaponMotionParams::value(13);
        // At 200 m/s the F16 is at y = 200, 400 and 600 for the three releases. At 2 s the MiG29
        // has moved to y = 3300, which leaves 2900 m between them.
        const double releaseAt[3] = {1.0, 2.0, 3.0};
        for (Shot& s : shots) {
            // Both an empty ring and an entity that is no weapon end as a null pointer, which is
            // recorded as a failure here, once.
            CEntity* e = s.ring.next();
            s.weapon = e ? e->asWeapon() : nullptr;
            if (!s.weapon) fail(std::string("no ") + s.name);
        }
        while (handler->getSimTime() - t0 < kEnd) {
            plat::time::advanceVirtualMs(10);
            handler->simulationPass();
            const double now = handler->getSimTime();
            for (CEntity* b : {static_cast<CEntity*>(&f16), static_cast<CEntity*>(&mig), static_cast<CEntity*>(&truck)})
                b->shape()->update(now, 1);
            for (int i = 0; i < 3; ++i) {
                Shot& s = shots[i];
                if (!s.weapon) continue;
                // The release falls on the first pass at or after its time, so the pose is taken
                // from that pass and not worked out beforehand.
                if (!s.fired && now - t0 >= releaseAt[i]) {
                    const Pose at = f16.motion()->getLocation(SimTime(now));
                    // Without drag the fall lasts sqrt(2 * 1600 / 9.806), about 18.06 s, in which
                    // the bomb travels about 3613 m. Released at y = 200 it is aimed at about y =
                    // 3813, z = 0.
                    if (i == 0) s.aim = at.position + Vec3(0.0f, kSpeed * fall, -kHeight);
                    FireRequest r;
                    // A moving target is aimed at where it is now. The MK82 has no target, so its
                    // request carries the point and an empty reference.
                    r.aim = Pose(s.target ? s.target->motion()->getPosition(SimTime(now)) : s.aim, EulerAngles());
                    r.target = EntityRef(s.target);
                    s.weapon->setFireRequest(r);
                    s.weapon->fire(now, at, f16.motion()->getVelocity(SimTime(now)), 0, MWeapon::Normal);
                    s.fired = true;
                    s.firedAt = now;
                    std::fprintf(out, "%.2f released %s at %.1f %.1f %.1f\n", now - t0, s.name, at.position.x,
                                 at.position.y, at.position.z);
                }
                // Coming to rest after the release is what counts as the detonation.
                if (s.fired && !s.done && s.weapon->state() == MWeapon::AtRest) {
                    s.done = true;
                    const Vec3 at = s.weapon->pose().position;
                    // The target's position is taken at the detonation, not at the release: the
                    // MiG29 covers 150 m each second in between.
                    const Vec3 goal = s.target ? s.target->motion()->getPosition(SimTime(now)) : s.aim;
                    const float miss = (at - goal).length();
                    std::fprintf(out, "%.2f %s detonated at %.1f %.1f %.1f, %.1f m from its %s after %.2f s\n", now - t0,
                                 s.name, at.x, at.y, at.z, miss, s.target ? s.target->descriptor()->name() : "aim point",
                                 now - s.firedAt);
                    // Written as a negated comparison so that a miss that is not a number fails
                    // too.
                    if (!(miss <= s.within)) fail(std::string(s.name) + " detonated outside " + std::to_string(int(s.within)) + " m");
                }
            }
        }
        // Shots without a weapon were already reported when the rings were emptied, so they are
        // left out here.
        for (const Shot& s : shots)
            if (s.weapon && !s.done) fail(std::string(s.name) + " never detonated");
        std::fprintf(out, "%s\n", failures ? "FAILED" : "PASSED");
    }
    plat::sys::setProgramPathOverride("");
    return failures ? 1 : 0;
}

namespace {

// A ground site with its weapon handler and brain, standing at a point.
class Site : public ArmedObject {
public:
    // The base class supplies the components, so the constructor just fills them in, unlike Body,
    // which makes its own. Side 2 sets the site against the drone, which has side 1.
    Site(int type, int sequence, int typeCode, const char* name, const Vec3& at, float heading)
        : ArmedObject(EntityId(type, sequence)) {
        descriptor()->typeCode = typeCode;
        descriptor()->side = 2;
        descriptor()->setName(name, int(std::string(name).size()));
        status()->setLifeStatus(MStatus::ALIVE);
        status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        motion()->setCategoryFromObjectType();
        motion()->setPose(Pose(at, EulerAngles(0.0f, 0.0f, heading)));
    }
};

}  // namespace

// The sites' weapons are not fired from here: the sites get a target and are armed, and the shots
// come out of the simulation passes. The loop watches shot counts, weapon states and the drone's
// damage from outside.
int runRangeScenario(std::FILE* out) {
    plat::sys::setProgramPathOverride((std::filesystem::current_path() / "vexa").string());
    plat::ini::clearCache();
    SimSettings::destroy();
    plat::time::useVirtualClock(true);
    GameplayOptions::instance().resetToDefaults();
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(out, "FAIL %s\n", what.c_str());
        ++failures;
    };
    if (!WeaponMotionParams::load()) fail("no " + WeaponMotionParams::filePath());
    {
        FlatGround ground;
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        if (theSimEffectManager) theSimEffectManager->start();
        // From y = -3000 at 200 m/s the drone is abeam of the sites 15 s after this time. It is
        // then 1500 m east of the SA-8 and 1500 m up, a slant range of about 2120 m.
        const double t0 = handler->getSimTime();
        // The drone flies north at 1500 m, passing the sites 1500 m to their east.
        Body drone(OT_AIRCRAFT, 1, 100, 1, "F16", t0, Vec3(1500, -3000, 1500), kSpeed);
        // Both face south, where the drone comes from: a missile leaves only at a target ahead.
        Site sa8(OT_RADAR_SAM, 2, 330, "SA-8", Vec3(0, 0, 0), kmath::kPi);
        Site zsu(OT_GUN_DISH, 3, 350, "ZSU23X4", Vec3(100, 0, 0), kmath::kPi);
        sa8.weaponHandler()->addStation(OT_HOMING_WEAPON, 630, "SA8Missile", WeaponLaunchRecord{500, 20, 120, 1, 12000, 1, 0});
        zsu.weaponHandler()->addStation(OT_FIXED_WEAPON, 660, "ZSU23Shell", WeaponLaunchRecord{30, 5, 1, 0, 2500, 1, 0});
        int32_t counter = 100;
        StationLauncherList flares;
        flares.buildAndLaunch(drone.descriptor()->id, OT_FIXED_WEAPON, 550, "Flare", &counter, 1,
                              WeaponLaunchRecord{0, 0, 0.5f, 0, 0, 0, 0}, nullptr);
        // The target and the arm state are set before the first pass, so both sites can act from
        // the start of the run.
        for (Site* s : {&sa8, &zsu}) {
            s->brain()->setTarget(&drone);
            s->weaponHandler()->setArmState(MWeaponHandler::Armed);
        }
        // Taken before the first pass so that the difference at the end counts this trial's
        // effects alone. Without an effect manager both counts are 0 and the final check fails.
        const int effectsBefore = theSimEffectManager ? theSimEffectManager->placedEffects() + theSimEffectManager->explosions() : 0;
        MWeapon* flare = nullptr;
        // A negative time means the event has not happened; measured times start at 0, so the two
        // cannot be confused.
        double flareEnd = -1.0, firstShell = -1.0, firstMissile = -1.0, hitAt = -1.0;
        int shells = 0, missiles = 0;
        // The missile being followed. It is remembered after launch because its burst shows up as
        // a state other than InAir on a later pass.
        MWeapon* missileFlying = nullptr;
        double missileBurstAt = -1.0, missileHitAt = -1.0;
        float lastDamage = 0.0f;
        while (handler->getSimTime() - t0 < kEnd) {
            plat::time::advanceVirtualMs(10);
            handler->simulationPass();
            const double now = handler->getSimTime(), t = now - t0;
            // The list mixes Body and Site pointers, so the casts give it the single element type
            // that the braced list needs.
            for (CEntity* b : {static_cast<CEntity*>(&drone), static_cast<CEntity*>(&sa8), static_cast<CEntity*>(&zsu)})
                b->shape()->update(now, 1);
            if (!flare && t >= 10.0) {
                CEntity* e = flares.next();
                flare = e ? e->asWeapon() : nullptr;
                if (flare) {
                    const Pose at = drone.motion()->getLocation(SimTime(now));
                    // Dropped behind and below: a longer fall than the flare burns.
                    FireRequest r;
                    r.aim = Pose(at.position + Vec3(0.0f, -200.0f, -100.0f), EulerAngles());
                    flare->setFireRequest(r);
                    flare->fire(now, at, drone.motion()->getVelocity(SimTime(now)), 0, MWeapon::Normal);
                    std::fprintf(out, "%.2f F16 releases a flare\n", t);
                } else {
                    fail("no flare");
                }
            }
            // The negative flareEnd keeps the end from being recorded again on later passes.
            if (flare && flareEnd < 0.0 && flare->state() == MWeapon::AtRest) {
                flareEnd = t;
                std::fprintf(out, "%.2f the flare ends\n", t);
            }
            for (Site* s : {&sa8, &zsu}) {
                const bool missile = s == &sa8;
                // The count is a running total, and more than one shot may be added in a pass, so
                // the total is stored rather than incremented. The references pick the counters of
                // the site in hand.
                const int n = s->weaponHandler()->shotCount();
                int& seen = missile ? missiles : shells;
                if (n <= seen) continue;
                seen = n;
                double& first = missile ? firstMissile : firstShell;
                if (first < 0.0) {
                    first = t;
                    std::fprintf(out, "%.2f %s fires %s\n", t, s->descriptor()->name(), missile ? "a missile" : "shells");
                }
            }
            if (CEntity* e = sa8.weaponHandler()->lastFiredWeapon()) {
                MWeapon* m = e->asWeapon();
                if (m && m->state() == MWeapon::InAir) missileFlying = m;
            }
            // This must stay ahead of the damage test below, which needs to know whether a missile
            // burst in this same pass.
            if (missileFlying && missileFlying->state() != MWeapon::InAir) {
                const Vec3 at = missileFlying->pose().position;
                const float miss = (at - drone.motion()->getPosition(SimTime(now))).length();
                std::fprintf(out, "%.2f SA-8 missile detonates %.0f m from the F16\n", t, miss);
                missileFlying = nullptr;
                missileBurstAt = t;
            }
            const float damage = drone.status()->damage();
            if (damage > lastDamage) {
                if (hitAt < 0.0) hitAt = t;
                // The exact comparison of doubles is sound: missileBurstAt was assigned this very
                // t a few lines earlier if the burst was seen in this pass. Damage that rises on
                // any other pass is not credited to a missile.
                if (missileBurstAt == t) missileHitAt = t;
                std::fprintf(out, "%.2f F16 damage %.3f\n", t, damage);
                lastDamage = damage;
            }
        }
        const int effects = theSimEffectManager ? theSimEffectManager->placedEffects() + theSimEffectManager->explosions() : 0;
        std::fprintf(out, "%d missiles, %d shell bursts, %d effects, F16 damage %.3f\n", missiles, shells,
                     effects - effectsBefore, lastDamage);
        if (firstShell < 0.0) fail("the ZSU never fired");
        if (firstMissile < 0.0) fail("the SA-8 never fired");
        if (hitAt < 0.0) fail("the F16 was never damaged");
        if (missileHitAt < 0.0) fail("no missile burst damaged the F16");
        if (effects <= effectsBefore) fail("no effects");
        // Released at 10 s, the flare has to burn for 4 s. The margins allow for a release and an
        // end that are seen in steps of 10 ms.
        if (!(flareEnd >= 13.99 && flareEnd <= 14.05)) fail("the flare did not end at 14 s");
        std::fprintf(out, "%s\n", failures ? "FAILED" : "PASSED");
    }
    plat::sys::setProgramPathOverride("");
    return failures ? 1 : 0;
}
