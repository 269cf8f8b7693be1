#include "camera/CameraManager.h"

CameraManager* theCameraManager = nullptr;

CameraManager::CameraManager() { reset(); }
CameraManager::~CameraManager() = default;

void CameraManager::update(double time, int) {
    if (time == _lastUpdateTime) return;
    _lastUpdateTime = time;
}

void CameraManager::reset() {
    _lastUpdateTime = 0.0;
    _running = 0;
}
