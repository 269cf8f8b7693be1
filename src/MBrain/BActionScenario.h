#pragma once
// The response and scenario actions: the response value (class CHANGERESPONSEVALCLASS), combat
// entry and exit, and the switch to another brain (class SCENARIOCLASS).
#include <string>

#include "MBrain/BAction.h"

// "ResponseVal1" to "ResponseVal_10" (codes 450 to 540): uses its class and keeps its code.
class BActionResponseVal : public BAction {
public:
    static constexpr int kFirstCode = 450;
    static constexpr int kLastCode = 540;
    explicit BActionResponseVal(int code) : BAction(kChangeResponseVal, code) {}
    int responseCode() const { return typeCode(); }
    void execute(CEntity* entity) override;
};

// Enters combat against a live target: weapons armed, the combat motion started, the scenario
// told and its scripts paused, the fire control announcing the track. With its weapons safe
// the entity counts as in combat but neither arms nor manoeuvres.
class BActionStartCombat : public BAction {
public:
    static constexpr int kCode = 550;
    BActionStartCombat() : BAction(kScenario, kCode) {}
    void execute(CEntity* entity) override;
};

// Leaves combat: scripts resumed, weapons safe, the track withdrawn.
class BActionStopCombat : public BAction {
public:
    static constexpr int kCode = 560;
    BActionStopCombat() : BAction(kScenario, kCode) {}
    void execute(CEntity* entity) override;
};

// Installs the rules of another brain of the mission, or the main rules again for
// "BackToMainBrain" (any case) or a brain the mission lacks. Outside the class bookkeeping.
class BActionSwitchBrain : public BAction {
public:
    static constexpr int kCode = 1000;
    explicit BActionSwitchBrain(std::string brainName) : BAction(kScenario, kCode), _brainName(std::move(brainName)) {}
    const std::string& brainName() const { return _brainName; }
    void execute(CEntity* entity) override;

private:
    std::string _brainName;
};
