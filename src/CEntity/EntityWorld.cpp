/*
 * Passes terrain and model questions on to the calls registered in entityWorldAnswers, turning an
 * unregistered call or a false answer into zero, or into untouched outputs for the day bounds.
 */
#include "CEntity/EntityWorld.h"

namespace {
// A reference, not a copy, so calls registered later are seen here too.
const EntityWorldAnswers& answers = entityWorldAnswers;
}  // namespace

float worldTerrainHeight(float x, float y) {
    float height = 0.0f;
    if (!answers.terrainHeight || !answers.terrainHeight(x, y, height)) return 0.0f;
    return height;
}

Vec3 worldObjectDimensions(const GraphicObject* model) {
    Vec3 extents;
    if (!answers.objectDimensions || !answers.objectDimensions(model, extents)) return Vec3();
    return extents;
}

int worldObjectVertices(const GraphicObject* model, float* buffer) {
    int count = 0;
    if (!answers.objectVertices || !answers.objectVertices(model, buffer, count)) return 0;
    return count;
}

void worldSunsetSunrise(int& sunsetMs, int& sunriseMs) {
    if (answers.sunsetSunrise) answers.sunsetSunrise(sunsetMs, sunriseMs);
}
