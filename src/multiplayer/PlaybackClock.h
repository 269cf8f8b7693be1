#pragma once
// The simulation clock while a recording plays back: a scaled clock that can also run
// backward. Real time runs on; the reported time turns about and stays continuous at every turn.
#include "SimUnit/ScaledSimulationClock.h"

class PlaybackClock : public ScaledSimulationClock {
public:
    explicit PlaybackClock(RealTimeClock* source);

    bool isReversed() const override { return _reversed; }
    void beginReverse() override;
    void endReverse() override;
    void startReverse() { beginReverse(); }
    void stopReverse() { endReverse(); }
    void setPlaybackFlag(int flag) override { _flag = flag != 0; }
    bool getPlaybackFlag() const override { return _flag; }
    // Moves the reported time to t in its current direction, at once.
    void advance(double t) override;
    void advanceTo(double t) { advance(t); }
    // The scaled time at which the clock reports t.
    double mapTime(double t) const override;
    void start() override;
    void stop() override;
    bool isScaled() const override { return _scale != 1.0; }
    double getCurrentTime() const override { return getTimeOffset() + getTime(); }

    double turningPoint() const { return _turningPoint; }
    double reverseOffset() const { return _offset; }

protected:
    double computeTime() override;
    double scaledTime() const override { return _scaled; }

private:
    double _scaled = 0.0;
    double _turningPoint = 0.0;
    double _offset = 0.0;
    bool _reversed = false;
    bool _flag = false;
};
