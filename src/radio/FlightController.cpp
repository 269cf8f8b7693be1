#include "radio/FlightController.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/EntityDescriptor.h"

#include "SimUnit/SimGameEventHandler.h"

FlightController* theFlightController = nullptr;

FlightController::FlightController() = default;
FlightController::~FlightController() = default;

int FlightController::activate() {
    if (!theSimGameEventHandler) return 0;
    _active = true;
    return 1;
}

void FlightController::deactivate() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
    _timerId = 0;
    _active = false;
}

namespace {
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
}  // namespace

void FlightController::onAircraftReport(CEntity* entity) {
    if (entity) ++_crashReports;
}

FlightControllerReport::FlightControllerReport(int flag, CEntity* shooter, CEntity* victim)
    : _flag(flag), _shooter(idOf(shooter)), _victim(idOf(victim)) {}

int FlightControllerReport::execute() {
    if (theFlightController) theFlightController->onReport();
    return 0;
}

std::string FlightControllerReport::describe() const { return "File: " __FILE__ " Class: FlightControllerReport"; }

FlightControllerCrashedReport::FlightControllerCrashedReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerCrashedReport::execute() {
    CEntity* e = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    if (e && theFlightController) theFlightController->onAircraftReport(e);
    return 0;
}

std::string FlightControllerCrashedReport::describe() const { return "File: " __FILE__ " Class: FlightControllerCrashedReport"; }
