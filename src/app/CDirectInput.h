#pragma once
// The program's reader of the keyboard and the joystick, polled once per main-loop pass: axes
// become stick, throttle and rudder messages shaped by response curves, keys and buttons become
// action codes through the options record's action table, all sent as window message 1330; and
// the force-feedback effects of the joystick.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SimUnit/PlayerInputDevice.h"
#include "platform/input/input.h"

namespace plat::ff {
class Device;
class Effect;
class Project;
}  // namespace plat::ff

class CDirectInput : public PlayerInputDevice {
public:
    static constexpr uint32_t kInputMessage = 1330;
    static constexpr uint32_t kButtonMessage = 1365;
    static constexpr int kHeldCapacity = 256 + int(plat::input::kButtonCount);

    // The sixteen force-feedback effects.
    enum Effect : int {
        Attack, AttackWeak, StallShake, GEffect, OutRunway, Vulcan, Defa, Bomb, Land, Missile, Injured, EvlLock,
        EilLock, Burner, Crash, Spin, kEffectCount
    };
    static constexpr int kEffectObjects = 24;

    CDirectInput();
    virtual ~CDirectInput();
    CDirectInput(const CDirectInput&) = delete;
    CDirectInput& operator=(const CDirectInput&) = delete;

    // -100 to 100 while the stick is present and in use, else 0.
    virtual int getAileronAxis() const;
    virtual int getElevatorAxis() const;
    // 0 to 100 while the throttle is present and in use, else -1.
    virtual int getThrottleAxis() const;
    int getRudderAxis() const { return _rudderPresent && _useRudder ? _rudder : 0; }

    // Creates the keyboard and the first joystick that initialises, and activates; logs what it found.
    bool DirectInputCreate();
    void destroy();
    void setActive(bool active);
    bool active() const { return _active; }
    void acquire(bool keyboard, bool joystick);
    void unacquire(bool keyboard, bool joystick);
    void setControlPreferences(bool stick, bool throttle, bool rudder, bool forceFeedback, int deadZone);
    // Once per main-loop pass; the pending gate change applied at its end (0 when none).
    int update();
    // Empties the held input; dispatch 1 sends the releases first. Ends with code 27. Asked from
    // inside a pass (a dispatch that pauses or opens a box), it runs at once: the releases reach
    // the simulation before it pauses, and the pass goes on with its own records.
    void flushInput(int dispatch);
    // 0 reopens the gate at once and answers 1; otherwise the change waits for the end of the
    // next update and the current level is answered.
    int adjustInputGate(int delta);
    // The input block while a window over the flight takes the keys (-1 on, +1 off).
    int changeInputBlock(int amount) { return adjustInputGate(amount); }
    int inputGate() const { return _gate; }
    // stick, throttle, rudder, force feedback present; null does nothing.
    void getDeviceCapabilities(int32_t out[4]) const;
    bool isStickOnKeyboard() const { return !(_stickPresent && _useStick); }
    plat::input::Joystick* getJoystickDevice() const { return _joystick; }
    int readKeyboardState(uint8_t* buffer);
    void loadJoystickKeyMap(const std::string& productName);
    // One key-map file's text: when its first line occurs in the product name, every default
    // button becomes -1 and line n + 2 names the action (1..181) of button n. Lines are cut at
    // 254 characters (the rest reads as the next line). True when the file matched.
    static bool parseJoystickKeyMap(const std::string& text, const std::string& productName, struct ActionRecord* defaults);
    void loadResponseCurves();
    // The response curve of an axis (0 aileron, 1 elevator, 2 rudder), clamped to -100..100.
    int curve(int axis, int value) const;
    uint8_t modifierState() const { return _modifiers; }
    int pollCount() const { return _polls; }
    int flushCount() const { return _flushCount; }

    // Where messages go: by default the main window and all its descendants (1365: the
    // descendants). Tests and the benchmark put their own.
    using Sink = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;
    void setSink(Sink sink) { _sink = std::move(sink); }
    // Whether the program's window is in front (keys and buttons act only then).
    void setForegroundTest(std::function<bool()> test) { _foreground = std::move(test); }

    // --- force feedback ---
    bool hasForceFeedback() const { return _ffPresent; }
    bool builtInEffects() const { return _builtIn; }
    void createEffect(Effect e);
    void createAllEffects();
    int unloadAllEffects();
    void createMissionEffects() { createAllEffects(); }
    int StopAllEffects();

    void CreateAttackedForce() { createEffect(Attack); }
    void CreateAttackedWeakForce() { createEffect(AttackWeak); }
    void CreateStallShake() { createEffect(StallShake); }
    void CreateGEffect() { createEffect(GEffect); }
    void CreateOutRunway() { createEffect(OutRunway); }
    void CreateVulcanGun() { createEffect(Vulcan); }
    void CreateDefaGun() { createEffect(Defa); }
    void CreateBombRelease() { createEffect(Bomb); }
    void CreateLanding() { createEffect(Land); }
    void CreateInjured() { createEffect(Injured); }
    void CreateMissileForce() { createEffect(Missile); }
    void CreateEvlLock() { createEffect(EvlLock); }
    void CreateEilLock() { createEffect(EilLock); }
    void CreateBurner() { createEffect(Burner); }
    void CreateCrash() { createEffect(Crash); }
    void CreateSpin() { createEffect(Spin); }

    void StartAttackedForce() { startEffect(Attack); }
    void StartAttackedWeakForce() { startEffect(AttackWeak); }
    void StartStallShake() { startEffect(StallShake); }
    void StartVulcanGun() { startEffect(Vulcan); }
    void StartDefaGun() { startEffect(Defa); }
    void StartBombRelease() { startEffect(Bomb); }
    void StartLanding() { startEffect(Land); }
    void StartInjured() { startEffect(Injured); }
    void StartMissileForce() { startEffect(Missile); }
    void StartBurner() { startEffect(Burner); }
    void StartCrash() { startEffect(Crash); }
    // Rolling off the runway: the ground check calls these every frame, so starting it while it
    // runs and stopping it while it is off do nothing.
    void StartOutRunway();
    int StopOutRunway();
    bool outRunwayActive() const { return _outRunway; }

    int StopVulcanGun() { return stopEffect(Vulcan); }
    int StopDefaGun() { return stopEffect(Defa); }
    int StopStallShake() { return stopEffect(StallShake); }
    int StopInjured();
    int stopEffect(Effect e);

private:
    struct Held {
        uint32_t kind, offset, data, time, sequence;
        int next;
        uint8_t mask;
    };
    void releaseJoystick();
    bool initJoystick(plat::input::Joystick& j);
    void initForceFeedback(plat::input::Joystick& j);
    void send(uint32_t code, int low, int high);
    void sendButton(uint32_t data, uint32_t button);
    bool foreground() const;
    void dispatchKeyEvent(bool pressed, const Held& record, uint8_t mask);
    void dispatchButtonEvent(uint32_t data, uint32_t button);
    bool readAxes();
    int axisValue(int32_t position, const plat::input::Range& r, int kind) const;
    int heldAlloc();
    void heldAppend(const Held& h);
    void heldRemove(int index, int previous);
    void startEffect(Effect e);
    bool effectMissing(Effect e) const;
    bool buildBuiltIn(Effect e);

    plat::input::Keyboard* _keyboard = nullptr;
    plat::input::Joystick* _joystick = nullptr;
    bool _created = false;
    bool _active = false;
    int _gate = 1, _pendingGate = 0;
    bool _stickPresent = false, _throttlePresent = false, _rudderPresent = false;
    bool _useStick = true, _useThrottle = true, _useRudder = true;
    bool _useForceFeedback = false;
    int _deadZone = 0;
    uint8_t _keyState[256] = {};
    Held _held[kHeldCapacity];
    int _heldHead = -1, _heldTail = -1, _heldFree = -1;
    int _aileron = 0, _elevator = 0, _throttle = 0, _rudder = 0;
    plat::input::Range _rangeX, _rangeY, _rangeZ, _rangeR;
    uint32_t _rudderOffset = plat::input::kOffsetRz;
    float _curveA[3][10], _curveB[3][10];
    uint16_t _lastHat = 0xFFFF;
    uint8_t _modifiers = 0;
    int _keyStickX = 0, _keyStickY = 0, _half1 = 0, _half2 = 0;
    int _polls = 0, _flushCount = 0;
    // The first action bound to each joystick button, looked up once a pass: finding it among
    // the 181 actions for every button event was half of a pass's time in a burst.
    static constexpr int kButtonSlots = 128;
    int16_t _buttonAction[kButtonSlots] = {};
    bool _buttonActionsRead = false;
    Sink _sink;
    std::function<bool()> _foreground;

    // force feedback
    plat::ff::Device* _ff = nullptr;
    bool _ffPresent = false, _builtIn = false;
    std::unique_ptr<plat::ff::Project> _project;
    plat::ff::Effect* _objects[kEffectObjects] = {};
    int _downloaded[kEffectCount] = {};
    bool _outRunway = false;
};

extern CDirectInput* theDirectInput;
