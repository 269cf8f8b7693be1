// What the run-state changes do to the player's aircraft.
#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/CDirectInput.h"

void SimGameEventHandler::sendPlayerControls() {
    if (!playerEntity || !theDirectInput) return;
    MCockpit* cockpit = playerEntity->cockpit();
    MMotion* motion = playerEntity->motion();
    if (!cockpit || !motion || cockpit->flightPhase() != MCockpit::OnGround) return;
    if (!(motion->speed(getSimTime()) > 0.0f)) return;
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

void SimGameEventHandler::releasePlayerControl() {
    if (playerEntity && playerEntity->status()) playerEntity->status()->switchControlStatus(MStatus::UNCONTROLLED);
}
