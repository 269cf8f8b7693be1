#pragma once
// One weapon of the loadout screen's list: the list look, the weapon's icon, its unit weight
// and available quantity as texts, and its name (by which the selection survives a refill).
#include <string>

#include "ui/SkinItem.h"

class WeaponListItem : public SkinItem {
public:
    SkinBitmap icon;
    std::string weightText;    // "%dLb." of the unit weight
    std::string quantityText;  // "%d" of the quantity, empty without a resource limit
    std::string weaponName;
};
