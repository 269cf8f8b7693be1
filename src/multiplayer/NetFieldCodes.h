#pragma once
// The message field codes stand beside the message base, below every sender (SimUnit).
#include "SimUnit/NetFieldCodes.h"
