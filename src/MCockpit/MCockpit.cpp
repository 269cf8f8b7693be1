#include "MCockpit/MCockpit.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SituationSnapshot.h"
#include "MMotion/MMotion.h"
#include "kernel/Angle.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"

MCockpit::MCockpit(CEntity* owner) : _owner(owner) {}
MCockpit::~MCockpit() = default;

void MCockpit::handleCommand(int id, const GameEventPayload* payload, int flags) {
    MStatus* status = _owner ? _owner->status() : nullptr;
    // A human pilot's commands take the player's path; anyone else's need the relayed flag
    // (the autopilot's and the network's commands carry it).
    if (status && status->controlStatus() == MStatus::PLAYER_CONTROLLED) {
        handlePlayerFlightCommand(id, payload);
        return;
    }
    if (flags == 0) return;
    MMotion* motion = _owner ? _owner->motion() : nullptr;
    if (!motion) return;
    const int value = payload ? int(payload->word0) : 0;
    const int on = value != 0 ? 1 : 0;
    MotionInput in;
    switch (id) {
    case GameEvent::Flaps: in = MotionInput::flaps(on); break;
    case GameEvent::LandingGear: in = MotionInput::landingGear(on, on, on); break;
    case GameEvent::SpeedBrakes: in = MotionInput::speedBrakes(on); break;
    case GameEvent::WheelBrakes:
        in.type = 9;  // wheel brakes
        in.state = on;
        break;
    case GameEvent::LandingParachute: in.type = 25; break;
    default: return;
    }
    in.setTime(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
    motion->handleMotionInput(in);
}

void MCockpit::start() {
    _state = 3;
    // The threat display reads the surface-to-air sites of the mission from the snapshot.
    SituationSnapshot::instance().refresh();
}
void MCockpit::stop() { _state = 0; }
void MCockpit::reset() {}

void MCockpit::displayTextMessage(const char* text, int, int, int) {
    if (!text) return;
    // The display keeps the latest lines only.
    if (_texts.size() >= 16) _texts.erase(_texts.begin());
    _texts.emplace_back(text);
}

void MCockpit::setDesignatedEntity(CEntity* entity) {
    _designated = entity && entity->descriptor() ? entity->descriptor()->id : nullEntityId;
}

CEntity* MCockpit::designatedEntity() const { return _designated.isNull() ? nullptr : EntityRegistry::findById(_designated); }

void MCockpit::handleCheat(const GameEventPayload*) {}

void MCockpit::stepGunPageScale(bool up) {
    switch (_gunPageScale) {
    case 10: _gunPageScale = up ? 20 : 80; break;
    case 20: _gunPageScale = up ? 40 : 10; break;
    case 40: _gunPageScale = up ? 80 : 20; break;
    case 80: _gunPageScale = up ? 10 : 40; break;
    default: _gunPageScale = 20; break;
    }
}

void MCockpit::applyDamage(float, const EntityId&) {}

void MCockpit::showScore(int kills, int deaths) {
    displayTextMessage(("Kills " + std::to_string(kills) + " Deaths " + std::to_string(deaths)).c_str(), 1, 0, 0);
}

void MCockpit::applyDamage(int type) {
    if (type >= 1 && type <= kDamageTypes) ++_damageTypes[type - 1];
}

void MCockpit::loadStation(const StationRecord& record, int station) {
    if (station < 0 || station >= kMissionStationCount) return;
    _missionStations[size_t(station)] = record;
    if (station < Sms::kStationCount) {
        Sms::Station& s = _sms.station(station);
        s.weight = record.weight;
        s.drag = record.drag;
        s.quantity = record.quantity;
        s.typeCode = record.subType;
    }
}

StationRecord MCockpit::loadedStation(int station) const {
    if (station < 0 || station >= kMissionStationCount) return StationRecord();
    return _missionStations[size_t(station)];
}

float MCockpit::relativeGeometryTo(CEntity* entity) const {
    if (!entity || !entity->motion() || !_owner || !_owner->motion()) return 0.0f;
    const SimTime now(currentSimTime());
    const Vec3 own = _owner->motion()->getPosition(now);
    const Pose other = entity->motion()->getLocation(now);
    const Vec3 velocity = entity->motion()->getVelocity(now);
    const Vec3 los = other.position - own;
    const float lineHeading = safeAtan2(los.x, los.y);
    // The entity's track over the ground when it moves, else where its nose points.
    const float heading = velocity.x != 0.0f || velocity.y != 0.0f ? safeAtan2(velocity.x, velocity.y)
                                                                   : other.attitude().yaw.value();
    return angleDifference(heading, lineHeading).value();
}

float MCockpit::closingVelocity(CEntity* entity) const {
    if (!entity || !entity->motion() || !_owner || !_owner->motion()) return 0.0f;
    const SimTime now(currentSimTime());
    const Vec3 los = entity->motion()->getPosition(now) - _owner->motion()->getPosition(now);
    const float range = los.length();
    if (range <= 0.0f) return 0.0f;
    const Vec3 relative = entity->motion()->getVelocity(now) - _owner->motion()->getVelocity(now);
    return -(relative.x * los.x + relative.y * los.y + relative.z * los.z) / range;
}
