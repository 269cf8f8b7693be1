#include "debrief/MissionDebrief.h"

// The debrief keeps no event list of its own yet.
std::vector<std::pair<int, std::string>> MissionDebrief::getResultList() const { return {}; }
