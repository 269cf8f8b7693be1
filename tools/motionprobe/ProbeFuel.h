#pragma once
// The fuel (lb) the probe's aircraft carry: the mission loader's own when a mission names none.
// The flight model takes the engine component's fuel as its weight when the motion starts, and
// a jet without fuel flames out.
inline constexpr float kProbeFuel = 10000.0f;
