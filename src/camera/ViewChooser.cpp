/*
 * Maps a command number to a camera type and its one or two objects, and asks the camera manager
 * to switch the slot to them. chooseView checks that the player is in control, lets choose do the
 * switch, then records the command and sets the name and the viewport label. Several commands
 * compare the slot's current type and pair with what they would show, so that a repeated command
 * gives a different view. The padlock target is kept between commands as an id, not a pointer.
 */
#include "camera/ViewChooser.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "camera/ArcadeChaseCamera.h"
#include "camera/CameraManager.h"
#include "camera/Chase2Camera.h"
#include "camera/FlyByCamera.h"
#include "camera/TargetChaseCamera.h"
#include "camera/ViewTargets.h"
#include "kernel/EntityDescriptor.h"
#include "platform/crt.h"
#include "platform/log.h"

namespace {
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// The pair the slot's camera shows: the manager's current pair for slot 0, else the mode's.
void slotCamera(int slot, int& type, CEntity*& first, CEntity*& second) {
    CameraManager& c = *theCameraManager;
    if (slot == 0) {
        c.getCurrentCamera(type, first, second);
        // A nonzero type from getCameraType wins over the one reported with the pair.
        type = c.getCameraType(0) ? c.getCameraType(0) : type;
        return;
    }
    type = c.getCameraType(slot);
    int n = 0;
    CEntity* const* list = c.getCameraSecondTarget(n, slot);
    first = n > 0 ? list[0] : nullptr;
    second = n > 1 ? list[1] : nullptr;
}

std::string targetName(const CEntity* target) {
    const EntityDescriptor* d = target ? target->descriptor() : nullptr;
    if (!d) return std::string();
    std::string text = d->getText1();
    // The second text stands in when the first is empty or "[None]" in any letter case; without a
    // target or descriptor the name is empty.
    if (text.empty() || plat::crt::stricmp(text.c_str(), "[None]") == 0) text = d->getText2();
    return text;
}
}  // namespace

// The command is recorded even when choose fails, but name and label change only on success. A
// name of 0 means that choose named the view itself or left the name alone. Slot 0 gets no
// viewport label.
bool ViewChooser::chooseView(int slot, int command) {
    CEntity* player = playerEntity;
    if (!theCameraManager || !player || !player->status() ||
        player->status()->controlStatus() != MStatus::PLAYER_CONTROLLED)
        return false;
    if (player->cockpit()) player->cockpit()->clearSlewFlag();
    int name = 0;
    const bool ok = choose(slot, command, player, name);
    _lastViewCommand = command;
    theCameraManager->setLastViewCommand(command);
    if (ok && name) theCameraManager->setViewName(name, slot);
    if (ok)
        plat::log::info("view slot %d: type %d \"%s\"", slot, theCameraManager->getCameraType(slot),
                        theCameraManager->getViewName(slot).c_str());
    if (ok && slot >= 1 && slot < kSlotCount && _windowIds[slot] >= 0)
        SimGlobals::instance().renderViews().setViewportLabel(_windowIds[slot], 2,
                                                              theCameraManager->getViewName(slot).c_str());
    return ok;
}

bool ViewChooser::choose(int slot, int command, CEntity* p, int& name) {
    CameraManager& c = *theCameraManager;
    const double t = now();
    auto sw = [&](int type, CEntity* a, CEntity* b = nullptr) {
        return c.switchCamera(type, CameraTargets(a, b), t, slot, 0, true) == CameraManager::Switched;
    };
    // The slot's state before the switch; the cases below use it to recognise a repeated command.
    int type = 0;
    CEntity *first = nullptr, *second = nullptr;
    slotCamera(slot, type, first, second);
    CEntity* target = view_targets::cockpitTarget(p);
    switch (command) {
    case 1: return sw(c.getCameraType(slot) == 6 ? 11 : 6, p);
    case 6: return _cycler.cycleView(0, ViewCycler::ChaseAndMounts, p, slot) == CameraManager::Switched;
    case 7: {
        ArcadeChaseCamera& action = c.arcadeCamera();
        // Toggles only when slot 0 already shows type 20; coming from another view, arcade mode is
        // turned on.
        action.setArcadeMode(c.getCameraType(0) == 20 ? !action.arcadeMode() : true);
        name = 13;
        return sw(20, p);
    }
    case 8: {
        const bool ok = sw(15, p);
        // After the switch: its start step clears the delay.
        c.chaseCamera().setYawDelay(true);
        name = 7;
        return ok;
    }
    case 11:
        if (target) {
            // name stays 0 here, so chooseView does not overwrite the name with the target's text
            // appended.
            if (!sw(13, p, target)) return false;
            c.setViewName(1, slot);
            c.appendViewName(targetName(target).c_str(), slot);
            return true;
        }
        // With no cockpit target, a target view whose target is no longer alive becomes a type 5
        // view of the same pair.
        if (c.getCameraType(0) == 13 && !camera_entity::alive(second)) return sw(5, first, second);
        return false;
    case 21: {
        if (c.getCameraType(0) == 4) {
            FlyByCamera& flyBy = c.flyByCamera();
            // Read before the switch, because both the reset and the choice of name depend on the
            // earlier setting.
            const bool wasAuto = flyBy.autoFlyBy();
            const bool ok = sw(4, p);
            if (wasAuto) flyBy.setAutoFlyBy(false);
            name = wasAuto ? 15 : 14;
            return ok;
        }
        name = 14;
        return sw(4, p);
    }
    case 24: {
        // A current target replaces the remembered one; without it the last padlocked entity is
        // used again, if its id still finds one.
        if (target) _padlockTarget = camera_entity::idOf(target);
        CEntity* padlock = camera_entity::find(_padlockTarget);
        if (!padlock) return false;
        name = 19;
        return sw(2, p, padlock);
    }
    case 25: {
        name = 18;
        CEntity* w = view_targets::wingman(p);
        if (w && w != p && view_targets::living(w))
            return _cycler.cycleView(3, ViewCycler::PadlockWingman, p, slot) == CameraManager::Switched;
        return sw(8, p);
    }
    case 26: {
        // A closing missile goes before any other threat. The first command shows it with the
        // player in type 5; repeating it moves to the type 2 padlock and remembers the missile.
        if (CEntity* m = view_targets::closingMissile(p)) {
            if (type == 5 && first == p && second == m) {
                _padlockTarget = camera_entity::idOf(m);
                return sw(2, p, m);
            }
            name = 6;
            return sw(5, p, m);
        }
        CEntity* threat = view_targets::nearestThreat(p);
        if (!threat) return false;
        if (type == 5 && first == p && second == threat) {
            _padlockTarget = camera_entity::idOf(threat);
            return sw(2, p, threat);
        }
        name = 5;
        // Already in type 5 from the player, so the new threat is passed to the manager without a
        // switch, and the command counts as done.
        if (type == 5 && first == p) {
            c.onIncomingMissile(threat);
            return true;
        }
        return sw(5, p, threat);
    }
    case 27: {
        CEntity* w = view_targets::wingman(p);
        if (!w || !view_targets::living(w)) return false;
        name = 4;
        return _cycler.cycleView(4, ViewCycler::WingmanDual, p, slot) == CameraManager::Switched;
    }
    case 28:
        if (!target) return false;
        // Repeating the command swaps the pair, and once more swaps it back, since first is then
        // no longer the player.
        if (type == 5 && first == p && second == target) {
            name = 2;
            return sw(5, target, p);
        }
        name = 3;
        if (type == 5 && first == p) {
            c.onIncomingMissile(target);
            return true;
        }
        return sw(5, p, target);
    case 30: {
        CEntity* w = view_targets::lastReleasedWeapon(p);
        // Type code 565 is refused from both sources: first the last released weapon, then the one
        // on the current station.
        if (!w || camera_entity::typeCode(w) == 565) {
            w = view_targets::currentStationWeapon(p);
            if (!w || camera_entity::typeCode(w) == 565) return false;
        }
        name = 20;
        return sw(17, w, p);
    }
    case 31: name = 22; return sw(21, p);
    case 32:
        // This viewpoint outlasts the switch, as TargetChaseCamera does not reset it on restart.
        // The 180 degrees turn the negative radius from behind to in front.
        c.targetChaseCamera().setViewpoint(-7.0f, 180.0f, -70.0f, false);
        name = 16;
        return sw(14, p);
    case 33: name = 17; return sw(19, p);
    case 34: c.startSmartView(CameraTargets(p), t, slot); return true;
    default: return false;
    }
}
