#pragma once
// Shared helpers of the flight-model tests: the sample tables written into the test's own
// run folder, a synthetic table set, log capture and a driver that steps a flight model the
// way the motion framework does (0.05 s events, one integration per frame).
#include <string>
#include <vector>

#include "flightmodel/AircraftFlightModel.h"
#include "flightmodel/AtkFile.h"

namespace fmtest {

// The sample description of a name ("F16", "default", ...), parsed on top of default.air.
AtkFile sampleFile(const std::string& name);
std::vector<std::string> sampleNames();

// A small valid table set whose tables vary with Mach and altitude: value of table k at
// knot (row i, column j) = k + 10 i + j.
AtkFile syntheticFile(int engines = 1);

AeroTables loadedTables(const AtkFile& file);

// Debugger output captured while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& text) const;

private:
    std::vector<std::string> lines_;
};

// Steps a flight model like the motion framework: the two 0.05 s updates, then per frame the
// kinematic derivatives, the integration to the frame time and the terrain height.
class FlightDriver {
public:
    explicit FlightDriver(AircraftFlightModel& model, double start, float terrain = 0.0f)
        : fm_(model), time_(start), nextEvent_(start), terrain_(terrain) {}
    void frame(double dt);
    void run(double seconds, double dt = 1.0 / 60.0);
    double time() const { return time_; }

private:
    AircraftFlightModel& fm_;
    double time_;
    double nextEvent_;
    float terrain_;
};

// Puts a started aircraft into steady level flight at its current height and speed, with
// the controls held: angle of attack, elevator stick and power from its own tables.
// Returns false when the tables cannot hold it (no solution below the stall).
bool trimLevelFlight(AircraftFlightModel& fm, double time);

}  // namespace fmtest
