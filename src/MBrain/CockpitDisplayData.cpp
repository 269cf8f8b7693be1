#include "MBrain/CockpitDisplayData.h"

#include <algorithm>

CockpitDisplayData* cockpitSharedData = nullptr;

void CockpitDisplayData::clear() {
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
    std::copy(labels, labels + _labelCount, _labels.begin());
}

void CockpitDisplayData::setThreats(const Threat* threats, int count) {
    std::copy(threats, threats + kThreatCount, _threats.begin());
    _threatCount = std::clamp(count, 0, kThreatCount);
}

void CockpitDisplayData::setRadarPicture(const RadarContact* contacts, int count, int32_t mode, int32_t rangeStep,
                                         int32_t designationToggle, int32_t groundPoint, int32_t lock,
                                         float scanWidth) {
    _radar.count = contacts ? std::clamp(count, 0, kRadarContactCount) : 0;
    std::copy(contacts, contacts + _radar.count, _radar.contacts.begin());
    _radar.mode = mode;
    _radar.rangeStep = rangeStep;
    _radar.designationToggle = designationToggle;
    _radar.groundPoint = groundPoint;
    _radar.lock = lock;
    _radar.scanWidth = scanWidth;
}

void CockpitDisplayData::setTargetName(const char* name) {
    size_t n = 0;
    if (name)
        while (n < size_t(kTargetNameLength) && name[n] != '\0') ++n;
    if (n > 0) std::copy(name, name + n, _targetName);
    _targetName[n] = '\0';
}

CockpitDisplayData& cockpitStaticRecord() {
    static CockpitDisplayData record;
    return record;
}

void setCockpitSharedData(CockpitDisplayData* record) { cockpitSharedData = record; }

void clearCockpitSharedData() {
    if (cockpitSharedData) cockpitSharedData->clear();
}
