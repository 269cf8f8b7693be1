/*
 * Turns a motion script entry into movement of its entity and writes the entry's own fields into
 * the script record. start() picks a motion kind from the command code, has the entity's MMotion
 * create that motion, hands over the command's values and then switches to it. freeze() and
 * unfreeze() work on whatever motion is current at that moment, while makeEndEvent() builds the
 * timer that ends the entry. The appendFields() overrides each add their values in a fixed order,
 * which is the layout of the record.
 */
#include "MBrain/MotionScriptCommands.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MotionScriptTimer.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MMotion/PathMotion.h"
#include "MMotion/RunAwayMotion.h"
#include "MMotion/SmartChaseEntity.h"
#include "MMotion/StaticMotion.h"
#include "MMotion/SteerMotion.h"
#include "MMotion/TurnMotion.h"
#include "MMotion/TurnToHeadingMotion.h"
#include "MMotion/YawMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"

namespace {
// Without an event handler the clock reads 0, so motions can still be switched or frozen.
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// An entry without a time limit runs its motion for ever.
constexpr double kUnlimitedSeconds = 10000000.0;
constexpr float kScriptTurnRate = 10.0f;
constexpr float kChaseSpeed = 10.0f;
constexpr float kChaseDistance = 500.0f;

// Commands keep only an id, so the pointer is looked up when the motion starts. A null id gives a
// null target without a search.
CEntity* live(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
}  // namespace

float MotionScriptCommand::chaseRadius(int category) {
    if (category == 2) return 200.0f;
    if (category == 3) return 100.0f;
    return 30.0f;
}

void MotionScriptCommand::start(CEntity* entity) {
    MMotion* m = entity ? entity->motion() : nullptr;
    if (!m) return;
    // These are createMotion() kinds, not command codes, and the two differ: command code 9 asks
    // for kind 7, 11 for kind 9 and 12 for kind 11.
    int kind = 0;
    switch (code()) {
    case DontMoveCommand::kCode: kind = StaticMotion::kType; break;
    case TurnToHeadingCommand::kCode: kind = TurnToHeadingMotion::kType; break;
    case TurnCommand::kCode: kind = TurnMotion::kType; break;
    case YawToAzimuthCommand::kCode: kind = 7; break;
    case YawToTargetCommand::kCode: kind = 9; break;
    case ChaseCommand::kCode: kind = 11; break;
    case RunAwayCommand::kCode: kind = RunAwayMotion::kType; break;
    case SteerCommand::kCode: kind = SteerMotion::kType; break;
    case AccelerateCommand::kCode: kind = AccelerateMotion::kType; break;
    case PathCommand::kCode: kind = PathMotion::kType; break;
    // Returning before createMotion() leaves the entity's present motion running.
    default: return;  // PULL, SLOPE, SMANUVE, MAINTHAT, MAINTALT, YAWTOPOINT only take their time.
    }
    MotionModel* motion = m->createMotion(kind);
    if (!motion) return;
    // Only the accelerate and path motions are given this limit.
    const double limit = duration() == kNoTimeLimit ? kUnlimitedSeconds : duration();
    switch (code()) {
    case TurnToHeadingCommand::kCode: {
        auto* c = static_cast<const MotionValueCommand*>(this);
        // The second value is passed first, so the order here must match setMotionParams() and not
        // the order of setValues().
        if (auto* p = motion->params<TurnToHeadingMotionParams>()) p->setMotionParams(c->value2(), c->value1());
        break;
    }
    case TurnCommand::kCode:
        if (auto* p = motion->params<TurnMotionParams>())
            p->setMotionParams(static_cast<const MotionValueCommand*>(this)->value1());
        break;
    case YawToAzimuthCommand::kCode:
        if (auto* p = dynamic_cast<YawToAzimuthParams*>(motion))
            p->setTurn(kScriptTurnRate, static_cast<const MotionValueCommand*>(this)->value1());
        break;
    case YawToTargetCommand::kCode:
        if (auto* p = motion->auxParams<YawToTargetParams>())
            p->setTarget(live(static_cast<const MotionTargetCommand*>(this)->target()));
        break;
    case ChaseCommand::kCode:
        // The radius follows the chaser's own category, not the target's: a chaser of category 3
        // gets 100, with speed 10 and distance 500.
        if (auto* p = motion->params<SmartChaseEntityParams>())
            p->setMotionParams(live(static_cast<const MotionTargetCommand*>(this)->target()), kChaseSpeed,
                               chaseRadius(m->category()), kChaseDistance);
        break;
    case RunAwayCommand::kCode:
        if (auto* p = motion->params<RunAwayMotionParams>())
            p->setMotionParams(live(static_cast<const MotionTargetCommand*>(this)->target()));
        break;
    case SteerCommand::kCode:
        if (auto* p = motion->params<SteerMotionParams>())
            p->setMotionParams(kScriptTurnRate, static_cast<const MotionPointCommand*>(this)->point());
        break;
    case AccelerateCommand::kCode:
        if (auto* p = motion->params<AccelerateMotionParams>())
            p->setMotionParams(limit, static_cast<const MotionValueCommand*>(this)->value1());
        break;
    case PathCommand::kCode: {
        auto* c = static_cast<const PathCommand*>(this);
        const Vec3& end = c->endPoint();
        // An end point of exactly 0, 0, 0 counts as not given, so a path can't be told to end at
        // the origin.
        const bool hasEnd = end.x != 0.0f || end.y != 0.0f || end.z != 0.0f;
        // The flags are 1 or 2, not booleans. Direction -1 gives 2, and any other value, the
        // default 0 included, gives 1; a timed entry gives 2, an untimed one 1; a given end point
        // gives 1, none gives 2.
        if (auto* p = motion->params<PathMotionParams>())
            p->setMotionParams(c->path(), c->direction() == -1 ? 2 : 1, duration() != kNoTimeLimit ? 2 : 1,
                               hasEnd ? 1 : 2, end, limit);
        break;
    }
    default:
        break;
    }
    // Comes after the parameters are set, so the motion starts with its values in place. A
    // DontMoveCommand has none and arrives here directly.
    m->switchMotion(SimTime(now()), false);
}

void MotionScriptCommand::freeze(CEntity* entity) {
    MMotion* m = entity ? entity->motion() : nullptr;
    if (m && m->currentMotion()) m->currentMotion()->freezeMotion(SimTime(now()));
}

void MotionScriptCommand::unfreeze(CEntity* entity) {
    MMotion* m = entity ? entity->motion() : nullptr;
    if (m && m->currentMotion()) m->currentMotion()->resumeMotion(SimTime(now()));
}

// The timer carries the entity's id, not a pointer. It is made with new and handed to the caller;
// without a descriptor there is no id to give it, so the result is null.
SimEvent* MotionScriptCommand::makeEndEvent(CEntity* entity) {
    if (!entity || !entity->descriptor()) return nullptr;
    return new MotionScriptTimer(entity->descriptor()->id);
}

void MotionValueCommand::appendFields(std::vector<uint8_t>& out) const {
    put(out, _a);
    put(out, _b);
}

void MotionPointCommand::appendFields(std::vector<uint8_t>& out) const {
    put(out, _point.x);
    put(out, _point.y);
    put(out, _point.z);
}

void MotionTargetCommand::appendFields(std::vector<uint8_t>& out) const {
    put(out, int32_t(_target.objectType));
    put(out, int32_t(_target.sequence));
    put(out, int32_t(_target.parentType));
    put(out, int32_t(_target.parentSequence));
}

void PathCommand::appendFields(std::vector<uint8_t>& out) const {
    // The path itself is the mission's; its name finds it again.
    put(out, int32_t(_pathName.size()));
    // The length goes in front of the bytes because the name has no terminator; an empty name
    // writes a 0 and no bytes.
    out.insert(out.end(), _pathName.begin(), _pathName.end());
    put(out, int32_t(_direction));
    put(out, _endPoint.x);
    put(out, _endPoint.y);
    put(out, _endPoint.z);
}
