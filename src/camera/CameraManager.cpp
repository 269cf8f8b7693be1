#include "camera/CameraManager.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "camera/TVCamera.h"
#include "kernel/EntityDescriptor.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "kernel/SimTime.h"
#include "mission/MissionLoader.h"

CameraManager* theCameraManager = nullptr;

namespace {
constexpr int kCockpitTypes[] = {2, 6, 11};
}  // namespace

CameraManager::CameraManager() : _tvCamera(new TVCamera) { reset(); }
CameraManager::~CameraManager() { delete _tvCamera; }

void CameraManager::update(double time, int) {
    if (time == _lastUpdateTime) return;
    _lastUpdateTime = time;
}

void CameraManager::reset() {
    _lastUpdateTime = 0.0;
    _running = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        _cameraType[i] = 6;
        _target[i] = nullEntityId;
        _viewCommand[i] = 0;
        _weaponView[i] = 0;
    }
}

void CameraManager::setLookDirection(int code, int) { _lastLookCode = code; }

bool CameraManager::isCockpitView(int slot) const {
    int type = getCameraType(slot);
    for (int t : kCockpitTypes)
        if (t == type) return true;
    return false;
}

int CameraManager::getCameraType(int slot) const { return validSlot(slot) ? _cameraType[slot] : 0; }

void CameraManager::switchCamera(int type, CEntity* target, double, int slot, void*, int) {
    if (!validSlot(slot)) return;
    _previousType[slot] = _cameraType[slot];
    _cameraType[slot] = type;
    _target[slot] = target && target->descriptor() ? target->descriptor()->id : nullEntityId;
    if (type == 6 || type == 11) _lastCockpitViewType = type;
    if (type == 4 || type == 6 || type == 12) _ejectionView = 1;
}

CEntity* CameraManager::cameraTarget(int slot) const {
    if (!validSlot(slot) || _target[slot].isNull()) return nullptr;
    return EntityRegistry::findById(_target[slot]);
}

bool CameraManager::showView(int slot, int command) {
    if (!validSlot(slot) || command < 1 || command > 34) return false;
    _viewCommand[slot] = command;
    // View command 6 in the main view: the chase camera on the watched entity.
    if (slot == 0 && command == 6) _cameraType[0] = 15;
    return true;
}

Pose CameraManager::placement(int slot, double time) const {
    if (!validSlot(slot)) return Pose();
    CEntity* watched = cameraTarget(slot);
    if (!watched) watched = playerEntity;
    Pose at;
    if (watched && watched->motion()) at = watched->motion()->getLocation(SimTime(time));
    if (_cameraType[slot] != 15) return at;
    // Behind along the heading, raised by the elevation, turned to look at the entity.
    const float yaw = at.angles.yaw.value();
    const float up = kChaseElevationDegrees * float(M_PI) / 180.0f;
    const float back = kChaseDistance * std::cos(up);
    Pose eye;
    eye.position = Vec3(at.position.x - back * std::sin(yaw), at.position.y - back * std::cos(yaw),
                        at.position.z + kChaseDistance * std::sin(up));
    eye.angles = EulerAngles(Angle(-up), Angle(0.0f), Angle(yaw));
    return eye;
}

int CameraManager::viewCommand(int slot) const { return validSlot(slot) ? _viewCommand[slot] : 0; }

void CameraManager::closeView(int slot) {
    if (!validSlot(slot)) return;
    _viewCommand[slot] = 0;
    _cameraType[slot] = 6;
}

bool CameraManager::isWeaponView(int slot) const { return validSlot(slot) && _weaponView[slot] != 0; }

void CameraManager::setWeaponView(int slot, bool on) {
    if (!validSlot(slot)) return;
    _weaponView[slot] = on ? 1 : 0;
    if (on) ++_weaponViewChoices[slot];
}

int CameraManager::weaponViewChoices(int slot) const { return validSlot(slot) ? _weaponViewChoices[slot] : 0; }
