#pragma once
#include <string>

#include "debrief/MissionMessage.h"

// Type 9: the player launched a weapon. The cockpit's air-to-ground page at that moment decides
// under which name a gun's rounds are booked.
class WeaponFiredMessage : public MissionMessage {
public:
    static constexpr int kType = 9;
    WeaponFiredMessage(CEntity* weapon, int count);
    CEntity* getSubject() const override;
    std::string weaponName;
    int count;
    bool airToGround;
};
