#pragma once
// A brain action: what a rule does to its entity when it fires. Each action belongs to one of
// nine action classes, of which at most one action acts per brain cycle (target choice and
// radar mode excepted). An action holds no per-entity state: one object may serve every
// entity whose brain runs the rule.
#include <cstdint>

class CEntity;
class MBrain;

class BAction {
public:
    // The action classes, CHANGEMANEUVERCLASS 0 to SCENARIOCLASS 8.
    enum ActionClass {
        kChangeManeuver = 0,
        kLaunchWeapon,
        kDropFlares,
        kDropChaff,
        kChangeWeapon,
        kChangeTarget,
        kRadarMode,
        kChangeResponseVal,
        kScenario,
        kActionClassCount
    };

    virtual ~BAction() = default;
    BAction(const BAction&) = delete;
    BAction& operator=(const BAction&) = delete;

    // Acts on the brain's entity. Every failed precondition is silent and leaves the class free.
    virtual void execute(CEntity* entity) = 0;

    int actionClass() const { return _actionClass; }
    // The keyword code of the "Action" row's Type that made this action.
    int typeCode() const { return _typeCode; }
    // The weapon parameters of the "Action" row, in its order.
    void setWeaponParameters(int32_t weaponCategory, int32_t rippleSize, int32_t rippleSpace, int32_t fireInterval);
    int32_t weaponCategory() const { return _weaponCategory; }
    int32_t rippleSize() const { return _rippleSize; }
    int32_t rippleSpace() const { return _rippleSpace; }
    int32_t fireInterval() const { return _fireInterval; }

    // Whether an action of this class already acted in the brain's cycle.
    bool classAlreadyUsed(CEntity* entity) const;
    // Marks the class used in the brain's cycle (target choice and radar mode never are);
    // returns the class.
    int markClassDone(CEntity* entity) const;

protected:
    BAction(int actionClass, int typeCode) : _actionClass(actionClass), _typeCode(typeCode) {}
    // The entity's brain, or null.
    static MBrain* brainOf(CEntity* entity);
    // The current simulation time.
    static double now();
    // The player flies the entity: its stores are his to choose, fire and drop. Its brain keeps
    // running (it takes over when the player leaves the aircraft), but a rule of it that picked
    // a weapon would step the player's selection away from the one on his head-up display.
    static bool flownByPlayer(CEntity* entity);

private:
    int _actionClass;
    int _typeCode;
    int32_t _weaponCategory = 0;
    int32_t _rippleSize = 0;
    int32_t _rippleSpace = 0;
    int32_t _fireInterval = 0;
};
