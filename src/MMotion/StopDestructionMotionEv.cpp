/*
 * Runs the repeating ground check on the motion it was given, with the current simulation time and
 * the event's own id.
 */
#include "MMotion/StopDestructionMotionEv.h"

#include "MMotion/DestructionMotion.h"
#include "SimUnit/SimGameEventHandler.h"

int StopDestructionMotionEv::execute() {
    if (_motion && theSimGameEventHandler) _motion->check(SimTime(theSimGameEventHandler->getSimTime()), _id);
    return 0;
}

std::string StopDestructionMotionEv::describe() const {
    return "File: MMotion\\DestructionMotion Class: StopDestructionMotionEv";
}
