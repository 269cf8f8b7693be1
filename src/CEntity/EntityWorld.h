#pragma once
// What the entity's floor asks of the terrain and the models: the renderer's terrain interface
// answers, through the calls its library registers when it is linked in. While there is no
// interface each answer is the empty one below.
#include "kernel/Vec3.h"

class GraphicObject;

struct EntityWorldAnswers {
    // Each answers false (and leaves its output alone) while no interface exists.
    bool (*terrainHeight)(float x, float y, float& height) = nullptr;
    bool (*objectDimensions)(const GraphicObject* model, Vec3& extents) = nullptr;
    bool (*objectVertices)(const GraphicObject* model, float* buffer, int& count) = nullptr;
    bool (*sunsetSunrise)(int& sunsetMs, int& sunriseMs) = nullptr;
};
// Defined here, constant initialised, so that the interface's library registers without linking
// anything of the entity's.
inline constinit EntityWorldAnswers entityWorldAnswers{};
inline void registerEntityWorldAnswers(const EntityWorldAnswers& answers) { entityWorldAnswers = answers; }

// The terrain's height under a point; 0 without an interface.
float worldTerrainHeight(float x, float y);
// The model's extents; zero without an interface.
Vec3 worldObjectDimensions(const GraphicObject* model);
// The model's vertices, 8 floats each, into the buffer (null: only counted); 0 without an
// interface.
int worldObjectVertices(const GraphicObject* model, float* buffer);
// The fixed day bounds the terrain interface answers, milliseconds after midnight.
constexpr int kFixedSunsetMs = 68400000;
constexpr int kFixedSunriseMs = 18000000;
// The day's sunset and sunrise, milliseconds after midnight; unchanged without an interface.
void worldSunsetSunrise(int& sunsetMs, int& sunriseMs);
