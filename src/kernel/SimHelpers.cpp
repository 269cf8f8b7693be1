/*
 * Wraps the platform's generator and clock; the draws all go through simRandom and so advance one
 * shared sequence.
 */
#include "kernel/SimHelpers.h"

#include "platform/crt.h"
#include "platform/time.h"

int simRandom() { return plat::crt::rand(); }
int randomBelow(int n) { return n > 0 ? simRandom() % n : 0; }
bool randomCoin() { return randomBelow(2) == 1; }
void seedSimRandom() { plat::crt::seedSimRandom(); }
double getTimeSeconds() { return static_cast<double>(plat::time::tickMs()) * 0.001; }
