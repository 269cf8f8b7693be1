#pragma once
// The quick mission editor's services answered by the quick mission generator, the mission
// catalogue, the pilot records and the multiplayer game manager.
#include "shell/QmeServices.h"

QmeServices& appQmeServices();
