#include "CEntity/CollisionManager.h"

CollisionManager* theCollisionManager = nullptr;
