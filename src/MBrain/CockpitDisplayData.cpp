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

CockpitDisplayData& cockpitStaticRecord() {
    static CockpitDisplayData record;
    return record;
}

void setCockpitSharedData(CockpitDisplayData* record) { cockpitSharedData = record; }

void clearCockpitSharedData() {
    if (cockpitSharedData) cockpitSharedData->clear();
}
