#pragma once
// The engine and fuel instruments of a controlled aircraft: gauges from the flight model degraded
// by the engine malfunctions, the low-fuel voices and the engine fire. The fuel level it keeps is
// what the motion, the stores and the sounds read.
#include <cstdint>

#include "MCockpit/CockpitComponent.h"


class EngineComponent : public CockpitComponent {
public:
    static constexpr float kCapacity = 6000.0f;
    static constexpr double kFireInterval = 10.0;
    enum FireStage { NoFire = 0, Burning = 1, HeavyFire = 2 };

    EngineComponent() = default;
    ~EngineComponent() override;

    void start() override;
    void stop() override;
    void reset() override;
    bool update() override;

    // The mission's capacity of the aircraft type (the refuelling reads it as a full load).
    void setCapacity(float capacity) { _capacity = capacity; }
    float capacity() const { return _capacity; }
    // The mission loader's fuel; the first fuel also becomes the start fuel.
    void setFuel(float fuel);
    float getCachedLevel() const { return _fuel; }
    float startFuel() const { return _startFuel; }
    float throttleFraction() const;
    // The engine sound's inputs: the rpm in percent x 0.01 and the afterburner stage (0 dry, 1, 2)
    // with the engine and afterburner failures applied.
    float rpmRatio() const { return throttleFraction(); }
    int afterburnerStage() const;
    // Seconds of flight at the present fuel flow; 0 without a flow.
    double enduranceSeconds() const;
    // 100 x the fuel over the start fuel, at most 100; the start fuel is the capacity while none
    // was set.
    float fuelLeftPercent() const;

    void startFire(int engine);
    // False once the extinguisher was used since the last reset.
    bool extinguish();
    void stopFire();
    // The fire event's step: heavy fire after the first interval, the aircraft lost after the second.
    void progressFire();
    int fireStage() const { return _fireStage; }
    bool firePending() const { return _fireEvent != 0; }
    bool hasFireEffect() const { return _fireEffect != 0; }
    uint32_t fireEffect() const { return _fireEffect; }
    bool extinguisherAvailable() const { return _extinguisher != 0; }

private:
    float parameter(int id) const;
    void fuelWarnings();

    float _fuel = 0.0f;
    float _startFuel = 0.0f;
    float _capacity = kCapacity;
    float _reserved[2] = {0.0f, 0.0f};
    uint32_t _fireEvent = 0;
    int32_t _extinguisher = 1;
    int32_t _fuelLowArmed = 1;
    int32_t _bingoArmed = 1;
    uint32_t _fireEffect = 0;
    int32_t _fireStage = NoFire;
};
