#pragma once
// The views a repeated command steps through: the padlock on the next living wingman, the
// dual view with the next wingman, and the chase view alternating with the mount-point views
// on a model that has all eight mount points. A cycle continues while the slot's callback
// value is the one that started it.
#include "CEntity/EntityId.h"

class CEntity;

class ViewCycler {
public:
    static constexpr int kMaxWingmen = 16;
    // Kinds of cycleView.
    enum { PadlockWingman = 2, WingmanDual = 5, ChaseAndMounts = 9 };

    ViewCycler() = default;
    virtual ~ViewCycler() = default;
    // The result of the switch made (0 switched), or 0 when none was made.
    int cycleView(int callbackValue, int kind, CEntity* entity, int slot);
    void rebuildWingmen(CEntity* entity);
    // The entry at the cursor (null for an empty list), the cursor moving on round the list.
    CEntity* nextWingman();
    int wingmanCount() const { return _count; }
    bool chaseCycle() const { return _chaseCycle != 0; }
    int mountSteps() const { return _mountSteps; }

private:
    // The next wingman that is not the player; null when there is none living.
    CEntity* findWingman();

    int _count = 0;
    int _cursor = 0;
    EntityId _wingmen[kMaxWingmen];
    unsigned char _mountToggle = 1;
    unsigned char _chaseCycle = 0;
    int _mountSteps = 0;
};
