#include "MMotion/MotionModel.h"

MotionModel::~MotionModel() = default;

void MotionModel::startModelMotion(const SimTime&) {}
void MotionModel::startModelMotion(const SimTime&, const Pose&, const Vec3&) {}
void MotionModel::freezeMotion(const SimTime&) {}
void MotionModel::resumeMotion(const SimTime&) {}
void MotionModel::stopModelMotion(const SimTime&) {}
void MotionModel::handleInput(const MotionInput&) {}
Pose MotionModel::location(const SimTime&) { return Pose(); }
Vec3 MotionModel::linVelocity(const SimTime&) { return Vec3(); }
float MotionModel::absVelocity(const SimTime&) { return 0.0f; }
bool MotionModel::inMotion(const SimTime&) { return false; }
float MotionModel::getParameter(int, const SimTime&) { return 0.0f; }
MotionLimits MotionModel::launchEnvelope(const Pose&, const Vec3&, CEntity*) { return MotionLimits(); }
SimTime MotionModel::timeToPass(const SimTime&, float) { return SimTime(kSimTimeNever); }
void MotionModel::paramsChanged() {}
