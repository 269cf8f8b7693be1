#pragma once
// The target actions: target choice through the brain's fire control (class CHANGETARGETCLASS)
// and the radar modes (class RADARMODECLASS). Neither class is ever used up in a cycle.
#include "MBrain/BAction.h"

class BrainFireControl;

// The fire control's choice becomes the brain's target; nothing without a fire control.
class BActionTargetChoice : public BAction {
public:
    enum Choice { NextAir, NextGround, Best };
    void execute(CEntity* entity) override;

protected:
    BActionTargetChoice(int actionClass, int typeCode, Choice choice) : BAction(actionClass, typeCode), _choice(choice) {}

private:
    Choice _choice;
};

class BActionNextAirTarget : public BActionTargetChoice {
public:
    static constexpr int kCode = 400;
    BActionNextAirTarget() : BActionTargetChoice(kChangeTarget, kCode, NextAir) {}
};

class BActionNextGroundTarget : public BActionTargetChoice {
public:
    static constexpr int kCode = 410;
    BActionNextGroundTarget() : BActionTargetChoice(kChangeTarget, kCode, NextGround) {}
};

class BActionFindBestTarget : public BActionTargetChoice {
public:
    static constexpr int kCode = 420;
    BActionFindBestTarget() : BActionTargetChoice(kChangeTarget, kCode, Best) {}
};

// The radar's lock (the cockpit tracker's nearest contact, or the brain's radar target without
// a cockpit) becomes the target, also when there is none.
class BActionRadarActive : public BAction {
public:
    static constexpr int kCode = 430;
    BActionRadarActive() : BAction(kRadarMode, kCode) {}
    void execute(CEntity* entity) override;
};

// The next air target, under the radar-mode class.
class BActionRadarPassive : public BActionTargetChoice {
public:
    static constexpr int kCode = 440;
    BActionRadarPassive() : BActionTargetChoice(kRadarMode, kCode, NextAir) {}
};
