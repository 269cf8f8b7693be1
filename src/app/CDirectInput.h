#pragma once
// The program's reader of the keyboard and the joystick, polled once per main-loop pass, and the
// force-feedback effects of the joystick.
class CDirectInput {
public:
    CDirectInput();
    virtual ~CDirectInput();
    CDirectInput(const CDirectInput&) = delete;
    CDirectInput& operator=(const CDirectInput&) = delete;

    // -100 to 100; 0 without a stick in use.
    virtual int getAileronAxis() const;
    virtual int getElevatorAxis() const;
    // 0 to 100; -1 without a throttle in use.
    virtual int getThrottleAxis() const;
    // Creates the keyboard and joystick devices; without input devices of the platform layer
    // there are none and polling reads nothing.
    bool DirectInputCreate();
    // Once per main-loop pass: reads the devices and sends command messages to the main window.
    void update() { ++_polls; }
    // The input gate: input acts only while it is open (0 or above); boxes and the pause close
    // it one step and open it again.
    void adjustInputGate(int step) { _gate += step; }
    int inputGate() const { return _gate; }
    void setActive(bool active) { _active = active; }
    void setControlPreferences(bool stick, bool throttle, bool rudder, bool forceFeedback, int deadZone) {
        _useStick = stick, _useThrottle = throttle, _useRudder = rudder, _useForceFeedback = forceFeedback;
        _deadZone = deadZone;
    }
    int pollCount() const { return _polls; }
    // Empties the held input; dispatch 1 lets the release messages go out.
    void flushInput(int dispatch);
    // Resets the force-feedback device and re-creates the effects; 1 without such a device.
    int StopAllEffects();
    // Mission start: the force-feedback effects are created again.
    void createMissionEffects();
    // The force-feedback effects of hits: attacked, weak attack, shaking (and its stop), crash.
    void StartAttackedForce() { ++_forces[0]; }
    void CreateAttackedWeakForce() { ++_forces[1]; }
    void CreateStallShake() { ++_forces[2]; }
    void StopStallShake() { ++_forces[3]; }
    void CreateCrash() { ++_forces[4]; }
    // Landing bump, and the rumble of rolling off the runway: starting it while it runs and
    // stopping it while it is off do nothing, so the ground check may call them every frame.
    void StartLanding() { ++_forces[5]; }
    void StartOutRunway() {
        if (!_outRunway) ++_forces[6];
        _outRunway = true;
    }
    void StopOutRunway() {
        if (_outRunway) ++_forces[7];
        _outRunway = false;
    }
    bool outRunwayActive() const { return _outRunway; }
    // 0 attacked, 1 weak attack, 2 stall shake, 3 its stop, 4 crash, 5 landing, 6 off-runway
    // started, 7 off-runway stopped.
    int forceCount(int effect) const { return effect >= 0 && effect < 8 ? _forces[effect] : 0; }

    int flushCount() const { return _flushCount; }

private:
    bool _hasJoystick = false;
    bool _hasForceFeedback = false;
    int _flushCount = 0;
    int _forces[8] = {};
    bool _outRunway = false;
    int _polls = 0;
    int _gate = 0;
    bool _active = true;
    bool _useStick = false, _useThrottle = false, _useRudder = false, _useForceFeedback = false;
    int _deadZone = 0;
};

extern CDirectInput* theDirectInput;
