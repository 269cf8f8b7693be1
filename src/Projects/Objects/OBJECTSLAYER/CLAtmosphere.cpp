#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"

bool CLAtmosphere::loadCloudTextures(const char*, const char*, int) { return true; }
bool CLAtmosphere::selectCloudTexture(int) { return true; }

void CLAtmosphere::setSunLight(float x, float y, float z, const uint8_t sunColour[3]) {
    _sun[0] = x, _sun[1] = y, _sun[2] = z;
    for (int i = 0; i < 3; ++i) _sunColour[i] = sunColour[i];
}

bool CLAtmosphere::renderSky(bool, int) { return true; }
bool CLAtmosphere::drawCloudDome(bool) { return true; }
bool CLAtmosphere::drawAfterTerrain(bool) { return true; }
