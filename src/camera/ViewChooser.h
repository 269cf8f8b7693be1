#pragma once
// Turns a view command (1..34) into a camera switch of a view slot, with the view's name:
// cockpit, chase, action, target, fly-by, padlock, wingman, threat, weapon, forward, front,
// orbit and smart views. Only while the player flies the aircraft.
#include "CEntity/EntityId.h"
#include "camera/ViewCycler.h"

class CEntity;

class ViewChooser {
public:
    static constexpr int kSlotCount = 4;
    virtual ~ViewChooser() = default;

    // True when a camera was switched on.
    bool chooseView(int slot, int command);

    ViewCycler& cycler() { return _cycler; }
    int lastViewCommand() const { return _lastViewCommand; }
    // The renderer viewport that shows the slot, -1 for none.
    int windowId(int slot) const { return slot >= 0 && slot < kSlotCount ? _windowIds[slot] : -1; }
    void setWindowId(int slot, int id) {
        if (slot >= 0 && slot < kSlotCount) _windowIds[slot] = id;
    }

private:
    // The switch of the row and its view name; false when the row's condition fails.
    bool choose(int slot, int command, CEntity* player, int& name);

    ViewCycler _cycler;
    int _lastViewCommand = 0;
    int _windowIds[kSlotCount] = {-1, -1, -1, -1};
    EntityId _padlockTarget;
};
