#pragma once
// Wingmen calling out enemy aircraft that come into sight: a repeating run that picks one member
// of the player's flight and has it speak a tally call once for every enemy aircraft near it
// that the flight has not called yet.
#include <map>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class TallyManager : public SimEvent {
public:
    static constexpr float kSearchRadius = 3708.0f;

    int execute() override;
    SimEvent* clone() const override { return new TallyManager; }
    std::string describe() const override { return "Tally Manager"; }
    bool rescheduleFromNow() const override { return true; }

    // The enemy of the last tally call; null before one or once it is gone.
    static CEntity* getTallyEntity();
    // The enemies already called, by the number of the player's flight. Kept for the whole
    // program, so a flight calls an enemy once even across missions.
    static const std::map<int, std::vector<EntityId>>& calledOut();
    static void forgetCalls();

private:
    static bool isCandidate(CEntity* e);
};
