#pragma once
// The derivative routine an integrator calls with a state vector.
class StateDerivatives {
public:
    virtual void computeDerivatives(double time, const float* state, float* derivatives) = 0;
    virtual ~StateDerivatives() = default;
};
