/*
 * Subtracts the ground height from the stored z; a position below the terrain gives a negative
 * height.
 */
#include "MMotion/StaticMotion.h"

#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

float StaticMotion::heightAboveTerrain(const SimTime&) {
    float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(_position.x, _position.y) : 0.0f;
    return _position.z - ground;
}
