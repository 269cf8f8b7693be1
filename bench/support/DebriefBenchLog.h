#pragma once
// The debrief benchmarks' shared steps: a mission's log as a long mission leaves it, the run past
// the mission's first second, and a fresh debrief at the log's end.
#include <memory>

#include "CEntity/CEntity.h"
#include "SimUnit/SimGameEventHandler.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/MissionStartMessage.h"
#include "debrief/StatusMessages.h"
#include "platform/time.h"

namespace benchdebrief {

// The log opened with its own debrief that decides nothing, the start and the player's control.
inline void beginLog(MissionMessageLog& log, MissionDebrief& quiet, CEntity* player) {
    quiet.close();
    log.setDebrief(&quiet);
    log.post(new MissionStartMessage);
    log.post(new PlayerControlMessage(player, 0));
}

// The end of a mission that has run: past the first second of simulation time.
inline void runPastFirstSecond() {
    theSimGameEventHandler->postGameEvent(126, nullptr);
    theSimGameEventHandler->postGameEvent(129, nullptr);
    for (int i = 0; i < 40 && theSimGameEventHandler->getSimTime() < 2.0; ++i) {
        plat::time::advanceVirtualMs(100);
        theSimGameEventHandler->simulationPass();
    }
}

// A debrief begun on the log and shown its end message, ready to finish.
inline std::unique_ptr<MissionDebrief> debriefAtEnd(MissionMessageLog& log, const MissionMessage* end) {
    auto d = std::make_unique<MissionDebrief>();
    d->beginMission();
    d->setMessageLog(&log);
    d->onMissionMessage(const_cast<MissionMessage*>(end));
    return d;
}

}  // namespace benchdebrief
