#pragma once
// The flight's waypoint state that the navigation and landing loops read and write on the
// aircraft's brain, and the formation counts the airfield loops need.
class CEntity;
class Formation;

namespace flightwaypoints {

// The brain's current waypoint index (0 without a brain).
int current(const CEntity* entity);
// Sets it (and the cockpit navigation's).
void setCurrent(CEntity* entity, int index);
// The leader's current waypoint to its live wingmen 1 to 3.
void propagateToWingmen(CEntity* entity);
// Live wingmen 1 to 3 go to the route's last waypoint; once per entity (the landed mark).
void sendWingmenToLastWaypointOnce(CEntity* entity);
// Slots holding a live, controlled member; 0 for no formation.
int liveMemberCount(const Formation* formation);
// The formation position of the entity (0 without a membership record).
int position(const CEntity* entity);

}  // namespace flightwaypoints
