#include "kernel/SimHelpers.h"

#include "platform/crt.h"
#include "platform/time.h"

int simRandom() { return plat::crt::rand(); }
void seedSimRandom() { plat::crt::seedSimRandom(); }
double getTimeSeconds() { return static_cast<double>(plat::time::tickMs()) * 0.001; }
