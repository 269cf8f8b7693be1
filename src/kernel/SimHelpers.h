#pragma once
// Random-number and real-time helpers of the simulation.

// The process-wide C run-time generator: 0..32767.
int simRandom();
// A draw from that generator below n (0 to n - 1); 0 for n of 0 or less, which has no draw.
int randomBelow(int n);
// True when randomBelow(2) is 1.
bool randomCoin();
// Seeds that generator with the wall-clock time in seconds; the scheduler calls it when the
// simulation starts from the stopped state.
void seedSimRandom();
// The wrapping millisecond counter times 0.001 (so it jumps back at the wrap).
double getTimeSeconds();
