#include "radio/MissionSoundsManager.h"

MissionSoundsManager& MissionSoundsManager::instance() {
    static MissionSoundsManager manager;
    return manager;
}
