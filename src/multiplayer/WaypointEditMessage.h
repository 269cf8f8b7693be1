#pragma once
// The host's change of a formation waypoint, sent to the other players.
#include <string>

#include "multiplayer/NetMessage.h"

class WaypointEditMessage : public NetMessage {
public:
    static constexpr int kTypeId = 7;
    static constexpr int kEditKind = 64;
    static constexpr size_t kMaxNameBytes = 128;

    WaypointEditMessage(int kind, int destination, int formation, int waypoint, float x, float y, float z, const char* name);
    int apply() override { return 0; }

    int editKind() const { return _editKind; }
    int formation() const { return _formation; }
    int waypoint() const { return _waypoint; }
    float x() const { return _x; }
    float y() const { return _y; }
    float z() const { return _z; }
    const std::string& name() const { return _name; }

private:
    int _editKind;
    int _formation;
    int _waypoint;
    float _x, _y, _z;
    std::string _name;
};
