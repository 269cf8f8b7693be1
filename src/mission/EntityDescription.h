#pragma once
// What MissionLoader::createEntity makes a mission-style entity from: the mission load fills it
// from an Entity row; ejection, craters and remote players fill it themselves.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"
#include "kernel/Pose.h"

class Path;

struct EntityDescription {
    std::string baseObjectName;
    std::string name;
    std::string displayName;
    Pose pose;
    int32_t side = 0;
    std::string brainName;
    bool brainControlled = false;
    bool isGroundObject = false;
    int32_t unusedInt = 0;
    float unusedFloat = 0.0f;
    bool appearOnTsd = false;
    int32_t passFailTerms = 0;
    int32_t destroyedReaction = -1, hitReaction = -1, reachReaction = -1, combatReaction = -1, leftReaction = -1;
    EntityId reachToEntity;
    float reachDistance = 1000.0f;
    uint32_t packedId = 0;  // 0: none
    int32_t playerSlot = 0;  // 1..16 in a session; 0: none
    // The machine that asks for the entity (its player slot); 0: this machine.
    int32_t sender = 0;
    Path* path = nullptr;
};
