#include "CEntity/EntityId.h"

EntityId playerEntityId;
