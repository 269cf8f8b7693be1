// What every game event that the handler does not drive itself does: player commands for the
// cockpit, views, the weapon-follow camera, the kill report, the shell's window message, debug.
#include "app/GameReactions.h"

#include <cstdint>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/AutoRevival.h"
#include "MStatus/MStatus.h"
#include "MStatus/StatusComponents.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventTable.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGlobals.h"
#include "Weapons/WeaponMotionParams.h"
#include "app/CMainWindow.h"
#include "camera/CameraManager.h"
#include "camera/ChooseCameraEvent.h"
#include "camera/ExtraViewWindows.h"
#include "camera/TVCamera.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/StatusMessages.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "radio/TowersManager.h"

namespace {
// Sets what must hold before an event is forwarded to the cockpit, weakest first: Cockpit has no
// condition, CockpitInput needs input enabled, and CockpitInputControl also needs the player in
// control. None sends the event on to the switch in tableEvent.
enum class Gate { None, Cockpit, CockpitInput, CockpitInputControl };

// Sorts ids partly by numeric range, so the result depends on the order of the GameEvent values:
// an id added inside one of these ranges takes over its gate. An id that gets a gate here never
// reaches the switch in tableEvent, so a new case there works only if this returns None for it.
Gate gateOf(int id) {
    using namespace GameEvent;
    if (id >= CockpitCommand1 && id <= CockpitCommand11) return Gate::CockpitInputControl;
    if ((id >= Flaps && id <= LandingParachute) || (id >= FullScreenWeaponMfd && id <= CockpitCommand62) ||
        id == SelectAgWeapon || id == SelectAaWeapon || (id >= FireSelectedWeapon && id <= CockpitCommand81) ||
        id == CockpitCommand92 || (id >= DisplayMfd && id <= PadlockNearestObject) ||
        (id >= CockpitCommand110 && id <= RefuelingMode) || id == CockpitCommand116 || id == Toggle2DCockpitPosition ||
        id == CockpitCommand122 || id == DisplayTargetIndicators || id == NightVision)
        return Gate::CockpitInput;
    if (id == TrimDown || id == TrimUp || id == ChangeHudColor || id == CockpitCommand154) return Gate::Cockpit;
    return Gate::None;
}

constexpr int kShellNotifyToggle = 27;
// Compared with a squared distance, which saves the root: the limit itself is 1000. Offsets of
// 600, 700 and 0 give 850000, which is near; 600, 800 and 0 give exactly 1000000, which is not.
constexpr float kNearTargetSquared = 1000000.0f;
constexpr int kNoFollowTypeCode = 565;
constexpr int kCameraWeaponChase = 8;

double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

int look(int code) {
    if (theCameraManager) theCameraManager->setLookDirection(code, 1);
    return code;
}

// The entity a payload word points at, only while it is a registered entity.
CEntity* liveEntity(intptr_t word) {
    if (word == 0) return nullptr;
    // The word is compared as a number and not dereferenced, so a pointer to an entity that has
    // left the registry is harmless to test.
    for (const auto& [id, entity] : EntityRegistry::instance())
        if (reinterpret_cast<intptr_t>(entity) == word) return entity;
    return nullptr;
}

// Picks the type codes that wait 8.0 instead of 2.0 in followWeapon when the target is not near.
bool slowWeapon(int code) {
    switch (code) {
    case 500: case 510: case 520: case 640: case 650: case 655: case 660: return true;
    default: return false;
    }
}

void stopSecondTrack(MissionRecorder* recorder) {
    if (recorder) recorder->stopCameraPlayback();
}
}  // namespace

// Reached from both WeaponCreated and WeaponLaunched. It checks that the weapon is the player's
// own and that the current view allows a change, then schedules a delayed camera switch. The
// weapon's id is stored last, so a return at one of those checks leaves the followed id as it was.
void GameReactions::followWeapon(intptr_t word) {
    CEntity* weapon = liveEntity(word);
    if (!weapon || !weapon->descriptor()) return;
    const EntityDescriptor& d = *weapon->descriptor();
    // A further event for the weapon already followed clears the stored id and schedules nothing.
    if (!followedWeapon().id.isNull() && d.id == followedWeapon().id) {
        followedWeapon().id = nullEntityId;
        return;
    }
    if (!playerEntity || !playerEntity->descriptor()) return;
    const EntityId& player = playerEntity->descriptor()->id;
    // The parent is compared with an id built from the player's object type and sequence; weapons
    // released by other entities stop here.
    if (d.id.parentId() != EntityId(player.objectType, player.sequence)) return;
    if (!theCameraManager) return;
    CameraManager& cameras = *theCameraManager;
    const int type = cameras.getCameraType(0);
    // The camera is taken over only from types 14, 16 and 17 or from a weapon view; in other views
    // a launch leaves it alone.
    if (!(type == 14 || type == 16 || type == 17 || cameras.isWeaponView(0))) return;
    if (d.typeCode == kNoFollowTypeCode) return;
    const double t = now();
    CEntity* target = status_components::weaponTargetOf(weapon);
    float d2 = 0.0f;
    if (target && weapon->motion() && target->motion()) {
        Vec3 a = weapon->motion()->getPosition(t), b = target->motion()->getPosition(t);
        float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        d2 = dx * dx + dy * dy + dz * dz;
    }
    // Without a target d2 is still 0, so the target test is what keeps an untargeted weapon from
    // counting as near.
    const bool near = target && d2 < kNearTargetSquared;
    if (cameras.isWeaponView(0)) {
        cameras.setWeaponView(0, true);
        // A switch still waiting for an earlier weapon is cancelled, so that it cannot pull the
        // camera away from the new one. At time 100 the new switch is set for 106 with a near
        // target and for 102 otherwise.
        if (followedWeapon().pendingSwitch) _handler->cancelEvent(followedWeapon().pendingSwitch);
        followedWeapon().pendingSwitch =
            _handler->scheduleEvent(new ChooseCameraEvent(kCameraWeaponChase, playerEntity, weapon), t + (near ? 6.0 : 2.0), 0.0);
    } else {
        // Nearness outranks the type: code 500 waits 6.0 with a near target and 8.0 without, an
        // unlisted code 6.0 or 2.0. This branch leads to the last cockpit view type, not to the
        // chase camera.
        double delay = near ? 6.0 : (slowWeapon(d.typeCode) ? 8.0 : 2.0);
        _handler->scheduleEvent(new ChooseCameraEvent(cameras.getLastCockpitViewType(), playerEntity, weapon), t + delay, 0.0);
    }
    status_components::setModelVariant(playerEntity, 1);
    followedWeapon().id = d.id;
}

// Takes the first outcome that applies: nothing while revival is enabled and the entity has
// revivals left, a delayed revival on the host for an entity controlled here, or a broadcast if
// the loss is the player's own.
void GameReactions::killReport(intptr_t word) {
    if (!playerEntity) return;
    CEntity* entity = EntityRegistry::findByPackedId(static_cast<uint32_t>(word));
    // An id that names no entity reports nothing and revives nothing.
    if (!entity || !entity->status()) return;
    if (theMultiplayerGameManager && theMultiplayerGameManager->revivalEnabled() && isRevivalEnabled() &&
        revivalsLeft(entity) > 0)
        return;
    if (isMultiplayerSession() && theMultiplayerGameManager->isHost() && status_components::controlledHere(entity)) {
        SimEvent* revival = new RevivalEvent(entity, entity == playerEntity);
        // A zero result means that the event was not scheduled, so it still belongs to this method
        // and is deleted here.
        if (!_handler->scheduleEvent(revival, _handler->getSimTime() + theMultiplayerGameManager->revivalDelay(), 0.0)) delete revival;
        return;
    }
    const MStatus* s = entity->status();
    // An aircraft that is merely uncontrolled counts as lost too; releasePlayerControl puts the
    // player's aircraft in that state.
    const bool lost = s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED ||
                      s->controlStatus() == MStatus::UNCONTROLLED;
    if (entity == playerEntity && lost) broadcastSimEvent(GameEvent::KillReport, 0);
}

// Word0 selects the command, and unlisted values do nothing. The first group passes the whole
// payload on, so the cockpit can read the other words as well.
void GameReactions::debugCommand(const GameEventPayload& payload) {
    switch (payload.word0) {
    case 4: case 12: case 25: case 27: case 28:
        if (playerCockpit) playerCockpit->handleCheat(&payload);
        break;
    case 13:
        writeDebugSectionBanner(_handler->getSimTime());
        break;
    case 20:
    case 21:
        status_components::switchControlOption(playerEntity, payload.word0 == 20);
        break;
    case 26:
        // Reloads only when the setting is on; it defaults to false, so without it command 26 has
        // no effect.
        if (readSimSettingBool("Weapons", "ResetParams", false)) WeaponMotionParams::load();
        break;
    case 30:
        if (theMissionLoader && theMissionLoader->messageLog()) theMissionLoader->messageLog()->post(new MissionPassedMessage);
        break;
    case 31:
        if (theMissionLoader && theMissionLoader->messageLog()) theMissionLoader->messageLog()->post(new MissionFailedMessage);
        break;
    default:
        break;
    }
}

// Works in two stages: an id with a gate is forwarded or dropped and returns at once, and the rest
// go through the switch. The cases there that call forwardToCockpit do so without an input or
// control check.
void GameReactions::tableEvent(int id, const GameEventPayload& payload) {
    switch (gateOf(id)) {
    case Gate::CockpitInputControl:
        if (_handler->inputEnabled() && _handler->playerHasControl()) forwardToCockpit(id, payload);
        return;
    case Gate::CockpitInput:
        if (_handler->inputEnabled()) forwardToCockpit(id, payload);
        return;
    case Gate::Cockpit:
        forwardToCockpit(id, payload);
        return;
    case Gate::None:
        break;
    }
    const intptr_t w0 = payload.word0, w1 = payload.word1;
    CameraManager* cameras = theCameraManager;
    switch (id) {
    case GameEvent::ZoomIn:
    case GameEvent::ZoomOut: {
        const bool in = id == GameEvent::ZoomIn;
        // A non-zero word0 sends the low look code and ends the case; zero sends the code six
        // higher and may zoom the TV camera too. The pan cases keep the same offset: PanRight
        // sends 4 or 10.
        if (w0 != 0) {
            look(in ? 1 : 2);
            break;
        }
        look(in ? 7 : 8);
        if (cameras && (cameras->isCockpitView(0) || (playerCockpit && playerCockpit->viewMode() != 0))) {
            if (in)
                cameras->getTVCamera().zoomIn();
            else
                cameras->getTVCamera().zoomOut();
        }
        break;
    }
    case GameEvent::SnapView:
        if (cameras)
            look(hatLookCode(cameras->isCockpitView(0), cameras->getCameraType(0), static_cast<int>(w0), static_cast<int>(w1)));
        break;
    case GameEvent::PanRight: look(w0 ? 4 : 10); break;
    case GameEvent::PanLeft: look(w0 ? 3 : 9); break;
    case GameEvent::PanUp: look(w0 ? 5 : 11); break;
    case GameEvent::PanDown: look(w0 ? 6 : 12); break;
    case GameEvent::SelectView:
        // The words go in reverse order, word1 first. The two steps after this run even when there
        // are no view windows.
        if (_viewWindows) _viewWindows->onViewCommand(static_cast<int>(w1), static_cast<int>(w0));
        if (playerCockpit) playerCockpit->setDesignatedEntity(nullptr);
        stopSecondTrack(_recorder);
        break;
    case GameEvent::FullScreenHud:
    case GameEvent::Cockpit3D:
        forwardToCockpit(id, payload);
        stopSecondTrack(_recorder);
        break;
    case GameEvent::WeaponCreated:
    case GameEvent::WeaponLaunched:
        // The cockpit is told first, so the early returns in followWeapon cannot keep the event
        // from it.
        forwardToCockpit(id, payload);
        followWeapon(w0);
        break;
    case GameEvent::JtidsRange:
        // Zero steps the same way as a positive word0; only a negative one passes false.
        if (playerEntity && playerEntity->cockpit()) playerEntity->cockpit()->stepGunPageScale(w0 >= 0);
        break;
    case GameEvent::ContactTower:
        if (theTowersManager) {
            if (AirbaseTower* tower = theTowersManager->currentTower())
                tower->handleLandingRequest();
            else
                theTowersManager->handleLandingRequest();
        }
        break;
    case GameEvent::WingmanCommand:
        forwardToCockpit(id, payload);
        status_components::wingmanCommand(playerEntity, static_cast<int32_t>(w0), static_cast<int32_t>(w1));
        break;
    case GameEvent::DebugCommand:
        debugCommand(payload);
        break;
    case GameEvent::ExternalLights:
        status_components::toggleLights(playerEntity);
        break;
    case GameEvent::ShellToggle:
        SimGlobals::instance().shellNotifier().notify(kShellNotifyToggle, nullptr);
        break;
    case GameEvent::EndMissionAndNotify: {
        GameEventPayload none;
        // MissionEnd carries an empty payload; word0 travels only in the notice that is broadcast
        // after it.
        _handler->postGameEvent(GameEvent::MissionEnd, &none);
        broadcastSimEvent(GameEvent::MissionEndedNotice, w0);
        break;
    }
    case GameEvent::KillReport:
        killReport(w0);
        break;
    case GameEvent::EndMissionAndAsk:
        broadcastSimEvent(GameEvent::EndMissionAndAsk, 0);
        break;
    case GameEvent::CloseFloatingWindow:
        if (_viewWindows) _viewWindows->toggleWindow(static_cast<int>(w0), true);
        break;
    case GameEvent::ChangeFormation:
        // No gate covers this id when it gets here, so the case checks for enabled input itself.
        if (_handler->inputEnabled() && theFormationsManager) theFormationsManager->getPlayerSwitcher().handleSwitchCommand(static_cast<int>(w0));
        break;
    default:
        // Every other id is accepted and does nothing here.
        break;
    }
}
