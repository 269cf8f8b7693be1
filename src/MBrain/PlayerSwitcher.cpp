#include "MBrain/PlayerSwitcher.h"

#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tables/TablesManager.h"

namespace {
constexpr int kCameraOtherFlight = 3;
constexpr int kCameraCockpit = 6;
}  // namespace

PlayerSwitcher::PlayerSwitcher(FormationsManager* manager) : _manager(manager) {}

const char* PlayerSwitcher::switchName(int kind) {
    switch (kind) {
    case 1: return "Austin";
    case 2: return "Buick";
    case 3: return "Corvette";
    case 4: return "Dodge";
    default: return nullptr;
    }
}

CEntity* PlayerSwitcher::target() const { return _target.isNull() ? nullptr : EntityRegistry::findById(_target); }

void PlayerSwitcher::show(const char* text) const {
    if (playerCockpit) playerCockpit->displayTextMessage(text, 0, 0, 0);
}

int PlayerSwitcher::selectTarget(int number) {
    Formation* f = _manager->getFormation(number);
    if (!f) return -1;
    for (int slot = 0; slot < Formation::kSlotCount; ++slot) {
        CEntity* e = f->getMember(slot);
        if (!e) return -1;
        if (Formation::isAliveAndControlled(e) && e->descriptor()) {
            _target = e->descriptor()->id;
            return slot;
        }
    }
    return -1;
}

bool PlayerSwitcher::switchToEntity() {
    CEntity* next = target();
    if (!Formation::isAliveAndControlled(next) || !next->status()) return false;
    CEntity* old = playerEntity;
    int cameraType = kCameraCockpit;
    if (old && old != next) {
        Formation* a = _manager->getFormationOf(old);
        Formation* b = _manager->getFormationOf(next);
        if (a && b && a != b) cameraType = kCameraOtherFlight;
        if (old->status() && old->status()->controlStatus() == MStatus::PLAYER_CONTROLLED)
            old->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    next->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
    if (theCameraManager)
        theCameraManager->switchCamera(cameraType, next, theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0,
                                       0, 0, true);
    return true;
}

void PlayerSwitcher::handleSwitchCommand(int kind) {
    if (!playerEntity || !playerEntity->status() || playerEntity->status()->controlStatus() != MStatus::PLAYER_CONTROLLED)
        return;
    const char* name = switchName(kind);
    if (!name) return;
    int number = _manager->findFormationNumber(name);
    Formation* own = _manager->getFormationOf(playerEntity);
    int ownNumber = own ? own->getNumber() : -1;
    if (number == ownNumber) return;
    if (number == -1) {
        show("This Formation does not exist in this mission");
        return;
    }
    Formation* f = _manager->getFormation(number);
    if (!f || !f->isActive()) return;
    if (selectTarget(number) == -1) {
        show((std::string("Too late, ") + name + " is gone").c_str());
        return;
    }
    show((std::string("Switching to ") + name).c_str());
    if (!isMultiplayerSession()) switchToEntity();
}

void PlayerSwitcher::loadIcons() {
    _icons.clear();
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return;
    const MissionTableHandles& h = missionTableHandles;
    const int32_t parachuter = t->findRecordString(h.baseObject, h.baseObjectColumns[0], "Parachuter");
    if (t->recordCount(parachuter) > 0)
        for (int c = 2; c <= 4; ++c) {
            std::string icon;
            if (t->getString(parachuter, h.baseObjectColumns[c], 0, icon)) _icons.push_back(icon);
        }
    if (parachuter >= 0) t->closeHandle(parachuter);
    for (int32_t i = 0; i < t->recordCount(h.missionSide); ++i) {
        std::string icon;
        if (t->getString(h.missionSide, h.missionSideExplodeIcon, i, icon)) _icons.push_back(icon);
    }
}
