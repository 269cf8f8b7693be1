/*
 * Reads the simulation time once and passes that same value to the force and moment updates;
 * without a model or event handler it does nothing.
 */
#include "MMotion/UpdateAeroDataEvent.h"

#include "SimUnit/SimGameEventHandler.h"
#include "flightmodel/AircraftFlightModel.h"

int UpdateAeroDataEvent::execute() {
    if (!_model || !theSimGameEventHandler) return 0;
    const float now = float(theSimGameEventHandler->getSimTime());
    _model->updateAeroForces(now);
    _model->updateMoments(now);
    return 0;
}

std::string UpdateAeroDataEvent::describe() const { return "File: ..\\GlobalSimIncludes\\flt.Timers Class: UpdateAeroDataEvent"; }
