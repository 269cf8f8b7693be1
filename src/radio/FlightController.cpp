#include "radio/FlightController.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/EntityDescriptor.h"

#include "SimUnit/SimGameEventHandler.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "radio/MissionSoundsManager.h"

namespace {
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
}  // namespace

FlightController* theFlightController = nullptr;

FlightController::FlightController() = default;
FlightController::~FlightController() = default;

int FlightController::activate() {
    if (!theSimGameEventHandler) return 0;
    _active = true;
    const std::string key = (theMissionLoader ? theMissionLoader->missionName() : std::string()) + " Voice";
    _controllerVoice = std::string(readSimSettingString("Sound", key.c_str(), "Stitched\\Controller_US\\rd")) + "_";
    _refuelVoice = std::string(readSimSettingString("Sound", "Refuel", "Stitched\\Refuel\\tp")) + "_";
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

FlightControllerEjectReport::FlightControllerEjectReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerEjectReport::execute() {
    CEntity* e = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    if (e && theFlightController) theFlightController->onEjectReport(e);
    return 0;
}

std::string FlightControllerEjectReport::describe() const {
    return "File: GlobalSimIncludes\\scl.FlightController Class: FlightControllerEjectReport";
}

void FlightController::keep(const ReportRecord& r) {
    if (_reports.size() >= kKeptReports) _reports.erase(_reports.begin());
    _reports.push_back(r);
}

void FlightController::onReport(CEntity* entity, int kind) {
    if (!entity || !entity->descriptor()) return;
    ReportRecord r;
    r.kind = kind;
    r.entity = entity->descriptor()->id;
    r.time = simNow();
    keep(r);
}

int FlightController::reportWaypoint(CEntity* entity, int waypoint, int kind) {
    if (!entity || !entity->descriptor()) return 0;
    CEntity* player = find(playerEntityId);
    if (player && player->descriptor() &&
        !isSameIdAndNotSuspended(player->descriptor()->side, entity->descriptor()->side))
        return 0;
    _currentWaypoint = waypoint;
    ReportRecord r;
    r.kind = Waypoint;
    r.entity = entity->descriptor()->id;
    r.time = simNow();
    r.waypoint = waypoint;
    r.waypointKind = kind;
    keep(r);
    MissionSoundsManager::instance().playWaypointReport(entity, waypoint, kind);
    return 1;
}

FlightControllerAirborneReport::FlightControllerAirborneReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerAirborneReport::execute() {
    if (CEntity* e = find(_entity); e && theFlightController) theFlightController->onReport(e, FlightController::Airborne);
    return 0;
}

std::string FlightControllerAirborneReport::describe() const {
    return "File: ..\\GlobalSimIncludes\\scl.FlightController Class: FlightControllerAirborneReport";
}

FlightControllerLandedReport::FlightControllerLandedReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerLandedReport::execute() {
    if (CEntity* e = find(_entity); e && theFlightController) theFlightController->onReport(e, FlightController::Landed);
    return 0;
}

std::string FlightControllerLandedReport::describe() const {
    return "File: ..\\GlobalSimIncludes\\scl.FlightController Class: FlightControllerLandedReport";
}

FlightControllerWayptReport::FlightControllerWayptReport(int waypoint, int kind, CEntity* entity)
    : _waypoint(waypoint), _kind(kind), _entity(idOf(entity)) {}

int FlightControllerWayptReport::execute() {
    if (CEntity* e = find(_entity); e && theFlightController) theFlightController->reportWaypoint(e, _waypoint, _kind);
    return 0;
}

std::string FlightControllerWayptReport::describe() const {
    return "File: ..\\GlobalSimIncludes\\scl.FlightController Class: FlightControllerWayptReport";
}
