#include "flightmodel/AircraftFlightModel.h"

#include <cmath>
#include <cstring>

#include "platform/dbg.h"

namespace {

struct TypeRow {
    int type;
    const char* name;
};

// Aircraft type number -> table name; types without a row fly "F15".
constexpr TypeRow kTypeTables[] = {
    {100, "F16"},   {110, "F15"},   {140, "F15"},  {120, "F4"},    {200, "F4"},
    {130, "C172R"}, {150, "Mig21"}, {160, "Mig23"}, {170, "Mig25"}, {180, "Mig29"},
    {190, "Mirage"}, {210, "Mig17"}, {211, "TU22"}, {212, "747"},  {213, "747"},
    {214, "F15E"},  {215, "F117"},  {216, "F22"},  {217, "A10"},   {218, "F105"},
    {219, "Su27"},
};

bool finiteState(const float* x) {
    for (int i = 0; i < FlightModelState::kStateSize; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

}  // namespace

AircraftFlightModel::AircraftFlightModel(int category, MMotion* owner)
    : MotionModel(kType, category, owner), state_(std::make_unique<FlightModelState>()) {
    // The constructor binds the tables but leaves the coefficient cache unbound: a flight model
    // has to be given its aircraft before it can start.
    tables_ = &AeroTables::bind(tableName, tableDirectory);
    state_->simplifiedAero = false;
    state_->geodeticMode = false;
}

AircraftFlightModel::~AircraftFlightModel() = default;

void AircraftFlightModel::bindTables() {
    tables_ = &AeroTables::bind(tableName, tableDirectory);
    state_->coefficients.tables = tables_;
}

void AircraftFlightModel::setMotionParams(int type) {
    aircraftType_ = type;
    throttleLimit = throttleLimitB = 1.0f;
    const char* name = "F15";
    for (const TypeRow& row : kTypeTables)
        if (row.type == type) name = row.name;
    tableName = name;
    if (type == 100 || type == 216) state_->flyByWire = true;
    if (type == 215 || type == 217) throttleLimit = throttleLimitB = 0.77f;
    bindTables();
}

void AircraftFlightModel::setMotionParams(const std::string& directory, const std::string& name) {
    aircraftType_ = 110;
    if (tableDirectory != directory) tableDirectory = directory;
    if (tableName != name) tableName = name;
    throttleLimit = throttleLimitB = 1.0f;
    bindTables();
}

void AircraftFlightModel::startModelMotion(const SimTime& time) { startModelMotion(time, Pose(), Vec3()); }

void AircraftFlightModel::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                           const Vec3& velocity) {
    startModelMotion(time, Pose(position, attitude), velocity);
}

void AircraftFlightModel::startModelMotion(const SimTime& startTime, const Pose& pose, const Vec3& velocity) {
    FlightModelState& s = *state_;
    const double time = startTime.seconds();
    if (!tablesBound()) {
        plat::dbg::debugOut("flight model: start refused, no aircraft tables bound\n");
        return;
    }
    openLog();
    const AeroTables& t = *tables_;
    const bool propeller = t.engineKind == 2 || t.engineKind == 3;

    float speed = velocity.length();
    const float cap = propeller ? 50.0f : 205.0f;
    if (!(speed <= cap)) speed = cap;

    for (float& v : s.x) v = 0.0f;
    s.startTrim = 0.0f;
    s.x[FlightModelState::kAirspeed] = speed;
    s.x[FlightModelState::kNorth] = pose.position.y;
    s.x[FlightModelState::kEast] = pose.position.x;
    s.x[FlightModelState::kHeight] = pose.position.z;
    const float phi = 0.5f * pose.angles.roll.value();
    const float theta = 0.5f * pose.angles.pitch.value();
    const float psi = 0.5f * pose.angles.yaw.value();
    const float cf = std::cos(phi), sf = std::sin(phi), ct = std::cos(theta), st = std::sin(theta);
    const float cp = std::cos(psi), sp = std::sin(psi);
    s.x[FlightModelState::kQ0] = cf * ct * cp + sf * st * sp;
    s.x[FlightModelState::kQ1] = sf * ct * cp - cf * st * sp;
    s.x[FlightModelState::kQ2] = cf * st * cp + sf * ct * sp;
    s.x[FlightModelState::kQ3] = cf * ct * sp - sf * st * cp;
    s.x[FlightModelState::kPower] = propeller ? 0.0f : 40.0f;
    s.x[FlightModelState::kEngineSpeed] = t.engineRpm * 0.1f;

    for (int i = 0; i < FlightModelState::kStateSize; ++i) s.dx0[i] = s.dx1[i] = s.dx2[i] = 0.0f;
    s.geo[0] = 30.0;
    s.geo[1] = 30.0;
    s.geo[2] = FlightModelState::kEarthRadius;
    for (int i = 0; i < 3; ++i) s.dgeo0[i] = s.dgeo1[i] = s.dgeo2[i] = 0.0;

    lift = drag = sideForce = dynamicPressureArea = 0.0f;
    thrust = totalForce = aeroMoment = otherMoment = Vec3();
    storeDragLeft = storeDragRight = storeDragCentre = 0.0f;
    storePointLeft = storePointRight = Vec3();
    aeroTime = ratesTime = positionTime = float(time);
    s.updateAtmosphere();
    s.updateAttitude();

    const float wind[3] = {speed, 0.0f, 0.0f};
    Matrix3::transform(s.windToBody, wind, &s.x[FlightModelState::kU]);
    float world[3];
    Matrix3::transformTransposed(s.attitudeMatrix, &s.x[FlightModelState::kU], world);
    s.dx0[FlightModelState::kNorth] = world[0];
    s.dx0[FlightModelState::kEast] = world[1];
    s.dx0[FlightModelState::kHeight] = -world[2];

    for (float& c : s.cmd) c = 0.0f;
    s.cmd[FlightModelState::kChannel17] = -0.34906584f;
    s.cmd[FlightModelState::kThrottleLever] = 0.5f;
    if (t.fixedGear) {
        s.cmd[FlightModelState::kMainGearA] = s.cmd[FlightModelState::kMainGearB] = t.mainGearDown;
        s.cmd[FlightModelState::kNoseGear] = t.noseGearDown;
    }

    s.payloadWeight = t.fuelWeight;
    s.baseWeight = s.x[FlightModelState::kWeight] = propeller ? 400.0f : 10000.0f;
    s.storesWeight = 0.0f;
    s.storesTotal = 0.0f;
    s.inStall = false;

    s.resetActuators(time);
    s.engineRunning = true;
    s.autopilotControl = false;
    s.stabilityAugmentation = true;
    s.actuatorRate = t.actuatorTimeConstant != 0.0f ? 1.0f / t.actuatorTimeConstant : 0.0f;
    std::memcpy(s.sasGains, t.sasGains, sizeof s.sasGains);
    s.stateConstant = t.stateConstant;
    s.limits[0] = t.elevatorUpLimit;
    s.limits[1] = t.elevatorDownLimit;
    s.limits[2] = t.aileronUpLimit;
    s.limits[3] = t.aileronDownLimit;
    s.limits[4] = t.rudderLimit;
    s.limits[5] = t.channel6Limit;
    s.limits[6] = t.canardLimit;

    if (!heavyAircraft())
        for (int k = 0; k < 3; ++k) s.gearPoint[k] = Vec3(t.gearPoints[k][0], t.gearPoints[k][1], t.gearPoints[k][2]);

    ratesUpdated = false;
    for (bool& g : lastGearContact) g = false;
    s.detectGroundContact();

    if (s.terrainHeight + 5.0f >= s.x[FlightModelState::kHeight]) {
        for (bool& g : lastGearContact) g = true;
        s.x[FlightModelState::kAirspeed] = 0.0f;
        s.x[FlightModelState::kU] = s.x[FlightModelState::kV] = s.x[FlightModelState::kW] = 0.0f;
        s.x[FlightModelState::kQ0] = std::cos(psi);
        s.x[FlightModelState::kQ1] = 0.0f;
        s.x[FlightModelState::kQ2] = 0.0f;
        s.x[FlightModelState::kQ3] = std::sin(psi);
        s.x[FlightModelState::kHeight] = s.terrainHeight + s.gearScale * s.gearPoint[0].z * 0.95f;
        s.geo[2] = double(s.x[FlightModelState::kHeight]) + FlightModelState::kEarthRadius;
        if (propeller) {
            s.x[FlightModelState::kPower] = 0.0f;
            s.x[FlightModelState::kEngineSpeed] = 1.0f;
        } else {
            s.x[FlightModelState::kPower] = FlightModelState::kStoppedPower;
        }
        s.engineRunning = false;
        s.cmd[FlightModelState::kSpeedBrake] = 0.0f;
        s.cmd[FlightModelState::kThrottleLever] = propeller ? 0.0f : -0.80073917f;
        s.cmd[FlightModelState::kFlaps] = t.flapsMax;
        s.cmd[FlightModelState::kNoseGear] = s.cmd[FlightModelState::kMainGearA] =
            s.cmd[FlightModelState::kMainGearB] = t.mainGearDown;
        s.cmd[FlightModelState::kBrakeLeft] = s.cmd[FlightModelState::kBrakeRight] = 1.5707964f;
        s.resetActuators(time);
        s.detectGroundContact();
        s.updateAtmosphere();
        s.updateAttitude();
    }
    std::memcpy(lastGoodState_, s.x, sizeof lastGoodState_);
}

int AircraftFlightModel::subStepPlan(float t, float groupTime, float* steps) {
    const double real = double(t) - double(groupTime);
    double dt = real >= 0.0 ? real : 0.0;
    if (dt > kMaxGap) dt = kMaxGap;
    // Each pass is decided by its index: summing float steps drifts past the limit and
    // would turn a full last pass into a near-zero one.
    const int n = int(dt * 40.0);
    double r = dt - double(kSubStep) * n;
    if (r < 0.0) r = 0.0;
    for (int i = 0; i < n; ++i) steps[i] = kSubStep;
    // A pause longer than the clamp by a full step still runs a full last pass (0.525 s).
    const bool longPause = real - double(kMaxGap) >= double(kSubStep);
    steps[n] = longPause ? kSubStep : float(r);
    return n + 1;
}

namespace {

// Third-order Adams-Moulton step over one element, then the derivative history moves on.
inline void advance(float& y, float h, float* d0, float* d1, float* d2, int i) {
    y += h / 12.0f * (5.0f * d0[i] + 8.0f * d1[i] - d2[i]);
    d2[i] = d1[i];
    d1[i] = d0[i];
}

}  // namespace

// Held at the lowest height, the aircraft no longer descends: the sinking part of its velocity
// goes (kept, it would build up under gravity into an airspeed the aircraft does not have).
void AircraftFlightModel::stopSinking() {
    if (dropVerticalVelocity(true)) airDataFromBodyVelocity();
}

// Airspeed, angle of attack and sideslip from the body velocity (the sideslip kept at rest).
void AircraftFlightModel::airDataFromBodyVelocity() {
    using S = FlightModelState;
    S& s = *state_;
    const float u = s.x[S::kU], v = s.x[S::kV], w = s.x[S::kW];
    const float speed = std::sqrt(u * u + v * v + w * w);
    s.x[S::kAirspeed] = speed;
    s.x[S::kAlpha] = std::atan2(w, u);
    if (speed != 0.0f) s.x[S::kBeta] = std::asin(std::fmax(-1.0f, std::fmin(1.0f, v / speed)));
}

// The world-vertical part of the body velocity goes (only a descent when asked); true when the
// velocity changed.
bool AircraftFlightModel::dropVerticalVelocity(bool descentOnly) {
    using S = FlightModelState;
    S& s = *state_;
    float world[3];
    Matrix3::transformTransposed(s.attitudeMatrix, &s.x[S::kU], world);
    if (descentOnly && !(world[2] > 0.0f)) return false;
    world[2] = 0.0f;
    Matrix3::transform(s.attitudeMatrix, world, &s.x[S::kU]);
    return true;
}

// Standing on its wheels the aircraft's position is held (below 0.6096 m/s). What it then
// stands still against must not build up in its velocity: no vertical speed, and with a wheel
// brake set not any speed at all (the brakes hold it against the engine at idle). Left to the
// forces, the velocity would hover at the hold limit and be reported as a speed.
void AircraftFlightModel::holdStanding() {
    using S = FlightModelState;
    S& s = *state_;
    const float u = s.x[S::kU], v = s.x[S::kV], w = s.x[S::kW];
    if (!(u * u + v * v + w * w <= kStandingSpeed * kStandingSpeed)) return;
    if (s.act[S::kBrakeLeft] > 0.01f || s.act[S::kBrakeRight] > 0.01f) {
        s.x[S::kU] = s.x[S::kV] = s.x[S::kW] = 0.0f;
        return;
    }
    dropVerticalVelocity(false);
}

// In body axes the velocity also turns with the body rates (the r v - q w terms). Stepped
// explicitly, a turn of the vector lengthens it on every step, by (rate x step)^2: tumbling at
// the rate limit that doubles the speed every second with the engine at idle. The turn is kept,
// the length follows the airspeed derivative, which the rate terms do not enter.
void AircraftFlightModel::keepRotationFromAddingSpeed(float before, float step) {
    using S = FlightModelState;
    S& s = *state_;
    const float after = std::sqrt(s.x[S::kU] * s.x[S::kU] + s.x[S::kV] * s.x[S::kV] + s.x[S::kW] * s.x[S::kW]);
    if (!(before >= 1.0f) || !(after > 0.0f)) return;
    const float expected = before + step * s.dx0[S::kAirspeed];
    if (!(expected > 0.0f) || !(after > expected)) return;
    const float k = expected / after;
    s.x[S::kU] *= k;
    s.x[S::kV] *= k;
    s.x[S::kW] *= k;
}

void AircraftFlightModel::integrate(float t) {
    FlightModelState& s = *state_;
    if (!tablesBound()) return;
    using S = FlightModelState;
    float steps[kMaxSubSteps + 1];
    const int passes = subStepPlan(t, aeroTime, steps);
    const float start = aeroTime;
    for (int i = 0; i < passes; ++i) {
        const float c = start + kSubStep * float(i);
        const float h = steps[i];
        aeroStep = ratesStep = positionStep = h;
        // The first pass would use the forces the timers' 0.05 s updates left, but held that
        // long they lag the short-period pitch motion, whose frequency grows with the dynamic
        // pressure. Measured with the sample F16 trimmed hands-off at 300 m and 60 frames a
        // second: at 300 m/s both hold; at 400 and 450 m/s the first pass's old forces let the
        // pitch rate grow to its 1.57 rad/s clamp and the jet flew into the ground within a
        // minute, where fresh forces hold it within 30 m. So each pass starts from forces no
        // older than half a sub-step; at 20 frames a second (the timers' own rate) nothing
        // changes.
        if (i > 0 || !(c - forcesTime <= 0.5f * kSubStep)) {
            updateAeroForces(c);
            updateMoments(c);
            translationalDerivatives();
            engineRate();
            rotationalDerivatives();
            kinematicDerivatives();
        }
        s.x[S::kWeight] = s.storesWeight + s.baseWeight;
        const float before = std::sqrt(s.x[S::kU] * s.x[S::kU] + s.x[S::kV] * s.x[S::kV] + s.x[S::kW] * s.x[S::kW]);
        for (int k : {int(S::kPower), int(S::kWeight), int(S::kEngineSpeed), int(S::kU), int(S::kV), int(S::kW)})
            advance(s.x[k], aeroStep, s.dx0, s.dx1, s.dx2, k);
        keepRotationFromAddingSpeed(before, aeroStep);
        if (s.autopilotControl) {
            const float ned[3] = {commandedVelocity.x, commandedVelocity.y, -commandedVelocity.z};
            Matrix3::transform(s.attitudeMatrix, ned, &s.x[S::kU]);
        }
        if (s.onGround && s.x[S::kAirspeed] <= 1.0f) {
            s.x[S::kU] += std::fabs(s.x[S::kV]);
            s.x[S::kV] = 0.0f;
        }
        if (s.onGround && !s.autopilotControl) holdStanding();
        airDataFromBodyVelocity();

        float weight = s.x[S::kWeight];
        if (weight < 0.0f) {
            s.baseWeight = weight = 0.0f;
            s.storesWeight = 0.0f;
        } else if (s.weightFloor && weight < 2000.0f) {
            weight = s.baseWeight = 2000.0f;
            s.storesWeight = 0.0f;
        } else if (weight > s.baseWeight) {
            s.storesWeight = weight - s.baseWeight;
        } else {
            s.baseWeight = weight;
            s.storesWeight = 0.0f;
        }
        s.x[S::kWeight] = weight;
        s.updateAtmosphere();

        for (int k = S::kP; k <= S::kR; ++k) advance(s.x[k], ratesStep, s.dx0, s.dx1, s.dx2, k);
        const float pMax = 6.2831855f, qMax = 1.5707964f, rMax = 0.7853982f;
        s.x[S::kP] = s.x[S::kP] < -pMax ? -pMax : (s.x[S::kP] > pMax ? pMax : s.x[S::kP]);
        s.x[S::kQ] = s.x[S::kQ] < -qMax ? -qMax : (s.x[S::kQ] > qMax ? qMax : s.x[S::kQ]);
        s.x[S::kR] = s.x[S::kR] < -rMax ? -rMax : (s.x[S::kR] > rMax ? rMax : s.x[S::kR]);

        if (s.onGround && s.x[S::kAirspeed] <= 0.3048f && s.dx0[S::kAirspeed] <= 0.0f) {
            s.x[S::kAlpha] = s.x[S::kBeta] = 0.0f;
            for (int k = S::kP; k <= S::kR; ++k)
                if (std::fabs(s.x[k]) < 0.00001f) s.x[k] = 0.0f;
            s.dx0[S::kNorth] = s.dx0[S::kEast] = s.dx0[S::kHeight] = 0.0f;
        }

        if (s.geodeticMode) {
            for (int k = 0; k < 3; ++k) {
                s.geo[k] += double(positionStep) * 0.08333333333 * (5.0 * s.dgeo0[k] + 8.0 * s.dgeo1[k] - s.dgeo2[k]);
                s.dgeo2[k] = s.dgeo1[k];
                s.dgeo1[k] = s.dgeo0[k];
            }
            for (int k = S::kQ0; k <= S::kQ3; ++k) advance(s.x[k], positionStep, s.dx0, s.dx1, s.dx2, k);
            s.x[S::kNorth] = s.x[S::kEast] = 0.0f;
            s.x[S::kHeight] = float(s.geo[2] - FlightModelState::kEarthRadius);
        } else {
            const bool standing = s.onGround && s.x[S::kAirspeed] <= kStandingSpeed;
            for (int k = standing ? int(S::kQ0) : int(S::kNorth); k <= S::kQ3; ++k)
                advance(s.x[k], positionStep, s.dx0, s.dx1, s.dx2, k);
        }

        if (s.terrainHeight + 1.5f > gearHeightOffset + s.x[S::kHeight]) {
            s.x[S::kHeight] = s.terrainHeight - gearHeightOffset + 1.5f;
            s.dx0[S::kHeight] = 0.0f;
            stopSinking();
        }
        s.updateAtmosphere();
        if (s.contactCount == 3 && s.simplifiedAero) {
            s.levelWings();
            // The wings are held level, so the aircraft does not roll either: a roll rate left to
            // build up under the gear's side forces would move the wheels up and down and
            // sideways against the ground, and tip the aircraft over once a wheel lifts.
            const float p = -s.x[S::kR] * std::tan(s.euler[1]);
            s.x[S::kP] = p;
            s.dx0[S::kP] = s.dx1[S::kP] = s.dx2[S::kP] = 0.0f;
        } else
            s.updateAttitude();
        detectStall();
        detectSpin();
        surfaceCommands();
        stepActuators(double(c));
        if (debugEnabled) logRow(double(c));
        s.detectGroundContact();

        // Values from an editable file can still drive the state out of range; a state that
        // is no longer finite goes back to the last good one, at rest in its derivatives.
        if (finiteState(s.x)) {
            std::memcpy(lastGoodState_, s.x, sizeof lastGoodState_);
        } else {
            plat::dbg::debugOut("flight model: state left the finite range, restored\n");
            std::memcpy(s.x, lastGoodState_, sizeof lastGoodState_);
            for (int k = 0; k < S::kStateSize; ++k) s.dx0[k] = s.dx1[k] = s.dx2[k] = 0.0f;
            s.updateAtmosphere();
            s.updateAttitude();
        }
    }
    aeroTime = ratesTime = positionTime = t;
}
