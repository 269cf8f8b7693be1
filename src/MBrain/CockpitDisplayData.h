#pragma once
// The record the brains publish for the cockpit displays. One static record serves the
// program; the mission context points the shared pointer at it and every mission read and
// unload clears its contents.
#include <cstdint>

class CockpitDisplayData {
public:
    // Empties every published value.
    void clear();
    uint32_t revision() const { return _revision; }

private:
    uint32_t _revision = 0;
};

extern CockpitDisplayData* cockpitSharedData;
// The program's one static record.
CockpitDisplayData& cockpitStaticRecord();
void setCockpitSharedData(CockpitDisplayData* record);
void clearCockpitSharedData();
