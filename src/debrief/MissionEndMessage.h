#pragma once
#include "debrief/MissionMessage.h"

// Type 2: the mission ended (game event 127).
class MissionEndMessage : public MissionMessage {
public:
    static constexpr int kType = 2;
    MissionEndMessage();
};
