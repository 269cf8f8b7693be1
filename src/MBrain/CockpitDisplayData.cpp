#include "MBrain/CockpitDisplayData.h"

CockpitDisplayData* cockpitSharedData = nullptr;

void CockpitDisplayData::clear() { ++_revision; }

CockpitDisplayData& cockpitStaticRecord() {
    static CockpitDisplayData record;
    return record;
}

void setCockpitSharedData(CockpitDisplayData* record) { cockpitSharedData = record; }

void clearCockpitSharedData() {
    if (cockpitSharedData) cockpitSharedData->clear();
}
