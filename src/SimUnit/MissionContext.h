#pragma once
// What the floors below the mission loader ask of the running mission: its name and terrain, its
// radio messages and scenario events, and its brain rules by name. The mission loader implements
// it, and its library registers how to find the current one when it is linked in;
// missionContext() is null while there is none.
#include <string>

class BrainRuleList;

class MissionContext {
public:
    virtual ~MissionContext() = default;

    virtual const std::string& missionName() const = 0;
    virtual std::string terrainName() const = 0;
    virtual void playMissionMessage(int messageId, int argument) = 0;
    virtual void raiseScenarioEvent(int scenarioEventId, bool fromNetwork) = 0;
    virtual BrainRuleList* brainRulesByName(const std::string& name) const = 0;
};

// The current mission, or null.
MissionContext* missionContext();
void registerMissionContext(MissionContext* (*current)());
