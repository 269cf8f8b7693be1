/*
 * Supplies the neutral behaviour a motion falls back on where its class overrides nothing, and
 * sets bodies onto the terrain. Many of the defaults report their own name to the trace and then
 * do nothing or answer zero, null or an unlimited time. Placement runs from fitPoseToTerrain
 * through placeOnTerrain and, for bodies that follow the slope, on to slopeAttitude and the
 * geometry helpers. The model's category decides how the attitude is treated.
 */
#include "MMotion/MotionModel.h"

#include "MMotion/MotionGeometry.h"

namespace {
// One sink shared by all models; while it is null, motionTrace drops its text.
MotionTraceSink g_traceSink = nullptr;
}  // namespace

void setMotionTraceSink(MotionTraceSink sink) { g_traceSink = sink; }

void motionTrace(int level, const char* text) {
    if (g_traceSink) g_traceSink(level, text);
}

MotionParams::~MotionParams() = default;

MotionModel::~MotionModel() = default;

void MotionModel::startModelMotion(const SimTime&) { motionTrace(0, "startModelMotion"); }
void MotionModel::startModelMotion(const SimTime&, const Pose&, const Vec3&) { motionTrace(2, "startModelMotion"); }
void MotionModel::startModelMotion(const SimTime&, const Vec3&, const EulerAngles&, const Vec3&) {
    motionTrace(2, "startModelMotion");
}
void MotionModel::startClonerModelMotion() { motionTrace(0, "startClonerModelMotion"); }
void MotionModel::initNonStateMemebers() { motionTrace(0, "initNonStateMemebers"); }
void MotionModel::freezeMotion(const SimTime&) { motionTrace(2, "freezeMotion"); }
void MotionModel::resumeMotion(const SimTime&) { motionTrace(2, "resumeMotion"); }
void MotionModel::stopModelMotion(const SimTime&) { motionTrace(0, "stopModelMotion"); }
AircraftControls* MotionModel::aircraftInterface() { return nullptr; }
// A null answer is a valid one: params() passes it through dynamic_cast, which turns null into
// null, so callers test a single result for both a missing interface and one of another type.
MotionParams* MotionModel::paramsInterface() { return nullptr; }
MotionParams* MotionModel::auxParamsInterface() { return nullptr; }
void MotionModel::handleInput(const MotionInput& input) { motionTrace(0, motionInputName(input.type)); }
void MotionModel::hookA(int) {}
void MotionModel::hookB(int, int, int) {}
void MotionModel::hookC(int, int, int, int, int, int) {}

// The default position() and attitude() both take their answer from here, so a model that
// overrides location serves all three.
Pose MotionModel::location(const SimTime&) {
    motionTrace(2, "location");
    return Pose();
}
Vec3 MotionModel::linVelocity(const SimTime&) {
    motionTrace(2, "linVelocity");
    return Vec3();
}
float MotionModel::absVelocity(const SimTime&) {
    motionTrace(2, "absVelocity");
    return 0.0f;
}
EulerAngles MotionModel::angVelocity(const SimTime&) {
    motionTrace(0, "angVelocity");
    return EulerAngles();
}
Vec3 MotionModel::linAcceleration(const SimTime&) {
    motionTrace(0, "linAcceleration");
    return Vec3();
}
EulerAngles MotionModel::angAcceleration(const SimTime&) {
    motionTrace(0, "angAcceleration");
    return EulerAngles();
}
bool MotionModel::inMotion(const SimTime&) {
    motionTrace(0, "inMotion");
    return false;
}
bool MotionModel::isInHover(const SimTime&) {
    motionTrace(2, "isInHover");
    return false;
}
int MotionModel::calcAircraftMotionMode(const SimTime&) {
    motionTrace(2, "calcAircraftMotionMode");
    return 1;
}
int MotionModel::getIntPair(int& first, int& second) {
    first = 0;
    second = 0;
    return first;
}
void MotionModel::motionRequest(const SimTime&, int, int*, void*, void*) {}
float MotionModel::getParameter(int, const SimTime&) { return 0.0f; }
MotionLimits MotionModel::launchEnvelope(const Pose&, const Vec3&, CEntity*) { return MotionLimits(); }
bool MotionModel::goodFireConditions(const SimTime&) {
    motionTrace(0, "goodFireConditions");
    return true;
}
SimTime MotionModel::lastTimeToUse() {
    motionTrace(0, "lastTimeToUse");
    return SimTime(kSimTimeNever);
}
SimTime MotionModel::timeLeftToUse(const SimTime&) {
    motionTrace(0, "timeLeftToUse");
    return SimTime(kSimTimeNever);
}
SimTime MotionModel::timeToPass(const SimTime&, float) {
    motionTrace(0, "timeToPass");
    return SimTime(kSimTimeNever);
}
void MotionModel::paramsChanged() {}

EulerAngles MotionModel::slopeAttitude(const Vec3& position, Angle heading, const Vec3& forward, float& height) const {
    EulerAngles a;
    // On failure the heading is dropped too. placeOnTerrain is unaffected, since it takes only
    // pitch and roll from the result and keeps its own heading.
    if (!terrainSlope(position, forward, height, a)) return EulerAngles();
    a.yaw = heading;
    return a;
}

// Category 1 follows the slope; 2 and 3 do so only up to an offset of 0.1 and above it get a pitch
// of their own; 4 and 6 stand level; the others keep their attitude. In each case x, y and heading
// stay as given and z becomes terrain height plus offset.
Pose MotionModel::placeOnTerrain(const Vec3& position, const EulerAngles& attitude, const Vec3& forward,
                                 float offset) const {
    Vec3 p = position;
    EulerAngles a = attitude;
    switch (_category) {
        case 2:
        case 3:
            if (offset > 0.1f) {
                if (_category == 2) {
                    // Keeps two ninths of the pitch: 0.45 rad becomes 0.1.
                    a.pitch = Angle(a.pitch.value() * 0.2222222f);
                } else {
                    // The pitch grows in proportion to the offset and stops at -10 degrees from 30
                    // upwards; an offset of 15 gives -5 degrees, about -0.087 rad.
                    float o = offset < 30.0f ? offset : 30.0f;
                    a.pitch = Angle(-10.0f * kmath::kPi / 180.0f * o / 30.0f);
                }
                p.z = offset + terrainHeightUnder(position);
                break;
            }
            // At an offset of 0.1 or less these categories count as standing on the ground and
            // take the slope like category 1.
            [[fallthrough]];
        case 1: {
            // h is filled beforehand because a failed slope query leaves it untouched; the body
            // then stands level at the plain terrain height.
            float h = terrainHeightUnder(position);
            EulerAngles s = slopeAttitude(position, a.yaw, forward, h);
            a.pitch = s.pitch;
            a.roll = s.roll;
            p.z = offset + h;
            break;
        }
        case 4:
        case 6:
            a.pitch = Angle(0.0f);
            a.roll = Angle(0.0f);
            p.z = offset + terrainHeightUnder(position);
            break;
        default:
            p.z = offset + terrainHeightUnder(position);
            break;
    }
    return Pose(p, a);
}

void MotionModel::fitPoseToTerrain(Pose& pose, float offset) const {
    // Reading and writing the same pose is fine here: placeOnTerrain works on copies and returns a
    // new pose, which is assigned last.
    pose = placeOnTerrain(pose.position, pose.angles, levelHeadingDirection(pose.angles), offset);
}
