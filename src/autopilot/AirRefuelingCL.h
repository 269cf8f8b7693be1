#pragma once
// Flies a receiver up to a tanker's refuelling point and holds it in contact (flight command
// 30): far out it chases an aim point ahead of the tanker as a wingman does, inside 2000 m it
// flies its probe onto the boom, and within 100 m, aligned, the flight model takes the
// commanded velocity and the tanker is told a receiver is connected.
#include "autopilot/ControlLoop.h"
#include "autopilot/LevelWingsAccel.h"

class AirRefuelingCL : public ControlLoop {
public:
    static constexpr int kContactInput = 29;
    static constexpr int kDropBackStage = 9;

    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "AirRefuelingCL"; }
    void steer(const SimTime& time, const Vec3& aim, const Vec3& contact);

    // The point ahead of the tanker the receiver chases, for its refuelling reference R.
    Vec3 aimPoint(const Pose& tanker, const Vec3& receiver) const;
    static constexpr int kReceiverNode = 128;
    static constexpr int kBoomTipNode = 129;

    // The refuelling stage the tanker's cockpit is in (0 without a cockpit).
    virtual int tankerStage(CEntity* tanker) const;

    Vec3 tankerPoint;    // m, tanker body axes: its boom tip
    Vec3 receiverPoint;  // m, own body axes: its refuelling point
    int recovering = 0;
    LevelWingsAccel speedRecovery;
    bool speedBrakeOut = false;
    // The brake went out because the receiver was ahead of the boom.
    bool droppingBack = false;
};
