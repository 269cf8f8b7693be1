/*
 * Saves and restores the state of whichever motion is current, as a type number followed by a
 * block in that motion's own format. Both directions switch on the type and then cast to the
 * concrete class, so a new motion type needs a case in each, with matching block layouts. Reading
 * never creates or changes the kind of motion; it fills the current one when the types agree. The
 * recorder reaches everything through its component pointer, which may be null.
 */
#include "MMotion/MotionStateRecorder.h"

#include "CEntity/CEntity.h"
#include "MBrain/EntityNetControl.h"
#include "MMotion/BallisticMotion.h"
#include "MMotion/ChaseBehaviourMotion.h"
#include "MMotion/ChaseMotion.h"
#include "MMotion/CmGuidedMotion.h"
#include "MMotion/ControlledMotion.h"
#include "MMotion/DestructionMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/RealFlightMotion.h"
#include "MMotion/TvMissileMotion.h"
#include "MMotion/WeaponFlightMotion.h"
#include "MMotion/YawMotion.h"
#include "kernel/DataStream.h"

void MotionStateRecorder::writeState(DataStream& s) {
    MotionModel* m = _motion ? _motion->currentMotion() : nullptr;
    // Without a current motion the stream receives nothing, not even a type.
    if (!m) return;
    const int type = m->motionType();
    s.writeInt(type);
    switch (type) {
        case 9:
            // The number alone does not prove the class. When the cast fails, the type stands in
            // the stream without a block.
            if (auto* y = dynamic_cast<YawMotion*>(m)) y->writeState(s);
            break;
        case 16:
            if (auto* c = dynamic_cast<ControlledMotion*>(m)) c->writeState(s);
            break;
        case 17:
            if (auto* r = dynamic_cast<RealFlightMotion*>(m)) r->writeState(s);
            break;
        case 18:
            if (auto* c = dynamic_cast<ChaseBehaviourMotion*>(m)) c->writeState(s);
            break;
        case 20:
            if (auto* d = dynamic_cast<DestructionMotion*>(m)) d->writeState(s);
            break;
        case 23:
            // Type 23 is tried against two classes; ChaseMotion gets its turn only when the cast
            // to CmGuidedMotion fails.
            if (auto* g = dynamic_cast<CmGuidedMotion*>(m))
                g->writeState(s);
            else if (auto* c = dynamic_cast<ChaseMotion*>(m))
                c->writeState(s);
            break;
        case 24:
            // Here and for types 25 and 28 the motion's current state record is written directly,
            // in place of a writeState of the motion.
            if (auto* w = dynamic_cast<WeaponFlightMotion*>(m)) w->current().write(s);
            break;
        case 25:
        case 28:
            if (auto* b = dynamic_cast<BallisticMotion*>(m)) b->current().write(s);
            break;
        case 27:
            if (auto* t = dynamic_cast<TvMissileMotion*>(m)) t->writeState(s);
            break;
        default:
            break;
    }
}

void MotionStateRecorder::readState(DataStream& s) {
    MotionModel* m = _motion ? _motion->currentMotion() : nullptr;
    // Read before the motion is tested, so the number is consumed even when there is no motion to
    // fill.
    const int type = s.readInt();
    // On a mismatch the block stays unread in the stream and the motion keeps its state.
    if (!m || s.readFailed() || type != m->motionType()) return;
    switch (type) {
        case 9:
            if (auto* y = dynamic_cast<YawMotion*>(m)) y->readState(s);
            break;
        case 16:
            if (auto* c = dynamic_cast<ControlledMotion*>(m)) c->readState(s);
            break;
        case 17:
            if (auto* r = dynamic_cast<RealFlightMotion*>(m)) r->readState(s);
            break;
        case 18:
            if (auto* c = dynamic_cast<ChaseBehaviourMotion*>(m)) c->readState(s);
            break;
        case 20:
            if (auto* d = dynamic_cast<DestructionMotion*>(m)) d->readState(s);
            break;
        case 23:
            if (auto* g = dynamic_cast<CmGuidedMotion*>(m)) g->readState(s);
            break;
        case 27:
            if (auto* t = dynamic_cast<TvMissileMotion*>(m)) t->readState(s);
            break;
        // Types 24, 25 and 28 also end here: their motion is left unchanged and their block is not
        // consumed.
        default:
            break;
    }
}

CEntity* MotionStateRecorder::stateOwner() const { return _motion ? _motion->owner() : nullptr; }

int MotionStateRecorder::stateQuery() { return 0; }

EntityNetControl* MotionStateRecorder::netControl() const {
    // Motion, owner and network control can each be missing; null is passed on to the caller.
    CEntity* owner = _motion ? _motion->owner() : nullptr;
    return owner ? owner->netControl() : nullptr;
}

bool MotionStateRecorder::isRecordable() const {
    EntityNetControl* net = netControl();
    // An entity without a network control counts as not recordable.
    return net && !net->isLocal();
}
