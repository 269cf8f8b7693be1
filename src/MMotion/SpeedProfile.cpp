/*
 * Plans a one-dimensional movement as a constant acceleration, a cruise and a stop, then answers
 * distance, speed and acceleration from the elapsed time. The setters first fix the start
 * distance, and plan takes the current speed from the old phases before it replaces them.
 * driveToward works out the phases for a run to a limit. The phase times count from startTime, so
 * they and the start values belong together and must change together.
 */
#include "MMotion/SpeedProfile.h"

#include <cmath>

#include "MMotion/ProfileTime.h"
#include "kernel/DataStream.h"
#include "platform/dbg.h"

SpeedProfile::SpeedProfile(float st, float accelEnd, float end, float d0, float v0, float cruise, float dEnd,
                           float a, float command, float maxDistance, float minDistance, float neutralCommand,
                           float stopTime, float accelGain, float raiseFactor, float lowerFactor)
    : startTime(st),
      accelEndTime(accelEnd),
      endTime(end),
      startDistance(d0),
      startSpeed(v0),
      cruiseSpeed(cruise),
      endDistance(dEnd),
      acceleration(a),
      _command(command),
      _maxDistance(maxDistance),
      _minDistance(minDistance),
      _neutralCommand(neutralCommand),
      _stopTime(stopTime),
      _accelGain(accelGain),
      _raiseFactor(raiseFactor),
      _lowerFactor(lowerFactor) {}

SpeedProfile& SpeedProfile::operator=(const SpeedProfile& o) {
    startTime = o.startTime;
    accelEndTime = o.accelEndTime;
    endTime = o.endTime;
    startDistance = o.startDistance;
    startSpeed = o.startSpeed;
    cruiseSpeed = o.cruiseSpeed;
    endDistance = o.endDistance;
    acceleration = o.acceleration;
    _command = o._command;
    return *this;
}

float SpeedProfile::rawDistance(float e) const {
    // The end is tested first, so a plan with both phase times at 0 answers endDistance at once.
    // That is how a hold at a limit works.
    if (e >= endTime) return endDistance;
    if (e >= accelEndTime)
        return startDistance + accelEndTime * (startSpeed + cruiseSpeed) / 2.0f + cruiseSpeed * (e - accelEndTime);
    return startDistance + startSpeed * e + acceleration * e * e / 2.0f;
}

float SpeedProfile::distanceAt(const SimTime& time) const {
    // The phases may run past a limit, for instance when braking close to it, so the clamp is
    // applied to the answer and not to the plan.
    float d = rawDistance(profileElapsed(time, startTime));
    if (d > _maxDistance) d = _maxDistance;
    if (d < _minDistance) d = _minDistance;
    return d;
}

float SpeedProfile::speedAt(const SimTime& time) const {
    const float e = profileElapsed(time, startTime);
    float v;
    if (e >= endTime)
        v = 0.0f;
    else if (e >= accelEndTime)
        v = cruiseSpeed;
    else
        v = startSpeed + acceleration * e;
    // Below the lower limit distanceAt stands still, so a downward speed is reported as 0 to agree
    // with it.
    if (rawDistance(e) < _minDistance && v < 0.0f) return 0.0f;
    return v;
}

float SpeedProfile::accelerationAt(const SimTime& time) const {
    const float e = profileElapsed(time, startTime);
    return (e < accelEndTime && e < endTime) ? acceleration : 0.0f;
}

bool SpeedProfile::isMoving(const SimTime& time) const {
    const float e = profileElapsed(time, startTime);
    if (e >= endTime) return false;
    // A cruise speed of 0 means the acceleration phase ended at rest, even if endTime lies later.
    return !(e >= accelEndTime && cruiseSpeed == 0.0f);
}

void SpeedProfile::driveToward(float limit, float factor, float offset) {
    const float v0 = startSpeed;
    const float d = limit - startDistance;
    endDistance = limit;
    // The square drops the sign of the offset, so the direction comes from the factor: plan passes
    // a negated one for lowering.
    const float v1 = offset * offset * factor;
    cruiseSpeed = v1;
    // The acceleration grows with the offset up to 20 and then jumps to the fixed value for 100.
    // Its sign is chosen next, to lead from the old speed to the new one.
    float a = std::fabs(std::fabs(offset) < 20.0f ? offset * _accelGain : 100.0f * _accelGain);
    if (v1 < v0) a = -a;
    float t1 = a != 0.0f ? (v1 - v0) / a : 0.0f;
    if (t1 < 0.0f) {
        t1 = -t1;
        a = -a;
    }
    // The cruise covers what the ramp leaves. From rest with a cruise speed of 5, an acceleration
    // of 1 and 100 to go, the ramp takes 5 seconds and covers 12.5, and the remaining 87.5 take
    // 17.5 seconds, so the end is at 22.5.
    float t2 = v1 != 0.0f ? t1 + (d - (v0 + v1) * 0.5f * t1) / v1 : t1;
    // When the ramp alone passes the limit, the cruise time comes out negative; the run then ends
    // with the ramp and distanceAt clamps the excess.
    if (t1 > t2) t2 = t1;
    acceleration = a;
    accelEndTime = t1;
    endTime = t2;
}

void SpeedProfile::plan(const SimTime& time, float command) {
    // The speed sees the new start distance with the old phases, as the re-plan always has.
    startSpeed = speedAt(time);
    // A command that is not finite would pass both clamps or turn into a full command, so it is
    // taken as neutral.
    if (!std::isfinite(command)) command = _neutralCommand;
    if (command > 100.0f) command = 100.0f;
    if (command < 0.0f) command = 0.0f;
    const float offset = command - _neutralCommand;
    auto hold = [this](float at) {
        acceleration = cruiseSpeed = accelEndTime = endTime = 0.0f;
        endDistance = at;
    };
    if (command > _neutralCommand) {
        if (startDistance >= _maxDistance)
            hold(_maxDistance);
        else
            driveToward(_maxDistance, _raiseFactor, offset);
    } else if (command == _neutralCommand) {
        // Braking from 8 with a stop time of 4 gives an acceleration of -2 and covers 8 * 0.5 * 4
        // = 16. A stop time of 0 stops at once and avoids the division.
        acceleration = _stopTime > 0.0f ? -startSpeed / _stopTime : 0.0f;
        cruiseSpeed = 0.0f;
        accelEndTime = endTime = _stopTime;
        endDistance = startSpeed * 0.5f * _stopTime + startDistance;
    } else {
        if (startDistance > _minDistance)
            driveToward(_minDistance, -_lowerFactor, offset);
        else
            hold(_minDistance);
    }
    // Moved only now, because speedAt above still needed the old start time.
    startTime = static_cast<float>(time.seconds());
    _command = command;
}

void SpeedProfile::setCommand(const SimTime& time, float command) {
    // The distance reached must be taken while the old plan is intact; plan overwrites its phases
    // and start time.
    startDistance = distanceAt(time);
    plan(time, command);
}

void SpeedProfile::set(const SimTime& time, float distance, float command) {
    startDistance = distance;
    plan(time, command);
}

void SpeedProfile::stop(const SimTime& time) {
    startDistance = distanceAt(time);
    // With no speed or acceleration and equal start and end distances, every phase gives the same
    // distance, so the phase times can stay as they are.
    startSpeed = cruiseSpeed = acceleration = 0.0f;
    endDistance = startDistance;
    _command = _neutralCommand;
}

void SpeedProfile::write(DataStream& s) const {
    s.writeFloat(startTime).writeFloat(accelEndTime).writeFloat(endTime).writeFloat(startDistance);
    s.writeFloat(startSpeed).writeFloat(cruiseSpeed).writeFloat(endDistance).writeFloat(acceleration);
}

bool SpeedProfile::read(DataStream& s) {
    float v[8];
    // The order is that of write. Reading into a local array first keeps the old plan whole if the
    // stream fails; the command is not part of the record and keeps its value.
    for (float& f : v) f = s.readFloat();
    if (s.readFailed()) {
        plat::dbg::debugOut("SpeedProfile: a recorded state was short, mistagged or not finite; kept.\n");
        return false;
    }
    startTime = v[0];
    accelEndTime = v[1];
    endTime = v[2];
    startDistance = v[3];
    startSpeed = v[4];
    cruiseSpeed = v[5];
    endDistance = v[6];
    acceleration = v[7];
    return true;
}
