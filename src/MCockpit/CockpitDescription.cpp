/*
 * Keeps one process-wide layout reader, null until registered; a later registration replaces it.
 */
#include "MCockpit/CockpitDescription.h"

namespace {
CockpitDescriptionReader registeredReader = nullptr;
}

void setCockpitDescriptionReader(CockpitDescriptionReader reader) { registeredReader = reader; }

CockpitDescriptionReader cockpitDescriptionReader() { return registeredReader; }
