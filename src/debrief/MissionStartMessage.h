#pragma once
#include "debrief/MissionMessage.h"

// Type 1: the mission finished loading and starts.
class MissionStartMessage : public MissionMessage {
public:
    static constexpr int kType = 1;
    MissionStartMessage();
};
