/*
 * Runs the brain's scheduled events when they come due. The two that act on a brain look its
 * entity up by identity at that moment and reach the brain through it, so a vanished entity makes
 * the event do nothing.
 */
#include "MBrain/MBrainTimers.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MBrain.h"
#include "SimUnit/MissionContext.h"

namespace {
MBrain* brainOf(const EntityId& id) {
    CEntity* e = id.isNull() ? nullptr : EntityRegistry::findById(id);
    return e ? e->brain() : nullptr;
}
}  // namespace

int MBrainUpdateTimer::execute() {
    // The repeat is not arranged here; this runs a single scan cycle.
    if (MBrain* b = brainOf(_owner)) b->update();
    return 0;
}

std::string MBrainUpdateTimer::describe() const { return "File: GlobalSimIncludes/brn.MBrain Class: MBrain"; }

int ClearFireEntityTimer::execute() {
    if (MBrain* b = brainOf(_owner)) b->attackerCleared();
    return 0;
}

std::string ClearFireEntityTimer::describe() const { return "File: MBrain/MBrain Class: ClearFireEntityTimer"; }

int ActionTimer::execute() {
    // Ids 0 and -1 play nothing.
    if (_messageId != 0 && _messageId != -1 && missionContext()) missionContext()->playMissionMessage(_messageId, 1);
    return 0;
}

std::string ActionTimer::describe() const { return "File: GlobalSimIncludes/brn.Actions Class: ActionTimer"; }
