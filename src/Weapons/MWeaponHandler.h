#pragma once
// The weapon handler of an armed entity: its stations and the firing at its targets.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;

class MWeaponHandler {
public:
    MWeaponHandler(CEntity* owner, const EntityId& ownerId, int mode) : _owner(owner), _ownerId(ownerId), _mode(mode) {}
    virtual ~MWeaponHandler();
    MWeaponHandler(const MWeaponHandler&) = delete;
    MWeaponHandler& operator=(const MWeaponHandler&) = delete;

    CEntity* owner() const { return _owner; }
    const EntityId& ownerId() const { return _ownerId; }
    int mode() const { return _mode; }

    // A weapon of an armed ground or sea entity.
    struct Weapon {
        int32_t objectType = 0, subType = 0;
        std::string name;
        float pressure = 0.0f, radius = 0.0f, weight = 0.0f, drag = 0.0f, maxRange = 0.0f, penetrationFactor = 0.0f;
        int32_t graphicRep = 0;
    };
    void addWeapon(const Weapon& weapon) { _weapons.push_back(weapon); }
    void addStation(const Weapon& weapon) { addWeapon(weapon); }
    const std::vector<Weapon>& weapons() const { return _weapons; }

    enum ArmState { Armed = 0, Safe = 1 };
    // The arm state at a time; the handler keeps one state, so every time gives the current.
    int currentState(double) const { return _armState; }
    int currentArmState() const { return _armState; }
    void setArmState(int state) {
        if (state == Armed || state == Safe) _armState = state;
    }

private:
    CEntity* _owner;
    EntityId _ownerId;
    int _mode;
    std::vector<Weapon> _weapons;
    int _armState = Armed;
};
