#pragma once
// The player's keyboard and joystick as the simulation, the cockpit and the preferences reach
// them: the stick's axes, the input gate and the force-feedback effects. The application's input
// reader implements it and registers how to find the current one when its library is linked in;
// playerInputDevice() is null while there is none.
#include <cstddef>
#include <cstdint>

class PlayerInputDevice {
public:
    virtual ~PlayerInputDevice() = default;

    // -100 to 100 while the stick is present and in use, else 0.
    virtual int getAileronAxis() const = 0;
    virtual int getElevatorAxis() const = 0;
    // 0 to 100 while the throttle is present and in use, else -1.
    virtual int getThrottleAxis() const = 0;
    virtual bool isStickOnKeyboard() const = 0;
    virtual uint8_t modifierState() const = 0;
    // stick, throttle, rudder, force feedback present; null does nothing.
    virtual void getDeviceCapabilities(int32_t out[4]) const = 0;
    virtual void setControlPreferences(bool stick, bool throttle, bool rudder, bool forceFeedback, int deadZone) = 0;
    // Empties the held input; dispatch 1 sends the releases first.
    virtual void flushInput(int dispatch) = 0;
    // The input block while a window over the flight takes the keys (-1 on, +1 off).
    virtual int changeInputBlock(int amount) = 0;

    virtual int StopAllEffects() = 0;
    virtual void StartAttackedForce() = 0;
    virtual void StartAttackedWeakForce() = 0;
    virtual void StartStallShake() = 0;
    virtual void StartVulcanGun() = 0;
    virtual void StartDefaGun() = 0;
    virtual void StartBombRelease() = 0;
    virtual void StartLanding() = 0;
    virtual void StartMissileForce() = 0;
    virtual void StartBurner() = 0;
    virtual void StartCrash() = 0;
    virtual void StartOutRunway() = 0;
    virtual int StopOutRunway() = 0;
    virtual int StopVulcanGun() = 0;
    virtual int StopDefaGun() = 0;
    virtual int StopStallShake() = 0;
};

// The current device, or null.
PlayerInputDevice* playerInputDevice();
void registerPlayerInputDevice(PlayerInputDevice* (*current)());

// An action's press (its code and packed key words) to the main window and its controls, as the
// reader sends the presses it reads; nothing while there is no main window. The main window's
// library registers where the presses go.
void sendActionPress(int pressCode, intptr_t keyWords);
void registerActionPressReceiver(void (*receive)(int pressCode, intptr_t keyWords));
