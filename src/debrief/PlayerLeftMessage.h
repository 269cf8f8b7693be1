#pragma once
#include <string>

#include "debrief/MissionMessage.h"

// Type 16: a player left an all-against-all game; his name is kept for the scoreboard.
class PlayerLeftMessage : public MissionMessage {
public:
    static constexpr int kType = 16;
    explicit PlayerLeftMessage(int player);
    int player;
    std::string playerName;
};
