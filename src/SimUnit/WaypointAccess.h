#pragma once
// The planning screen's view of a formation's waypoints, reached through the application's flat
// function facade, and the game-event posting entry of the application, game database,
// multiplayer code and session stop.
#include <cstdint>

#include "SimUnit/GameEventPayload.h"

// One waypoint as the planning screen sees it.
struct WaypointView {
    const char* formationName = nullptr;  // the formation's own text; valid while the mission lasts
    int32_t formationId = 0;
    int32_t side = 0;  // 2 no side, 0 side 1, 1 any other side
    int32_t index = 0;
    char name[12] = {};
    float x = 0.0f, y = 0.0f;
    float z = 0.0f;               // as stored
    float heightAboveTerrain = 0.0f;
    float speed = 0.0f;
    int32_t formationValue = 0;   // the formation's path colour
    int32_t kind = 0;
};

// With the formation known: count is set to its waypoint count; the views are filled (and true
// returned) only when an array is given whose size, count on entry, holds them all.
bool getFormationWaypoints(WaypointView* views, int& count, int formationId);
// Changes one waypoint from the screen's record. The record's height above the terrain is turned
// back into an absolute height. Waypoints of kind 2 or 7 stay as they are.
bool setFormationWaypoint(const WaypointView& view);

// Posts the game event when the id is not 0; always 0.
int postGameEventCallback(int eventId, const GameEventPayload* payload);
