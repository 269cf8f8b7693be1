/*
 * Computes where the gun's bullets would be at several ranges and moves the sight's points there.
 * Each update reads the aircraft's motion, works out points in body axes, projects them to the
 * screen and eases the shown points toward them before publishing them in the shared cockpit data.
 * The lead solutions and shown points carry over from one update to the next, so enterPage has to
 * seed them before the first update.
 */
#include "MCockpit/AirGunPage.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "camera/CameraManager.h"
#include "flightmodel/AircraftControls.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kFeetPerMetre = 3.2808f;

// The attitude difference over pi, held as a signed 16-bit count of 1/65536 so that it wraps
// into [-0.5, 0.5).
float wrappedDelta(float now, float before) {
    // From 0.9 to -0.9 the plain difference is -1.8, or -117965 counts. The low 16 bits of that
    // are 13107, about 0.2: the short way round through the half turn.
    const double d = double(now) - double(before);
    const long counts = std::lround(d * 65536.0);
    return float(int16_t(uint16_t(counts & 0xFFFF))) / 65536.0f;
}
}  // namespace

float AirGunPage::leadRangeFeet(bool locked, float distance) {
    if (!locked) return kNoLockRangeFeet;
    // At 500 m the result is 1640.4 feet; 1000 m would be 3280.8 and is cut to 3148.8.
    return std::min(distance * kFeetPerMetre, kMaxLockRangeFeet);
}

void AirGunPage::pipperRanges(bool locked, float distance, float& streamPipper, float& ownPipper) {
    // Locked at 1000 m the ranges are 1000 and 700, at 2500 m they are 2000 and 700; without a
    // lock both are 600.
    const float l = locked ? std::min(distance, 2000.0f) : 600.0f;
    streamPipper = l;
    ownPipper = std::min(l, 700.0f);
}

// The previous attitude and the filtered rates advance even when the step returns false; only h
// and v stay. The next good step therefore sees one step's change of attitude, not a pile of them.
bool AirGunPage::stepLead(Lead& s, float n, float pitch, float roll, float heading, float V, float alpha, float R,
                          float dt) {
    const float dPitch = wrappedDelta(pitch / kPi, s.previousPitch);
    s.previousPitch = pitch / kPi;
    // The rate settles where rate times dt equals the attitude change, so it is a change per
    // second in units of pi. The filter smooths the jumps between single steps.
    s.ratePitch += (dPitch - s.ratePitch * dt) * 1.0526316f;
    const float dHeading = wrappedDelta(heading / kPi, s.previousHeading);
    s.previousHeading = heading / kPi;
    s.rateHeading += (dHeading - s.rateHeading * dt) * 1.0526316f;
    // Back in radians, the pitch and heading rates are turned through the roll into body rates.
    // With wings level, q is the pitch rate alone and r the heading rate times the cosine of
    // pitch.
    const float q = kPi * (std::cos(roll) * s.ratePitch + s.rateHeading * std::cos(pitch) * std::sin(roll));
    const float r = kPi * (s.rateHeading * std::cos(pitch) * std::cos(roll) - std::sin(roll) * s.ratePitch);
    const float W = V * 0.3048037f;
    const float denominator = W + kGunSpeed - R * (W * 0.01f * 0.013f + 0.314f) * 0.5f * 0.3048037f;
    // Written as a negated comparison so that a NaN fails as well. It also guards the divisions by
    // R below.
    if (!(denominator > 0.0f) || !(R > 0.0f)) return false;
    const float T = R / denominator;
    const float G = kPi * T * T / R;
    // The lead closes on its target by dt / tau each step, and a longer flight time T makes it
    // slower: T of 1 gives a tau of 1.35 s.
    const float tau = 1.15f * T + 0.2f;
    const float h = s.h + (std::cos(pitch) * std::sin(roll) * G - s.h - T * r) * dt / tau;
    const float v =
        s.v + (G * (n - 1.0f) + T * q - s.v + 5.061668f / R - (T * 3450.0f - R) * alpha * V / R / (V + 3450.0f)) * dt / tau;
    // A solution that is not a number (a speed term of 0) leaves the lead as it was.
    if (!std::isfinite(h) || !std::isfinite(v)) return false;
    s.h = h, s.v = v;
    return true;
}

// On false, out may already hold unusable values, so callers read it only after true.
bool AirGunPage::streamPointBody(float range, float speed, float w, const Vec3& rates, float alpha, Vec3& out) {
    const double V = speed, Vm = kGunSpeed;
    double R = range;
    // The speed over the range drops as the range grows. With V 800 and R 1000, l - V is 1450.56 -
    // 209 = 1241.56, and T is about 0.81.
    const double l = V + Vm - (V * 0.01 * 0.013 + 0.314) * 0.5 * R;
    if (!(l - V > 0.0) || !(R > 0.0) || !(V + Vm > 0.0)) return false;
    const double T = R / (l - V);
    const double k = 0.5 * l / ((V + Vm) * R);
    double a = -T * k * rates.y;
    double b = T * k * rates.z;
    const double m = (alpha - 0.01) * V / (V + Vm) * ((l - V) - Vm) / R;
    // The roll rate is a divisor below, also squared, so 0 is replaced by a tiny rate.
    const double p = rates.x == 0.0f ? 0.0001 : double(rates.x);
    const double phi = T * p;
    b = -(T - std::sin(phi) / p) * (w / p) + R * b;
    a = (1.0 - std::cos(phi)) * (w / (p * p)) + (m + 0.01 + a) * R;
    const double w1 = T * rates.x, w2 = T * rates.y, w3 = T * rates.z;
    double x = std::sqrt(w1 * w1 + w2 * w2 + w3 * w3);
    if (x == 0.0) x = 1e-6;
    // S is sin(x)/x and h is (1 - cos x)/x², the two factors of a rotation by the vector (w1, w2,
    // w3); x was kept off 0 for these divisions.
    const double S = std::sin(x) / x;
    const double half = std::sin(x / 2.0) / (x / 2.0);
    const double h = half * half / 2.0;
    if (R == 0.0) R = 1.0;
    // The point (R, b, a), in forward, right and down order, is turned by the inverse of the
    // aircraft's rotation during the flight. The last line is negated because out has z up, and
    // the forward part stays the plain range.
    out.x = float((h * w1 * w2 - S * w3) * R + (1.0 - h * (w1 * w1 + w3 * w3)) * b + (h * w2 * w3 + S * w1) * a);
    out.y = float(R);
    out.z = float(-((h * w1 * w3 + S * w2) * R + (h * w2 * w3 - S * w1) * b + (1.0 - h * (w1 * w1 + w2 * w2)) * a));
    return std::isfinite(out.x) && std::isfinite(out.z);
}

void AirGunPage::enterPage() {
    const double t = now();
    // An update at this same time then has a dt of 0.15 rather than 0.
    _lastUpdate = t - 0.15;
    _pipper[0] = _pipper[1] = 0.0f;
    CEntity* a = aircraft();
    const Pose pose = a && a->motion() ? a->motion()->getLocation(SimTime(t)) : Pose();
    for (Lead& s : _leads) {
        s = Lead{};
        // Seeding with the present attitude keeps the first step from taking the whole attitude
        // for a change, and so for a huge rate.
        s.previousPitch = pose.angles.pitch.value() / kPi;
        s.previousHeading = pose.angles.yaw.value() / kPi;
    }
    // No display mode of 0 or more equals -1, so the first update resets and the points jump into
    // place.
    _savedMode = -1;
}

void AirGunPage::follow(int i, const Vec3& body, const Pose& pose, float gain, float dt, bool reset) {
    int32_t sx = 0, sy = 0;
    // A point that cannot be projected keeps its last shown position.
    if (!project(pose.position + bodyToWorld(pose.angles, body), sx, sy)) return;
    float& x = _shown[size_t(2 * i)];
    float& y = _shown[size_t(2 * i + 1)];
    if (reset) {
        x = float(sx), y = float(sy);
        return;
    }
    // With x at 100, a target of 200, dt 0.1 and gain 1.2, the point moves to 112.
    x = std::round(x + (float(sx) - x) * dt * gain);
    y = std::round(y + (float(sy) - y) * dt * gain);
}

bool AirGunPage::update() {
    commonUpdate();
    CEntity* a = aircraft();
    MMotion* m = a ? a->motion() : nullptr;
    if (!m || !_owner) {
        _status = Updated;
        return true;
    }
    const double t = now();
    const SimTime st(t);
    const float dt = float(t - _lastUpdate);
    const Pose pose = m->getLocation(st);
    // A change of the display's mode, of the view flag or of the head turns the next two
    // updates into resets: the shown points jump to the computed ones.
    const int32_t mode = cockpitSharedData ? cockpitSharedData->displayMode() : 0;
    const int32_t flag = cockpitSharedData ? cockpitSharedData->cockpitViewFlag() : 0;
    float head[2] = {0.0f, 0.0f};
    if (theCameraManager) theCameraManager->getHeadAngles(head[0], head[1]);
    // The toggle set by the last update is used up here; a new change sets it again below.
    bool reset = _resetToggle != 0;
    _resetToggle = 0;
    if (mode != _savedMode || flag != _savedFlag || head[0] != _savedHead[0] || head[1] != _savedHead[1]) {
        reset = true;
        _resetToggle = 1;
    }
    CEntity* target = _owner->lockedTargetEntity();
    const bool locked = target && target->motion();
    const float distance = locked ? (target->motion()->getPosition(st) - pose.position).length() : 0.0f;
    const float V = m->getParameter(5, st) * kFeetPerMetre;
    const float alpha = m->getParameter(4, st);
    Vec3 rates, bodyVelocity;
    if (AircraftControls* controls = m->aircraftControls()) {
        controls->bodyRates(0, rates);
        controls->worldToBody(m->getVelocity(st), bodyVelocity);
    }
    if (_bulletStream) {
        for (int i = 0; i < kStreamCount; ++i) {
            Vec3 body;
            if (!streamPointBody(kStreamRanges[i], V, bodyVelocity.z, rates, alpha, body)) continue;
            follow(i, body, pose, 1.2f, dt, reset);
            if (cockpitSharedData)
                cockpitSharedData->setStreamPoint(i, int32_t(_shown[size_t(2 * i)]), int32_t(_shown[size_t(2 * i + 1)]),
                                                  15.0f / (2.0f * kStreamRanges[i]));
        }
        const float R = leadRangeFeet(locked, distance);
        // With a lock the speed and angle of attack are the target's, while the attitude stays the
        // aircraft's own.
        const float leadV = locked ? target->motion()->getParameter(5, st) * kFeetPerMetre : V;
        const float leadAlpha = locked ? target->motion()->getParameter(4, st) : alpha;
        // Load factor 1 cancels the G * (n - 1) term, and 9 gives it eight times G, so the two
        // solutions span a range of turns.
        const float n[2] = {1.0f, 9.0f};
        for (int i = 0; i < 2; ++i)
            stepLead(_leads[size_t(i)], n[i], pose.angles.pitch.value(), pose.angles.roll.value(), pose.angles.yaw.value(),
                     leadV, leadAlpha, R, dt);
        const float out[4] = {_leads[0].h, _leads[0].v, _leads[1].h, _leads[1].v};
        if (cockpitSharedData) cockpitSharedData->setLeadSolutions(out);
    }
    float streamRange = 0.0f, ownRange = 0.0f;
    pipperRanges(locked, distance, streamRange, ownRange);
    Vec3 body;
    if (_bulletStream && streamPointBody(streamRange, V, bodyVelocity.z, rates, alpha, body)) {
        // Index 6 is the pair at _shown[12] and [13], right after the six stream points; the own
        // pipper has index 7.
        follow(6, body, pose, 1.2f, dt, reset);
        if (cockpitSharedData) cockpitSharedData->setStreamPipper(int32_t(_shown[12]), int32_t(_shown[13]));
    }
    // The own pipper does not need the bullet stream. If its point fails, the last pipper is
    // published again.
    if (streamPointBody(ownRange, V, bodyVelocity.z, rates, alpha, body)) {
        follow(7, body, pose, 0.6f, dt, reset);
        _pipper[0] = _shown[14], _pipper[1] = _shown[15];
    }
    if (cockpitSharedData) cockpitSharedData->setGunPipper(_pipper[0], _pipper[1]);
    _savedMode = mode, _savedFlag = flag;
    _savedHead[0] = head[0], _savedHead[1] = head[1];
    _lastUpdate = t;
    _status = Updated;
    return true;
}
