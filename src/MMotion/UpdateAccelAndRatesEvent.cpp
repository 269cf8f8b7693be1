/*
 * Calls the model's derivative updates in a fixed order, with a pending impact response first;
 * without a model nothing runs, and the result is 0 either way.
 */
#include "MMotion/UpdateAccelAndRatesEvent.h"

#include "flightmodel/AircraftFlightModel.h"

int UpdateAccelAndRatesEvent::execute() {
    if (!_model) return 0;
    if (_model->impactPending) _model->impactResponse();
    _model->translationalDerivatives();
    _model->engineRate();
    _model->rotationalDerivatives();
    return 0;
}

std::string UpdateAccelAndRatesEvent::describe() const {
    return "File: ..\\GlobalSimIncludes\\flt.Timers Class: UpdateAccelAndRatesEvent";
}
