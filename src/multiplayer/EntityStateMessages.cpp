#include "multiplayer/EntityStateMessages.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/ObjectType.h"
#include "kernel/EntityDescriptor.h"
#include "CEntity/KinematicState.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/Pose.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/NetFieldCodes.h"
#include "multiplayer/StatusMessages.h"

using namespace NetFieldCodes;

namespace {
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
bool seeking() {
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    return r && r->isSeeking();
}

bool playingBack() {
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    return r && r->isPlayingBack();
}
bool playingBackward() {
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    return r && r->isPlayingBack() && r->reverse();
}

// The time a replayed state was taken at: its record's. The message's own field holds it only to
// a step of 6 ms, cut toward zero, which puts an aircraft at 250 m/s up to 1.5 m ahead of where the
// record says it was; the field's time stands where the two disagree by more than a step.
double sampleTime(double decoded) {
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    if (!r || !r->isPlayingBack()) return decoded;
    const double recorded = r->missionTrack().deliveredTime();
    return std::fabs(recorded - decoded) <= 0.01 ? recorded : decoded;
}

// A replayed aircraft keeps the motion it had at the mission's start (no flight model flies it),
// so its state answers the cockpit's flight values as a flown copy's does: its speeds and angles
// from the track, its throttle from the recorded engine setting.
void flyFromTrack(CEntity* e, KinematicState& state) {
    if (!state.positionDriven || !e->descriptor() || !isAircraftType(e->descriptor()->id.objectType)) return;
    state.setPositionDriven(false);
}
}  // namespace

void EntityStateMessage::setState(float x, float y, float z, float heading, float pitch, float roll, double time) {
    _x = encodePosition(x);
    _y = encodePosition(y);
    _z = encodePosition(z);
    _heading = encodeAngle(heading);
    _pitch = encodeAngle(pitch);
    _roll = encodeAngle(roll);
    _time = encodeTime(time);
}

float EntityStateMessage::x() const { return decodePosition(_x); }
float EntityStateMessage::y() const { return decodePosition(_y); }
float EntityStateMessage::z() const { return decodePosition(_z); }
float EntityStateMessage::heading() const { return decodeAngle(_heading); }
float EntityStateMessage::pitch() const { return decodeAngle(_pitch); }
float EntityStateMessage::roll() const { return decodeAngle(_roll); }
double EntityStateMessage::time() const { return decodeTime(_time); }

void EntityStateMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    _entityId = packedIdOf(event.subject);
    const double t = simNow();
    MMotion* motion = event.subject ? event.subject->motion() : nullptr;
    const Pose pose = motion ? motion->getLocation(SimTime(t)) : Pose();
    setState(pose.position.x, pose.position.y, pose.position.z, pose.angles.yaw.value(), pose.angles.pitch.value(),
             pose.angles.roll.value(), t);
}

void EntityStateMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt22(_x).writeInt22(_y).writeInt22(_z);
    buffer.writeInt10(_heading).writeInt10(_pitch).writeInt10(_roll).writeInt25(_time);
}

bool EntityStateMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt22(_x).readInt22(_y).readInt22(_z);
    buffer.readInt10(_heading).readInt10(_pitch).readInt10(_roll).readInt25(_time);
    return !buffer.isBad();
}

int EntityStateMessage::apply() {
    if (seeking()) return 0;
    CEntity* e = findEntity();
    MMotion* motion = e ? e->motion() : nullptr;
    // A peer moves only the copies it drives; a machine's own entities are never slaved.
    if (!motion || !sentByDriverOf(e, sender())) return 0;
    onHandled();
    const Pose pose(Vec3(x(), y(), z()), EulerAngles(pitch(), roll(), heading()));
    const double t = sampleTime(time());
    if (!motion->kinematicState()) motion->setSlaveMode(true);
    KinematicState* state = motion->kinematicState();
    if (!state) return 0;
    // A pose asked for at this time already (the frame steps before a replay's drain, and a
    // paused or seeking replay stays at one time) must be asked again of the new state, also
    // when the inputs below asked for it on the way.
    struct Forget {
        MMotion* motion;
        ~Forget() { motion->invalidateLocationCache(); }
    } forget{motion};
    // A replay knows where the entity flies next: the records themselves. Each places it where
    // it was and it goes on along the track its last records describe (in the playing
    // direction), so it keeps to the recorded track between records either way. Played backward
    // the samples come latest first, which no filter of forward time takes.
    const bool replaying = playingBack();
    Vec3 velocity, acceleration;
    // The velocity channels restarted with the track's velocity and its change: the speed and
    // the load factor the cockpit shows come from them.
    auto restartOnTrack = [&] {
        state->reset(t, pose, velocity);
        state->channel(KinematicState::VX).rate = acceleration.x;
        state->channel(KinematicState::VY).rate = acceleration.y;
        state->channel(KinematicState::VZ).rate = acceleration.z;
    };
    if (replaying) {
        flyFromTrack(e, *state);
        state->addTrackPoint(t, pose.position);
        state->trackMotion(t, velocity, acceleration);
        if (playingBackward()) {
            restartOnTrack();
            return 1;
        }
    }
    state->addSample(pose, t);
    float stick[3] = {0.0f, 0.0f, 0.0f};
    state->stickFromRates(stick);
    MotionInput joystick = MotionInput::joystick(stick[0], stick[1]);
    joystick.time = 0.0;
    motion->handleMotionInput(joystick);
    MotionInput pedals = MotionInput::pedals(stick[2]);
    pedals.time = 0.0;
    motion->handleMotionInput(pedals);
    if (replaying) restartOnTrack();
    return 1;
}

void EngineSettingMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    _entityId = packedIdOf(event.subject);
    _setting = uint32_t(event.value) & 0xFFFFu;
}

void EngineSettingMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt16(_setting);
}

bool EngineSettingMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt16(_setting);
    return !buffer.isBad();
}

int EngineSettingMessage::apply() {
    CEntity* e = findEntity();
    MMotion* motion = e ? e->motion() : nullptr;
    KinematicState* state = motion ? motion->kinematicState() : nullptr;
    // A replay's setting may come before the aircraft's first pose record: it is kept all the same.
    if (!state && motion && playingBack() && sentByDriverOf(e, sender())) {
        motion->setSlaveMode(true);
        state = motion->kinematicState();
    }
    if (!state || !sentByDriverOf(e, sender())) return 0;
    if (playingBack()) flyFromTrack(e, *state);
    state->setThrottle(float(_setting));
    onHandled();
    return 1;
}
