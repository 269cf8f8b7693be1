#pragma once
// The weapon entities on the stations of a controlled aircraft, as the brain's weapon actions
// and conditions ask for them, and the fuel-tank station. Weapon entities join the stations
// when the weapons are created; until then the stations hold none.
#include <cstdint>

class CEntity;
class Sms;

class StoresList {
public:
    virtual ~StoresList() = default;
    // The weapon of the selected station (moving to the first loaded one when it is empty),
    // or null.
    virtual CEntity* getSelectedStation() { return nullptr; }
    // The current station's weapon, or null.
    virtual CEntity* getCurrentStation() { return nullptr; }
    virtual int countWeapons(int32_t) const { return 0; }
    // The stores of the selected station's weapon category and name.
    virtual int countWeaponsOfSelected() const { return 0; }
};

class StoresStation {
public:
    explicit StoresStation(const Sms* sms) : _sms(sms) {}
    virtual ~StoresStation() = default;
    // True when no external fuel tank hangs on the aircraft or the tanks were dropped.
    virtual bool isEmpty() const;

private:
    const Sms* _sms;
};
