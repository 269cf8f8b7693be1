#pragma once
// Small lookups shared by the airfield loops.
#include "MMotion/MotionGeometry.h"
#include "kernel/Vec3.h"

class AirbaseTower;
class CEntity;
class Formation;

namespace airfield {

inline bool isHeavy(int type) { return type == 211 || type == 212 || type == 213; }
// The tower nearest to the point on the mission's terrain, and its place in the table.
AirbaseTower* nearestTower(const Vec3& p);
int indexOf(const AirbaseTower* tower);
AirbaseTower* towerAt(int index);
// The runway heading of the tower in radians, in (-pi, pi].
float runwayHeading(const AirbaseTower& tower);
Formation* formationOf(const CEntity* entity);
// The simulation's clock, 0 without a simulation.
double now();

}  // namespace airfield
