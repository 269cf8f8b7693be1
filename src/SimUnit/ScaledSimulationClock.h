#pragma once
// The clock of single play: real time times a scale of 1 to 16, continuous at every change.
#include "SimUnit/SimulationClock.h"

class ScaledSimulationClock : public SimulationClock {
public:
    explicit ScaledSimulationClock(RealTimeClock* source);

    void increaseScale(double delta) override;
    void resetScale() override;
    void start() override;
    bool isScaled() const override;
    double getScale() const override;
    int getScaleInt() const override;

    void setScale(double scale);
    static constexpr double kMaxScale = 16.0;

protected:
    double computeTime() override;
    // The scaled time a change of scale keeps continuous; the reported time here.
    virtual double scaledTime() const { return _currentTime; }

    double _scale = 1.0;
    double _scaleOffset = 0.0;
    double _maxScale = kMaxScale;
};
