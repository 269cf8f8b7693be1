#pragma once
// The common root of the parameter interfaces: every motion class declares its own abstract
// interface (its setters and getters) derived from this one, and the motion answers it from
// paramsInterface (and, for the yaw motions, a second one from auxParamsInterface).
class MotionParams {
public:
    virtual ~MotionParams();
};
