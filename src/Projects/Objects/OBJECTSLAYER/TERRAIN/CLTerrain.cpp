/*
 * Gives the terrain interface's constructor and virtual destructor their out-of-line definitions.
 */
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrain.h"

CLTerrain::CLTerrain() = default;
CLTerrain::~CLTerrain() = default;
