/*
 * Turns manoeuvre rules into flight commands or a waypoint change on the entity's brain. An
 * execute() first needs a brain and a free manoeuvre class, then whatever its command depends on,
 * such as a target or a neighbour in the flight. The class is marked only after the brain has been
 * told, so a rule that lacks its precondition leaves the cycle open to a later one.
 */
#include "MBrain/BActionManeuvers.h"

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "kernel/EntityDescriptor.h"

namespace {
// The member that many places behind the entity in its flight (negative: ahead), or null.
CEntity* flightMember(CEntity* entity, int offset) {
    // Counts from the entity's own place: at position 2, offset -1 asks for member 1 and offset 1
    // for member 3. The range is not checked here but left to getMember().
    const FormationMembership* m = entity && entity->descriptor() ? entity->descriptor()->formation : nullptr;
    return m && m->formation ? m->formation->getMember(m->position + offset) : nullptr;
}
}  // namespace

void BActionFlightCommand::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity)) return;
    // A command without a target passes the entity itself, so the null test below stops only
    // manoeuvres flown against a target.
    CEntity* target = _withTarget ? brain->target() : entity;
    if (!target) return;
    brain->flightCommand(_command, target, nullptr);
    markClassDone(entity);
}

void BActionFormation::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity)) return;
    CEntity* ahead = flightMember(entity, -1);
    if (!ahead) return;
    brain->flightCommand(_command, ahead, nullptr);
    markClassDone(entity);
}

void BActionPopup::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity)) return;
    CEntity* target = brain->target();
    if (!target || !target->motion()) return;
    // Sampled once at the current time, so the command carries where the target is now and does
    // not name the target.
    const Pose at = target->motion()->getLocation(SimTime(now()));
    brain->flightCommand(28, entity, &at);
    markClassDone(entity);
}

void BActionGoHome::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity) || brain->landed()) return;
    brain->flightCommand(12, entity, nullptr);
    markClassDone(entity);
}

void BActionTakeoff::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity) || brain->landed()) return;
    brain->flightCommand(13, entity, nullptr);
    markClassDone(entity);
}

void BActionWaypoint::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity)) return;
    brain->setCurrentWaypoint(1);
    markClassDone(entity);
}

void BActionLandPattern::execute(CEntity* entity) {
    MBrain* brain = brainOf(entity);
    if (!brain || classAlreadyUsed(entity)) return;
    brain->flightCommand(12, entity, nullptr);
    // The entity's own command goes out either way; this step depends on somebody being one place
    // behind.
    if (flightMember(entity, 1)) brain->sendWingmenToLastWaypoint();
    markClassDone(entity);
}
