#include "SimEffectManager/SimEffectManager.h"

SimEffectManager* theSimEffectManager = nullptr;

SimEffectManager::SimEffectManager() = default;
SimEffectManager::~SimEffectManager() { clear(); }

void SimEffectManager::start() { _active = 1; }

void SimEffectManager::update(double) {}

void SimEffectManager::clear() { _active = 0; }
