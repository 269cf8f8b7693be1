#pragma once
// The clock of a multiplayer client: its time follows the host through setElapsed, which the
// network session thread calls; the correction kept from the host's time updates feeds only the
// debug trace. Its time fields are guarded by the clock lock.
#include "SimUnit/SimulationClock.h"

class SlaveSimulationClock : public SimulationClock {
public:
    explicit SlaveSimulationClock(RealTimeClock* source);

    void increaseScale(double delta) override;
    void resetScale() override;
    void start() override;
    void stop() override;
    void setElapsed(double seconds) override;
    // Only the host's messages (sender 1) with finite times are taken.
    void receiveTimeUpdate(DataStream& message, int sender) override;

    double timeCorrection() const;
    double timeScale() const;

    // The largest difference between host and local time that becomes the correction.
    static constexpr double kMaxCorrection = 5.0;

protected:
    double computeTime() override;

private:
    double _firstLocal = 0.0;
    double _lastLocal = 0.0;
    double _firstPredicted = 0.0;
    double _lastPredicted = 0.0;
    double _timeScale = 1.0;
    double _correction = 0.0;
};
