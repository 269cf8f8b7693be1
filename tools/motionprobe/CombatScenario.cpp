/*
 * Flies two jets against each other on a virtual clock over level ground and judges the fight from
 * what the simulation reports. Terrain and session come first, then both jets are put into
 * straight flight and each is given the other as opponent. From there a loop moves the clock 50
 * ms, steps the event handler and reads motion and status, writing lines with times counted from
 * the start. The verdict is drawn from counters gathered in that loop, so the order clock, step,
 * read must stay.
 */
#include "CombatScenario.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "CEntity/CEntity.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/DestructionMotion.h"
#include "MMotion/DogFightMotion.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "platform/time.h"

namespace {

constexpr float kPi = 3.14159274f;
// Twenty frames a second. It must divide 1000, or the test for whole seconds in the loop would
// miss lines.
constexpr uint32_t kFrameMs = 50;
constexpr double kDamageTime = 30.0;
// Land, not sea: the fall is laid on ground above 0.1 m.
constexpr float kGroundHeight = 100.0f;

// Level terrain that makes itself the global one while it lives and then puts the former one back.
// It must therefore outlive whatever asks for heights, and nested ones must end in reverse order.
class Ground : public CLTgenAPI {
public:
    Ground() {
        _objectsLayerUp = true;
        _saved = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~Ground() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return kGroundHeight; }
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        h = kGroundHeight;
        nx = ny = 0.0f;
        nz = 1.0f;
        return true;
    }

private:
    // The terrain that was global before; it is only put back, not deleted.
    CLTgenAPI* _saved;
};

// A bare entity with a descriptor and a motion. The status is optional: only a jet made with one
// can be damaged or asked for its life status.
class Jet : public CEntity {
public:
    Jet(int sequence, bool withStatus) {
        _descriptor = new EntityDescriptor(this, EntityId(3, sequence));
        if (withStatus) _status = new MStatus(this, MStatus::ALIVE);
        _motion = new MMotion(this, 2);
    }
    ~Jet() override { deleteComponents(); }
};

// Puts a jet on a straight course from time t. The parameters go to the pending motion, so they
// must be set between createMotion and switchMotionAt. Heading is measured from +y towards +x: 0
// gives the velocity (0, speed), kPi gives (0, -speed).
void flyStraight(Jet& jet, double t, const Vec3& from, float heading, float speed) {
    MMotion& m = *jet.motion();
    m.createMotion(AccelerateMotion::kType);
    m.pendingMotion()->params<AccelerateMotionParams>()->setMotionParams(0.0, speed);
    const Vec3 v(speed * std::sin(heading), speed * std::cos(heading), 0.0f);
    m.switchMotionAt(SimTime(t), Pose(from, EulerAngles(Angle(0), Angle(0), Angle(heading))), v);
}

}  // namespace

// Only "shootdown" is compared, so any other name runs the dogfight. Returns 0 when the checks
// pass, else 1.
int runCombatScenario(const char* name, int seed, std::FILE* out) {
    const bool shootdown = std::strcmp(name, "shootdown") == 0;
    plat::time::useVirtualClock(true);
    int rc = 0;
    {
        // Declared before the session and the jets, so it is already in place when they start and
        // is destroyed after them.
        Ground ground;
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        plat::time::advanceVirtualMs(1000);
        handler->stepFrame();
        // The seed enters as the wall-clock time and is set before the jets and their motions
        // exist, so that what they draw from that clock repeats with the same seed.
        plat::time::setVirtualWallSeconds(seed);
        const double t0 = handler->getSimTime();
        Jet f16(1, false), mig(2, true);
        // The two start on opposite courses: the MiG is 800 m to the side, 2500 m ahead and 290 m
        // higher, a range of about 2641 m, closing at 420 m/s along y.
        flyStraight(f16, t0, Vec3(0, 0, 700), 0.0f, 220.0f);
        flyStraight(mig, t0, Vec3(800, 2500, 990), kPi, 200.0f);
        // Both jets already fly when the first combat motion starts, as each call names the other
        // as its opponent.
        f16.motion()->startCombatMotion(SimTime(t0), &mig);
        mig.motion()->startCombatMotion(SimTime(t0), &f16);
        // Null when the F16 got some other motion. The end time is then 0, the loop is skipped,
        // and fight is not used before the failure is printed. Otherwise the pointer is kept for
        // the whole run, so the F16 must hold this motion object to the end.
        auto* fight = dynamic_cast<DogFightMotion*>(f16.motion()->currentMotion());
        const double end = !fight ? 0.0 : shootdown ? 90.0 : 120.0;
        uint32_t lastEntry = 0;
        int manoeuvres = 0, states = 0;
        int explosionsAtDamage = 0;
        bool damaged = false, crashed = false;
        double crashHeight = 0.0;
        long elapsedMs = 0;
        std::fprintf(out, "t,event\n");
        while (elapsedMs < long(end * 1000)) {
            plat::time::advanceVirtualMs(kFrameMs);
            elapsedMs += kFrameMs;
            handler->stepFrame();
            const double now = handler->getSimTime();
            const double t = now - t0;
            const DogfightState& s = fight->read();
            // Every manoeuvre schedules its own end: a new entry event is a new manoeuvre.
            if (fight->entryEventId != 0 && fight->entryEventId != lastEntry) {
                lastEntry = fight->entryEventId;
                const DogfightScriptEntry& e = dogfightScripts(s._dgftState)[s._script].entry(s._entry);
                std::fprintf(out, "%.2f,F16 %s script %d entry %d steer %d\n", t,
                             s._dgftState == DogFightMotion::kAttack ? "attack" : "evade", s._script, s._entry,
                             e._steerMode);
                // One bit for each state: state 1 sets bit value 2 and state 2 sets 4, the two
                // that the summary prints as attack and evade.
                states |= 1 << s._dgftState;
                ++manoeuvres;
            }
            if (elapsedMs % 1000 == 0) {
                const Pose a = f16.motion()->getLocation(SimTime(now)), b = mig.motion()->getLocation(SimTime(now));
                std::fprintf(out, "%.2f,range %.1f F16 %.1f MiG29 %.1f\n", t, (a.position - b.position).length(),
                             a.position.z, b.position.z);
            }
            if (shootdown && !damaged && t >= kDamageTime) {
                // Counted just before the hit, so that explosions from earlier in the fight are
                // left out of the check.
                explosionsAtDamage = theSimEffectManager ? theSimEffectManager->explosions() : 0;
                mig.status()->applyDamage(0.8f, 3, f16.descriptor()->getIdentity());
                damaged = true;
                std::fprintf(out, "%.2f,MiG29 hit: life %d, motion type %d\n", t, mig.status()->lifeStatus(),
                             mig.motion()->currentMotionType());
            }
            // Taken in the first frame that finds the MiG killed, up to 50 ms after the event, and
            // only once, so the height is that of the impact.
            if (damaged && !crashed && mig.status()->lifeStatus() == MStatus::KILLED) {
                crashed = true;
                const Vec3 p = mig.motion()->getLocation(SimTime(now)).position;
                crashHeight = p.z - ground.getTerrainHeight(p.x, p.y);
                std::fprintf(out, "%.2f,MiG29 crashed %.2f m above the ground at %.0f,%.0f\n", t, crashHeight, p.x,
                             p.y);
            }
        }
        if (!fight) {
            std::fprintf(out, "the F16 is not in the dogfight motion\n");
            rc = 1;
        } else if (shootdown) {
            const int explosions = (theSimEffectManager ? theSimEffectManager->explosions() : 0) - explosionsAtDamage;
            std::fprintf(out, "explosions %d, life status %d\n", explosions, mig.status()->lifeStatus());
            // The wreck may lie from 1 cm below the ground to kGroundMargin above it, the hit must
            // lead to exactly one explosion, and the status must still be killed at the end.
            const bool ok = crashed && crashHeight >= -0.01 && crashHeight <= DestructionMotion::kGroundMargin &&
                            explosions == 1 && mig.status()->lifeStatus() == MStatus::KILLED;
            rc = ok ? 0 : 1;
        } else {
            std::fprintf(out, "manoeuvres %d, states seen %s%s\n", manoeuvres, (states & 2) ? "attack " : "",
                         (states & 4) ? "evade" : "");
            // Five manoeuvres in 120 s are enough; the states seen are printed but not required.
            rc = manoeuvres >= 5 ? 0 : 1;
        }
        std::fprintf(out, rc == 0 ? "PASSED\n" : "FAILED\n");
    }
    // Comes after the inner block, so the jets, the session and the terrain are gone before the
    // virtual clock is switched off.
    plat::time::useVirtualClock(false);
    return rc;
}
