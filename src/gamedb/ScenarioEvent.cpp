/*
 * Runs a mission's reaction event and sends its targets to other places in their scripts.
 * handleScenarioEvent decides whether the event takes effect, plays its message and calls
 * skipAllEntries, which passes each target to skipEntries. There the entity id is looked up afresh
 * and the jumps go through the entity's scenario sensor.
 */
#include "gamedb/ScenarioEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/ScenarioSensor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/dbg.h"

ScenarioEvent::ScenarioEvent(int32_t id_, int32_t messageId_, const std::string& name_)
    : id(id_), messageId(messageId_), name(name_) {}

// The event deletes both objects, which is why it cannot be copied; either may be null.
ScenarioEvent::~ScenarioEvent() {
    delete condition;
    delete hook;
}

void ScenarioEvent::skipAllEntries() {
    for (const ScenarioEventTarget& t : targets) skipEntries(t);
}

void handleScenarioEvent(ScenarioEvent* event) {
    if (!event) return;
    // The hook runs before the tests below, so it also runs when no executions are left or the
    // condition refuses.
    if (event->hook) event->hook->run();
    if (event->executionsLeft == 0) return;
    if (event->condition && event->condition->test(0) == 0) return;
    // A refused condition costs no execution. With a count of 1 the event takes effect once, then
    // the test for 0 stops it.
    --event->executionsLeft;
    plat::dbg::debugOut("handleScenarioEvent() : Evoking scenario event id " + std::to_string(event->id) +
                        " No of executions left:" + std::to_string(event->executionsLeft) + "\n");
    if (event->messageId != -1 && theMissionLoader) theMissionLoader->playMissionMessage(event->messageId, 2);
    // In a session only the host's machine redirects the scripts; the others follow its messages.
    if (!isMultiplayerSession() || (theMultiplayerGameManager && theMultiplayerGameManager->isHost()))
        event->skipAllEntries();
}

// The motion jump comes first and its result is dropped.
int skipEntries(const ScenarioEventTarget& target) {
    CEntity* entity = EntityRegistry::findById(target.entity);
    if (!entity) return 0;
    const std::string who = std::to_string(target.entity.objectType) + "/" + std::to_string(target.entity.sequence);
    if (target.motionScriptEntry != 0) {
        plat::dbg::debugOut("skipEntries(): Entity " + who + " Skipping to motion script entry id " +
                            std::to_string(target.motionScriptEntry) + "\n");
        if (entity->scenarioSensor()) entity->scenarioSensor()->skipMotionScript(target.motionScriptEntry);
    }
    if (target.triggerScriptEntry != 0) {
        plat::dbg::debugOut("skipEntries(): Entity " + who + " Skipping to trigger script entry id " +
                            std::to_string(target.triggerScriptEntry) + "\n");
        if (entity->scenarioSensor()) return entity->scenarioSensor()->skipTriggerScript(target.triggerScriptEntry);
    }
    return 0;
}
