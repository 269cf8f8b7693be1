#include "Weapons/MWeaponHandler.h"

MWeaponHandler::~MWeaponHandler() = default;
