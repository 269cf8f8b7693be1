#pragma once
// The countermeasure actions (classes DROPFLARESCLASS and DROPCHAFFCLASS): one release, then
// a 4 s lockout of the brain during which the action does nothing, in this cycle or later.
#include "MBrain/BAction.h"

class BActionCountermeasure : public BAction {
public:
    static constexpr double kLockoutSeconds = 4.0;
    void execute(CEntity* entity) override;

protected:
    BActionCountermeasure(int actionClass, int typeCode, int storesCode)
        : BAction(actionClass, typeCode), _storesCode(storesCode) {}

private:
    int _storesCode;  // 550 flares, 540 chaff
};

class BActionDropFlares : public BActionCountermeasure {
public:
    static constexpr int kCode = 310;
    BActionDropFlares() : BActionCountermeasure(kDropFlares, kCode, 550) {}
};

class BActionDropChaff : public BActionCountermeasure {
public:
    static constexpr int kCode = 320;
    BActionDropChaff() : BActionCountermeasure(kDropChaff, kCode, 540) {}
};
