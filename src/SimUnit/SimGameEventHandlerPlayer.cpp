// What the run-state changes do to the player's aircraft.
#include "SimUnit/SimGameEventHandler.h"
#include "mission/MissionLoader.h"

void SimGameEventHandler::sendPlayerControls() {}

void SimGameEventHandler::releasePlayerControl() {}
