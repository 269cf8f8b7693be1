/*
 * Copies published values into one record that the displays read back through its getters. Setters
 * that take a count clamp it to their table's size before copying, while those without one read a
 * fixed number of elements, so the caller must pass a full array. Values are converted to display
 * units, such as feet and knots, on the way in. The free functions provide the static record and
 * the shared pointer, which must be set before the shared clear has any effect.
 */
#include "MBrain/CockpitDisplayData.h"

#include <algorithm>

CockpitDisplayData* cockpitSharedData = nullptr;

void CockpitDisplayData::clear() {
    // Saved across the assignment, which would reset it to 0; the revision thus grows by one with
    // each clear, while the publish counters restart.
    const uint32_t next = _revision + 1;
    *this = CockpitDisplayData();
    _revision = next;
}

void CockpitDisplayData::setMalfunctions(const int32_t* flags) {
    std::copy(flags, flags + kMalfunctionCount, _malfunctions.begin());
    ++_publishes;
}

void CockpitDisplayData::setWarningLights(const int32_t* lights) {
    std::copy(lights, lights + kLightCount, _lights.begin());
    ++_publishes;
}

void CockpitDisplayData::setSpecialIndicators(const int32_t* states) {
    std::copy(states, states + kIndicatorCount, _indicators.begin());
    ++_publishes;
}

void CockpitDisplayData::setLabels(const Label* labels, int count) {
    _labelCount = std::clamp(count, 0, kLabelCount);
    // Entries past the new count keep their old contents, so readers must stop at labelCount.
    std::copy(labels, labels + _labelCount, _labels.begin());
}

void CockpitDisplayData::setThreats(const Threat* threats, int count) {
    // The first count entries only: a shorter table than ten is never read past its end.
    _threatCount = threats ? std::clamp(count, 0, kThreatCount) : 0;
    // Wiped first so that a shorter table leaves no threats from a longer one.
    _threats.fill(Threat{});
    std::copy(threats, threats + _threatCount, _threats.begin());
}

void CockpitDisplayData::setRadarPicture(const RadarContact* contacts, int count, int32_t mode, int32_t rangeStep,
                                         int32_t designationToggle, int32_t groundPoint, int32_t lock,
                                         float scanWidth) {
    // Null contacts give count 0, which makes the copy below empty. Sweep, bar and heading delta
    // are left as they were.
    _radar.count = contacts ? std::clamp(count, 0, kRadarContactCount) : 0;
    std::copy(contacts, contacts + _radar.count, _radar.contacts.begin());
    _radar.mode = mode;
    _radar.rangeStep = rangeStep;
    _radar.designationToggle = designationToggle;
    _radar.groundPoint = groundPoint;
    _radar.lock = lock;
    _radar.scanWidth = scanWidth;
    // The B-scope spans the beam: its azimuth scale is the scan width. A mode without a beam
    // (the plan displays) keeps the last one.
    if (scanWidth > 0.0f) mfd().scope.azimuthScale = scanWidth;
}

void CockpitDisplayData::setEmitterContacts(const RadarContact* contacts, int count) {
    const int n = contacts ? std::clamp(count, 0, kRadarContactCount) : 0;
    std::copy(contacts, contacts + n, _emitterContacts.begin());
    // No count is stored here, so unused places are blanked; setEmitterPicture sets the count
    // separately.
    std::fill(_emitterContacts.begin() + n, _emitterContacts.end(), RadarContact());
}

void CockpitDisplayData::setTargetName(const char* name) {
    // n stops at 20 at the latest and the buffer holds 21, so the terminator fits; a null name
    // gives an empty text.
    size_t n = 0;
    if (name)
        while (n < size_t(kTargetNameLength) && name[n] != '\0') ++n;
    if (n > 0) std::copy(name, name + n, _targetName);
    _targetName[n] = '\0';
}

void CockpitDisplayData::setOwnState(const float pose[6], float groundHeight, float offset) {
    _flight.x = pose[0], _flight.y = pose[1], _flight.z = pose[2];
    _flight.pitch = pose[3], _flight.roll = pose[4], _flight.heading = pose[5];
    _flight.groundHeight = groundHeight;
    // For height 110, ground 100 and offset 2, all in metres, this gives 32.81 - 6.562, about 26.2
    // feet.
    const float feet = (pose[2] - groundHeight) * 3.281f - offset * 3.281f;
    _flight.heightFeet = feet < 1.0f ? 0.0f : feet;
    ++_flight.publishes;
}

void CockpitDisplayData::setSpeeds(float a, float b, float c, float d, float cleared) {
    constexpr float kKnots = 1.9427955f;
    _flight.airspeed = a * kKnots, _flight.groundSpeed = b * kKnots;
    _flight.climbSpeed = c * kKnots, _flight.indicatedSpeed = d * kKnots;
    // Metres per second to feet per minute: a climb of 5 becomes about 984.
    _flight.verticalSpeedFpm = c * 196.848f;
    _flight.cleared = cleared;
}

void CockpitDisplayData::setClock(double time, const char* pageName) {
    _flight.time = time;
    size_t n = 0;
    if (pageName)
        while (n < size_t(kTargetNameLength) && pageName[n] != '\0') ++n;
    if (n > 0) std::copy(pageName, pageName + n, _pageName);
    _pageName[n] = '\0';
}

void CockpitDisplayData::setViewPoses(const float eye[6], const float cockpitPose[6], const float headOffsetPose[6],
                                      int32_t smokeTrails) {
    std::copy(eye, eye + 6, _flight.eye);
    std::copy(cockpitPose, cockpitPose + 6, _flight.cockpitPose);
    std::copy(headOffsetPose, headOffsetPose + 6, _flight.headOffsetPose);
    _flight.smokeTrails = smokeTrails;
}

CockpitDisplayData& cockpitStaticRecord() {
    static CockpitDisplayData record;
    return record;
}

// Only the pointer is stored; the record is neither copied nor owned.
void setCockpitSharedData(CockpitDisplayData* record) { cockpitSharedData = record; }

void clearCockpitSharedData() {
    if (cockpitSharedData) cockpitSharedData->clear();
}
