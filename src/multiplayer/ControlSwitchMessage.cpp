/*
 * Replays the player's change of aircraft: the former one returns to brain control with its brain
 * stopped, the new one becomes player controlled, and a cockpit message names the new formation.
 * The recorder visits the player last, once the switch is done.
 */
#include "multiplayer/ControlSwitchMessage.h"

#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/MissionRecorder.h"

namespace {
MissionRecorder* recorder() { return theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr; }
const Formation* formationOf(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->formation : nullptr;
}
}  // namespace

void ControlSwitchMessage::fillFromEvent(const GameEventRecord& event) { _entityId = packedIdOf(event.subject); }

int ControlSwitchMessage::apply() {
    CEntity* e = findEntity();
    if (!e || !e->netControl() || !e->status() || sender() != 0) return 0;
    // Kept from before the switch, so the old formation can be compared whatever the status change
    // does to playerEntity.
    CEntity* previous = playerEntity;
    if (previous && previous->status() && previous->status()->controlStatus() == MStatus::PLAYER_CONTROLLED) {
        previous->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
        if (previous->brain()) previous->brain()->stopBrain();
    }
    const Formation* before = formationOf(previous);
    e->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
    const Formation* now = formationOf(e);
    // A switch within one formation, or to an aircraft whose formation is missing or unnamed,
    // shows no text.
    if (now && !now->getName().empty() && now != before) {
        const std::string text = "Switching to " + now->getName();
        CEntity* player = playerEntity ? playerEntity : e;
        if (player->cockpit()) player->cockpit()->displayTextMessage(text.c_str(), 0, 0, 0);
    }
    // A camera track that is playing keeps its own view.
    if (MissionRecorder* r = recorder(); r && !r->cameraTrackPlaying()) r->visitPlayer();
    onHandled();
    return 1;
}
