/*
 * Moves camera, light, visual effect and refuelling events through the packed message stream. Each
 * message is filled from a GameEventRecord, written into a BitPackBuffer, read back in the same
 * order and then applied to the camera manager, an entity's visual settings or a cockpit's
 * refuelling component. apply answers 1 when the message was taken and 0 when a condition kept it
 * from acting. Camera messages act only for sender 0, light and effect messages only when
 * sentByDriverOf accepts the sender for that entity. Field order and widths must change in write
 * and read together, or the later fields are read from the wrong bits.
 */
#include "multiplayer/CameraVisualMessages.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/LightEventRecord.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/RefuelingComponent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "camera/CameraMode.h"
#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetFieldCodes.h"
#include "multiplayer/StatusMessages.h"

using namespace NetFieldCodes;

namespace {
// A packed id of 0 stands for no entity and gives null without a registry lookup.
CEntity* find(uint32_t packed) { return packed ? EntityRegistry::findByPackedId(packed) : nullptr; }
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

// Look direction.
void LookDirectionMessage::fillFromEvent(const GameEventRecord& event) { _direction = uint32_t(event.value) & 31u; }

void LookDirectionMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    // Five bits hold 0 to 31, the range the mask in fillFromEvent leaves: an event value of 37
    // goes out as 5.
    buffer.writeInt5(_direction);
}

bool LookDirectionMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt5(_direction);
    return !buffer.isBad();
}

int LookDirectionMessage::apply() {
    // The viewer's camera is this machine's own: only a recording turns it.
    if (!theCameraManager || sender() != 0) return 0;
    theCameraManager->setLookDirection(int(_direction), false);
    return 1;
}

// Camera switch.
void CameraSwitchMessage::fillFromEvent(const GameEventRecord& event) {
    // A plain event record still makes a switch: its subject becomes the first target and its
    // value the camera type, while the second target and the parameter stay 0.
    const auto* c = dynamic_cast<const CameraSwitchRecord*>(&event);
    _target1 = c ? packedIdOf(c->first) : packedIdOf(event.subject);
    _target2 = c ? packedIdOf(c->second) : 0;
    // Stays 0 but is still written, since read takes three ids before the camera type.
    _target3 = 0;
    _cameraType = uint32_t(c ? c->type : event.value) & 31u;
    _cameraParam = uint32_t(c ? c->callbackValue : 0) & 31u;
    // Taken from the player's cockpit at the moment of filling, not from the event. No player or
    // no cockpit counts as no cockpit view.
    _cockpitView = playerEntity && playerEntity->cockpit() && playerEntity->cockpit()->cockpitViewActive() ? 1 : 0;
}

void CameraSwitchMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt32(_target1).writeInt32(_target2).writeInt32(_target3);
    buffer.writeInt5(_cameraType).writeInt5(_cameraParam).writeBool(_cockpitView);
}

bool CameraSwitchMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt32(_target1).readInt32(_target2).readInt32(_target3);
    buffer.readInt5(_cameraType).readInt5(_cameraParam).readBool(_cockpitView);
    return !buffer.isBad();
}

int CameraSwitchMessage::apply() {
    // The 5-bit type can hold 0 to 31, but only 1 to 21 are passed on, so a type of 22 is refused
    // here.
    if (!theCameraManager || sender() != 0 || _cameraType < 1 || _cameraType > 21) return 0;
    const CameraTargets targets(find(_target1), find(_target2));
    theCameraManager->switchCamera(int(_cameraType), targets, simNow(), 0, int(_cameraParam), false);
    // For types other than 6 the cockpit flag is carried but has no effect.
    if (_cameraType == 6 && playerEntity && playerEntity->cockpit())
        playerEntity->cockpit()->setCockpitViewActive(int(_cockpitView));
    return 1;
}

// Lights.
void LightMessage::fillFromEvent(const GameEventRecord& event) {
    _entityId = packedIdOf(event.subject);
    // Without a LightEventRecord the message names light 0, switched off, and apply takes the
    // setLight path.
    const auto* l = dynamic_cast<const LightEventRecord*>(&event);
    _lightId = l ? uint32_t(l->light) : 0;
    _on = l && l->on ? 1 : 0;
    _stateRecord = l && l->flag ? 1 : 0;
}

void LightMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt32(_lightId).writeBool(_on).writeBool(_stateRecord);
}

bool LightMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt32(_lightId).readBool(_on).readBool(_stateRecord);
    return !buffer.isBad();
}

int LightMessage::apply() {
    CEntity* e = findEntity();
    if (!e || !e->visualSettings() || !sentByDriverOf(e, sender())) return 0;
    // The event's flag chooses between the two setters, so it has to travel beside the on bit.
    if (_stateRecord)
        e->visualSettings()->setLightState(int(_lightId), _on != 0);
    else
        e->visualSettings()->setLight(int(_lightId), _on != 0);
    onHandled();
    return 1;
}

float LightBlinkMessage::time1() const { return decodeFraction(_time1); }
float LightBlinkMessage::time2() const { return decodeFraction(_time2); }

void LightBlinkMessage::fillFromEvent(const GameEventRecord& event) {
    _entityId = packedIdOf(event.subject);
    const auto* l = dynamic_cast<const LightEventRecord*>(&event);
    _lightId = l ? uint32_t(l->light) : 0;
    // The times are stored as codes for a 10-bit field, so time1 and time2 give back the coded
    // value, which can differ a little from the event's.
    _time1 = encodeFraction(l ? l->onTime : 0.0f);
    _time2 = encodeFraction(l ? l->offTime : 0.0f);
}

void LightBlinkMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt32(_lightId).writeInt10(_time1).writeInt10(_time2);
}

bool LightBlinkMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt32(_lightId).readInt10(_time1).readInt10(_time2);
    return !buffer.isBad();
}

int LightBlinkMessage::apply() {
    CEntity* e = findEntity();
    // A negative blink time would schedule into the past.
    if (!e || !e->visualSettings() || !sentByDriverOf(e, sender()) || time1() < 0.0f || time2() < 0.0f) return 0;
    e->visualSettings()->startBlink(int(_lightId), time1(), time2());
    onHandled();
    return 1;
}

// Visual effect.
void VisualEffectMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    _entityId = packedIdOf(event.subject);
    _started = event.value ? 1 : 0;
}

void VisualEffectMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeBool(_started);
}

bool VisualEffectMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readBool(_started);
    return !buffer.isBad();
}

int VisualEffectMessage::apply() {
    CEntity* e = findEntity();
    if (!e || !e->visualSettings() || !sentByDriverOf(e, sender())) return 0;
    if (_started)
        e->visualSettings()->show();
    else
        e->visualSettings()->hide();
    return 1;
}

// Refuelling.
int RefuelEventMessage::sizeInBits() const { return kHeaderBits + 32 + 16 + 3 * 22 + 32 + (carriesOther() ? 32 : 0); }

// Addressed to the player who controls the acting aircraft, the notice's addressee. An aircraft
// that is not found, has no network control or is local here gets the local player's number, which
// is 0 without a game manager.
void RefuelEventMessage::fillFromEvent(const GameEventRecord& event) {
    const auto* n = dynamic_cast<const RefuelingNotice*>(&event);
    CEntity* acting = n ? EntityRegistry::findById(n->addressee) : nullptr;
    _aircraftId = n ? n->addressee.packed() : 0;
    const EntityNetControl* net = acting ? acting->netControl() : nullptr;
    const int local = theMultiplayerGameManager ? theMultiplayerGameManager->localPlayer() : 0;
    setDestination(!net || net->isLocal() ? local : net->controller());
    // The base class's entity is the notice's sender; the acting aircraft travels apart in
    // _aircraftId.
    _entityId = n ? n->sender.packed() : packedIdOf(event.subject);
    _kind = uint32_t(n ? n->stage : event.value) & 0xFFFFu;
    const Vec3 p = n ? n->point : Vec3();
    _x = encodePosition(p.x);
    _y = encodePosition(p.y);
    _z = encodePosition(p.z);
    _otherId = n && carriesOther() ? n->receiver.packed() : 0;
}

void RefuelEventMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt16(_kind).writeInt22(_x).writeInt22(_y).writeInt22(_z).writeInt32(_aircraftId);
    // The optional id comes last, so both refuelling messages share one layout up to the aircraft
    // id: 146 bits after the header for 50, 178 for 49.
    if (carriesOther()) buffer.writeInt32(_otherId);
}

bool RefuelEventMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt16(_kind).readInt22(_x).readInt22(_y).readInt22(_z).readInt32(_aircraftId);
    if (carriesOther()) buffer.readInt32(_otherId);
    return !buffer.isBad();
}

// Only kinds 2, 3 and 4 reach the refuelling component; another kind is still marked handled and
// answers 1. Kind 2 also needs the other aircraft and answers 0 without it. The point that came
// with the message is not used here: the notice gets an empty Vec3.
int RefuelEventMessage::apply() {
    CEntity* aircraft = find(_aircraftId);
    RefuelingComponent* refuel = aircraft && aircraft->cockpit() ? aircraft->cockpit()->refueling() : nullptr;
    if (!refuel) return 0;
    CEntity* other = find(_otherId);
    if (_kind == 2 && !other) return 0;
    if (_kind == 2 || _kind == 3 || _kind == 4)
        refuel->onRefuelingEvent(RefuelingNotice(RefuelingNotice::kToTanker, int(_kind), findEntity(), aircraft,
                                                 _kind == 2 ? other : nullptr, Vec3()));
    onHandled();
    return 1;
}

// Here _kind is the stage itself, and the decoded point goes with it. The field is unsigned, so
// the one comparison also stops negative stages: -1 is masked to 65535 when filled and is refused,
// while 0 to 10 pass.
int RefuelStageMessage::apply() {
    CEntity* aircraft = find(_aircraftId);
    RefuelingComponent* refuel = aircraft && aircraft->cockpit() ? aircraft->cockpit()->refueling() : nullptr;
    if (!refuel || _kind > 10) return 0;
    refuel->changeStage(int(_kind), Vec3(decodePosition(_x), decodePosition(_y), decodePosition(_z)));
    onHandled();
    return 1;
}
