/*
 * Lets a jet and a helicopter fly towards each other and checks that the helicopter's brain starts
 * a dogfight when the range falls below 20 km. The brain runs on two rules built by hand, one that
 * engages and one that looks for a target. A loop of 50 ms frames watches the brain's target and
 * the type of the current motion from outside and prints the changes. The run passes if combat
 * began close to the limit, was not left again and brought at least three manoeuvres.
 */
#include "StartCombatScenario.h"

#include <cmath>
#include <memory>

#include "CEntity/ArmedObject.h"
#include "CEntity/CEntity.h"
#include "CEntity/ObjectType.h"
#include "MBrain/BActions.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleConditions.h"
#include "MBrain/RuleOperator.h"
#include "MBrain/RuleValue.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/DogFightMotion.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "platform/time.h"

namespace {

constexpr float kPi = 3.14159274f;
constexpr uint32_t kFrameMs = 50;
// The ships start 30 km apart and close at 150 + 70 = 220 m/s, so 20 km is reached after about 45
// s and some 100 s remain for the fight.
constexpr double kEnd = 150.0;
constexpr float kEngageRange = 20000.0f;
constexpr float kGroundHeight = 100.0f;
// The codes of the mission tables' keywords: the condition TARGET_RANGE and ALWAYS, the
// operators "<" and "==", the actions STARTCOMBAT and FINDBESTTARGET.
constexpr int kTargetRange = 13, kAlways = 0, kLess = 2, kEqual = 0, kStartCombat = 550, kFindBestTarget = 420;

class Ground : public CLTgenAPI {
public:
    // Takes the place of the global terrain until the destructor restores the previous one.
    Ground() {
        _objectsLayerUp = true;
        _saved = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~Ground() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return kGroundHeight; }

private:
    CLTgenAPI* _saved;
};

// An entity with just a descriptor, a status and a motion. It is given no brain here and serves as
// the target.
class Jet : public CEntity {
public:
    explicit Jet(int sequence) {
        _descriptor = new EntityDescriptor(this, EntityId(3, sequence));
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = new MMotion(this, 2);
    }
    ~Jet() override { deleteComponents(); }
};

// Sets the parameters on the pending motion, which switchMotionAt then makes current; the order of
// the three calls matters.
void flyStraight(CEntity& e, double t, const Vec3& from, float heading, float speed) {
    MMotion& m = *e.motion();
    m.createMotion(AccelerateMotion::kType);
    m.pendingMotion()->params<AccelerateMotionParams>()->setMotionParams(0.0, speed);
    // Heading 0 points along +y and grows towards +x. With heading kPi and speed 150 the velocity
    // is about (0, -150, 0).
    const Vec3 v(speed * std::sin(heading), speed * std::cos(heading), 0.0f);
    m.switchMotionAt(SimTime(t), Pose(from, EulerAngles(Angle(0), Angle(0), Angle(heading))), v);
}

// Builds a rule of one comparison, the condition's value on the left and the constant on the
// right, with a single action to run when it holds.
BrainRule* rule(const char* name, int number, int condition, int op, RuleValue* constant, int action, bool goOn) {
    auto* r = new BrainRule;
    r->name = name;
    r->number = number;
    r->condition = makeRuleComparison(op, makeRuleCondition(condition), constant);
    r->continueFlag = goOn ? 1 : 0;
    r->actions = new BrainActionList;
    auto* link = new BrainActionLink;
    link->action = makeBrainAction(action, "", 0, 1, 0, 0);
    r->actions->append(link);
    return r;
}

// Gives "-" when the entity, its descriptor or its name is missing, so the result can go straight
// to printf.
const char* nameOf(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->name() ? e->descriptor()->name() : "-";
}

}  // namespace

int runStartCombatScenario(std::FILE* out) {
    plat::time::useVirtualClock(true);
    int rc = 1;
    {
        Ground ground;
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        plat::time::advanceVirtualMs(1000);
        handler->stepFrame();
        // The dogfight's script draws are seeded from the wall clock: a fixed one repeats the run.
        plat::time::setVirtualWallSeconds(7);
        // Taken after a first frame has run; printed times count from here.
        const double t0 = handler->getSimTime();
        // The CAP brain's first rules: engage below 20 km, else search.
        BrainRuleList rules;
        // Reads as TARGET_RANGE < 20000. The search rule below compares ALWAYS with true.
        rules.insert(rule("CapEngage", 1, kTargetRange, kLess, new RuleValueFloat(kEngageRange), kStartCombat, true), 1);
        rules.insert(rule("CapSearch", 2, kAlways, kEqual, new RuleValueBool(1), kFindBestTarget, false), 2);

        Jet f16(1);
        f16.descriptor()->setName("Falcon1", 7);
        f16.descriptor()->side = 1;
        ArmedObject heli(EntityId(OT_HELICOPTER, 2));
        heli.descriptor()->setName("Hind1", 5);
        heli.descriptor()->side = 2;
        heli.motion()->setCategoryFromObjectType();
        flyStraight(f16, t0, Vec3(0, 30000, 1200), kPi, 150.0f);
        flyStraight(heli, t0, Vec3(0, 0, 600), 0.0f, 70.0f);
        MBrain& brain = *heli.brain();
        // The brain gets a pointer to a local list, which is declared before the helicopter and so
        // outlives it.
        brain.setRules(&rules, false);
        brain.initBrain(false);
        // The mission's choice of target; the search rule takes it up.
        brain.setChosenTarget(&f16);

        std::fprintf(out, "t,event\n");
        double combatAt = -1.0, combatRange = 0.0;
        bool targetSeen = false, leftCombat = false;
        uint32_t lastEntry = 0;
        int manoeuvres = 0;
        // Whole milliseconds, so that the end of the run and the 5 s rows do not depend on
        // rounding.
        long elapsedMs = 0;
        DogFightMotion* fight = nullptr;
        while (elapsedMs < long(kEnd * 1000)) {
            plat::time::advanceVirtualMs(kFrameMs);
            elapsedMs += kFrameMs;
            handler->stepFrame();
            const double now = handler->getSimTime(), t = now - t0;
            // The slant range: the difference in height counts as well.
            const float range =
                (heli.motion()->getLocation(SimTime(now)).position - f16.motion()->getLocation(SimTime(now)).position).length();
            if (!targetSeen && brain.target()) {
                targetSeen = true;
                std::fprintf(out, "%.2f,Hind1 target %s\n", t, nameOf(brain.target()));
            }
            const int type = heli.motion()->currentMotionType();
            if (combatAt < 0.0 && type == DogFightMotion::kType) {
                combatAt = t;
                combatRange = range;
                // Usable while the dogfight is still the current motion; leftCombat guards the
                // later reads.
                fight = dynamic_cast<DogFightMotion*>(heli.motion()->currentMotion());
                std::fprintf(out, "%.2f,STARTCOMBAT: Hind1 in combat %d, motion type %d at range %.0f\n", t,
                             int(brain.inCombat()), type, range);
            }
            // Has to be set before the block below, which would otherwise read a motion that has
            // been replaced. Once set it stays set, and the run fails.
            if (combatAt >= 0.0 && type != DogFightMotion::kType) leftCombat = true;
            // A new non-zero entry id marks a new manoeuvre, so one that lasts many frames is
            // counted once.
            if (fight && !leftCombat && fight->entryEventId != 0 && fight->entryEventId != lastEntry) {
                lastEntry = fight->entryEventId;
                const DogfightState& s = fight->read();
                std::fprintf(out, "%.2f,Hind1 %s script %d entry %d\n", t,
                             s._dgftState == DogFightMotion::kAttack ? "attack" : "evade", s._script, s._entry);
                ++manoeuvres;
            }
            // 5000 is a multiple of the 50 ms frame, so a row appears after each hundredth frame.
            if (elapsedMs % 5000 == 0)
                std::fprintf(out, "%.2f,range %.0f Hind1 motion type %d\n", t, range, type);
        }
        // The rule fires at the first scan below the range: within one scan's closing of it.
        const float closing = 220.0f * float(brain.updateInterval() + 0.1);
        const bool ok = targetSeen && combatAt >= 0.0 && combatRange < kEngageRange && combatRange > kEngageRange - closing &&
                        !leftCombat && manoeuvres >= 3;
        std::fprintf(out, "combat at %.2f s, range %.0f, manoeuvres %d%s\n", combatAt, combatRange, manoeuvres,
                     leftCombat ? ", left the dogfight" : "");
        rc = ok ? 0 : 1;
        std::fprintf(out, rc == 0 ? "PASSED\n" : "FAILED\n");
        // Stopped while the rules, both aircraft and the session still exist.
        brain.stopBrain();
    }
    // The real clock returns after the session is gone.
    plat::time::useVirtualClock(false);
    return rc;
}
