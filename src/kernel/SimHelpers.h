#pragma once
// Random-number and real-time helpers of the simulation.

// The process-wide C run-time generator: 0..32767.
int simRandom();
// Seeds that generator with the wall-clock time in seconds; the scheduler calls it when the
// simulation starts from the stopped state.
void seedSimRandom();
// The wrapping millisecond counter times 0.001 (so it jumps back at the wrap).
double getTimeSeconds();
