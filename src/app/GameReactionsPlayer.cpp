// What the run-state changes do to the player's aircraft.
#include "app/GameReactions.h"

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/CDirectInput.h"

void GameReactions::sendPlayerControls() {
    if (!playerEntity || !theDirectInput) return;
    MCockpit* cockpit = playerEntity->cockpit();
    MMotion* motion = playerEntity->motion();
    if (!cockpit || !motion || cockpit->flightPhase() != MCockpit::OnGround) return;
    if (!(motion->speed(_handler->getSimTime()) > 0.0f)) return;
    // The joystick input carries the longitudinal axis first.
    MotionInput stick = MotionInput::joystick(theDirectInput->getElevatorAxis() * 0.01f,
                                              theDirectInput->getAileronAxis() * -0.01f);
    motion->handleMotionInput(stick);
    // -1: no throttle in use, so nothing to send.
    int throttle = theDirectInput->getThrottleAxis();
    if (throttle != -1) {
        MotionInput lever = MotionInput::throttle(throttle * 0.01f);
        motion->handleMotionInput(lever);
    }
}

void GameReactions::releasePlayerControl() {
    if (playerEntity && playerEntity->status()) playerEntity->status()->switchControlStatus(MStatus::UNCONTROLLED);
}
