#include "MMotion/MMotion.h"

#include "SimUnit/SimGameEventHandler.h"

MMotion::MMotion(CEntity* owner, int kind) : _owner(owner), _kind(kind) {}
MMotion::~MMotion() = default;

void MMotion::handleMotionInput(MotionInput& input) {
    input.setTime(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
}

float MMotion::speed(double) const { return 0.0f; }

Pose MMotion::getLocation(double) { return _pose; }

Vec3 MMotion::getPosition(double) { return _pose.position; }

void MMotion::startDestructionMotion(double) { _motionType = 20; }

void MMotion::freezeInPlace(double) {}
