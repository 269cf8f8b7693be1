#pragma once
// The weapon actions: the release decision (class LAUNCHWEAPONCLASS) and the weapon selections
// of the stores management (class CHANGEWEAPONCLASS).
#include "MBrain/BAction.h"

class CEntity;

// Fires the selected weapon at the target when the target is inside the weapon's launch
// envelope, within 27 km and close enough to the nose, and the brain's fire timer is due.
class BActionLaunchWeapon : public BAction {
public:
    static constexpr int kCode = 300;
    static constexpr float kMaxLaunchDistance = 27000.0f;
    static constexpr float kOffBoresightLimit = 0.5235988f;     // 30 degrees
    static constexpr float kGunOffBoresightLimit = 0.08726646f;  // 5 degrees
    static constexpr float kTailAspectLimit = 1.0471976f;        // 60 degrees
    static constexpr int kTailHeatMissile = 580;

    BActionLaunchWeapon() : BAction(kLaunchWeapon, kCode) {}
    void execute(CEntity* entity) override;
    // The off-boresight limit for the entity and weapon type, scaled by the enemy AI level for
    // an enemy of the player in single play.
    static float offBoresightLimit(CEntity* entity, int weaponType);
};

// A selection through the stores management; when it succeeds the brain's fire interval
// becomes the action's (5 s for the gun) and the class is used.
class BActionWeaponSelection : public BAction {
public:
    void execute(CEntity* entity) override;

protected:
    // byCategory false: the next station of a kind (2 air-to-air, 3 air-to-ground missile);
    // true: the station of a weapon category.
    BActionWeaponSelection(int typeCode, bool byCategory, int selector, float fixedInterval = 0.0f)
        : BAction(kChangeWeapon, typeCode), _byCategory(byCategory), _selector(selector),
          _fixedInterval(fixedInterval) {}

private:
    bool _byCategory;
    int _selector;
    float _fixedInterval;  // 0: the action's fire interval
};

// class, keyword code, by category, kind or category, fixed fire interval
#define VEXA_WEAPON_SELECTION_ACTIONS(X)            \
    X(BActionNextAAMissile, 330, false, 2, 0.0f)    \
    X(BActionNextAGMissile, 340, false, 3, 0.0f)    \
    X(BActionRadarMissile, 350, true, 350, 0.0f)    \
    X(BActionHeatMissile, 360, true, 360, 0.0f)     \
    X(BActionGun, 370, true, 370, 5.0f)             \
    X(BActionIronBomb, 380, true, 380, 0.0f)

#define VEXA_DECLARE_WEAPON_SELECTION(Name, code_, byCategory_, selector_, interval_)  \
    class Name : public BActionWeaponSelection {                                       \
    public:                                                                            \
        static constexpr int kCode = code_;                                            \
        Name() : BActionWeaponSelection(code_, byCategory_, selector_, interval_) {}    \
    };
VEXA_WEAPON_SELECTION_ACTIONS(VEXA_DECLARE_WEAPON_SELECTION)
#undef VEXA_DECLARE_WEAPON_SELECTION

// Drops the external fuel tanks whenever its rule fires, outside the class bookkeeping.
class BActionLaserGuided : public BAction {
public:
    static constexpr int kCode = 390;
    BActionLaserGuided() : BAction(kChangeWeapon, kCode) {}
    void execute(CEntity* entity) override;
};
