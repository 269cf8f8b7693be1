#pragma once
// A reaction event of the mission: fired by entity sensors and scripts, it may play a mission
// message and redirects the scripts of the entities it influences.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"

// Optional objects of a scenario event; the mission data decides which exist.
class ScenarioEventCondition {
public:
    virtual ~ScenarioEventCondition() = default;
    virtual int test(int argument) = 0;
};
class ScenarioEventHook {
public:
    virtual ~ScenarioEventHook() = default;
    virtual void run() = 0;
};

struct ScenarioEventTarget {
    EntityId entity;
    int32_t motionScriptEntry = 0;   // 0: none
    int32_t triggerScriptEntry = 0;  // 0: none
};

class ScenarioEvent {
public:
    ScenarioEvent(int32_t id, int32_t messageId, const std::string& name);
    ~ScenarioEvent();
    ScenarioEvent(const ScenarioEvent&) = delete;
    ScenarioEvent& operator=(const ScenarioEvent&) = delete;

    // Every target's jump, in list order.
    void skipAllEntries();

    int32_t id;
    int32_t messageId;  // -1: none
    std::string name;
    ScenarioEventCondition* condition = nullptr;  // owned
    ScenarioEventHook* hook = nullptr;            // owned
    int32_t executionsLeft = 0;
    std::string messageText;
    int32_t debriefEvent = 0;  // 1 + the DebriefEvent row; 0: none
    int32_t influencedCount = 0;
    std::vector<ScenarioEventTarget> targets;
};

// Runs the event: hook, executions and condition, message, script jumps.
void handleScenarioEvent(ScenarioEvent* event);
// One target's jumps; the result of the trigger-script jump when one is made, else 0.
int skipEntries(const ScenarioEventTarget& target);
