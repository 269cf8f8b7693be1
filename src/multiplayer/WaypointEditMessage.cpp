#include "multiplayer/WaypointEditMessage.h"

WaypointEditMessage::WaypointEditMessage(int kind, int destination, int formation, int waypoint, float x, float y, float z,
                                         const char* name)
    : NetMessage(kTypeId, destination), _editKind(kind), _formation(formation), _waypoint(waypoint), _x(x), _y(y), _z(z),
      _name(name ? name : "") {
    if (_name.size() > kMaxNameBytes - 1) _name.resize(kMaxNameBytes - 1);
}
