#pragma once
// The simulation's effects (explosions, craters, ground fires, trails) and the mission weather.
// Created by the game-event handler's startSimulation, deleted by its destructor.
class SimEffectManager {
public:
    SimEffectManager();
    ~SimEffectManager();
    SimEffectManager(const SimEffectManager&) = delete;
    SimEffectManager& operator=(const SimEffectManager&) = delete;

    // Mission start: collects the effect-bearing objects and activates the manager.
    void start();
    // Per-frame step of every active effect; nothing while inactive.
    void update(double time);
    // Mission end: frees every effect and deactivates.
    void clear();

    bool isActive() const { return _active != 0; }

private:
    unsigned char _active = 0;
};

extern SimEffectManager* theSimEffectManager;
