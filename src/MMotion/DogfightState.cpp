/*
 * Sets up the three controls of a chase segment and converts the segment to and from its recorded
 * form. write() and read() must list the same fields in the same order, since the record carries
 * no field names, just separator bytes at three places. read() builds a candidate, checks it as a
 * whole and only then replaces the state.
 */
#include "MMotion/DogfightState.h"

#include <cmath>

#include "kernel/DataStream.h"
#include "platform/dbg.h"

namespace {
constexpr uint8_t kSeparator = 32;
}

DogfightState::DogfightState(float rollTimeFactor) {
    // The roll control alone takes its factor from the caller; pitch and altitude use fixed
    // settings.
    _rollControl.set(0.0f, 0.0f, SimTime(0.0), rollTimeFactor, 1.0f, -1.0f, 0.1f);
    _pitchControl.set(0.0f, 0.0f, SimTime(0.0), 20.0f, 0.3f, -0.3f, 0.1f);
    _altitudeControl.set(0.0f, 0.0f, SimTime(0.0), 0.3f, 1000.0f, 0.0f, 2.0f);
}

void DogfightState::write(DataStream& s) const {
    s.writeDouble(_startTime.seconds()).writePose(_startPose).writeByte(kSeparator);
    s.writeFloat(_startSpeed).writeFloat(_azimuth).writeFloat(_finalSpeed).writeByte(kSeparator);
    s.writeFloat(_acceleration).writeFloat(_accelerationTime).writeFloat(_turnTime).writeFloat(_legAzimuth);
    s.writeChar(uint8_t(_motionStatus)).writeFloat(_turnRadius).writeVec3(_turnCenter).writeChar(uint8_t(_withTerrain));
    _targetId.write(s);
    _rollControl.write(s);
    _pitchControl.write(s);
    _altitudeControl.write(s);
    s.writeByte(kSeparator).writePose(_auxPose).writeChar(uint8_t(_hasTarget));
    s.writeFloat(_spare1).writeFloat(_spare2);
    s.writeChar(uint8_t(_dgftState)).writeChar(uint8_t(_script)).writeChar(uint8_t(_entry));
}

bool DogfightState::read(DataStream& s) {
    // Starting from a copy keeps the fields that the record does not carry, such as _escapeSpeed
    // and _minTurnRadius, at their present values.
    DogfightState r = *this;
    r._startTime = s.readDouble();
    r._startPose = s.readPose();
    bool separators = s.readBytes(1) == kSeparator;
    r._startSpeed = s.readFloat();
    r._azimuth = s.readFloat();
    r._finalSpeed = s.readFloat();
    // The byte is read before the earlier result is tested, so the stream advances even after a
    // mismatch.
    separators = s.readBytes(1) == kSeparator && separators;
    r._acceleration = s.readFloat();
    r._accelerationTime = s.readFloat();
    r._turnTime = s.readFloat();
    r._legAzimuth = s.readFloat();
    r._motionStatus = s.readChar();
    r._turnRadius = s.readFloat();
    r._turnCenter = s.readVec3();
    r._withTerrain = s.readChar();
    r._targetId = EntityId::read(s);
    // A failed control skips the reads of the later ones. The fields after it are then out of
    // step, which does no harm because the whole record is refused.
    const bool controls = r._rollControl.read(s) && r._pitchControl.read(s) && r._altitudeControl.read(s);
    separators = s.readBytes(1) == kSeparator && separators;
    r._auxPose = s.readPose();
    r._hasTarget = s.readChar();
    r._spare1 = s.readFloat();
    r._spare2 = s.readFloat();
    r._dgftState = s.readChar();
    r._script = s.readChar();
    r._entry = s.readChar();
    // The limits match their users: states 1 and 2, five scripts, ten entries.
    const bool inRange = std::isfinite(r._startTime.seconds()) && r._motionStatus >= Straight &&
                         r._motionStatus <= TurnThenStraight && r._withTerrain <= 1 && r._hasTarget <= 1 &&
                         r._dgftState >= 1 && r._dgftState <= 2 && r._script < 5 && r._entry < 10;
    // Nothing has been assigned yet, so refusal leaves the state as it was; the bytes read stay
    // consumed.
    if (s.readFailed() || !separators || !controls || !inRange) {
        plat::dbg::debugOut("DogfightState: a recorded chase state was short, mistagged or out of range; kept.\n");
        return false;
    }
    *this = r;
    return true;
}
