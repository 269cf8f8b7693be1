#pragma once
// Keyboard and joystick as the program's input object reads them: a 256-byte key state indexed
// by scan code, buffered events carrying one sequence number shared by every device, a joystick
// with fixed data offsets, axes from 0 to 65535 and a dead zone applied here. Backends: SDL
// (fed by the window host's event pump), a fake one for tests (events injected on the virtual
// clock), and none (headless: no devices).
#include <cstdint>
#include <string>
#include <vector>

namespace plat::ff {
class Device;
}

namespace plat::input {

// Results: 0 success, 1 buffer overflow (the events returned are kept), negative failures.
enum Result : int32_t {
    Ok = 0,
    BufferOverflow = 1,
    InputLost = -1,
    NotAcquired = -2,
    Failed = -3,
    ObjectNotFound = -4,
    NoDevice = -5,
};
const char* resultName(int32_t r);

// Scan codes the program names.
namespace dik {
constexpr int Escape = 1, Key1 = 2, Key8 = 9, Key0 = 11, Q = 16, P = 25, Enter = 28, LeftCtrl = 29, A = 30,
              LeftShift = 42, RightShift = 54, LeftAlt = 56, Space = 57, F1 = 59, F11 = 87, F12 = 88,
              RightCtrl = 157, RightAlt = 184, Up = 200, Left = 203, Right = 205, Down = 208, LeftWin = 219,
              RightWin = 220;
}

// Joystick data offsets of the extended state.
constexpr uint32_t kOffsetX = 0, kOffsetY = 4, kOffsetZ = 8, kOffsetRx = 12, kOffsetRy = 16, kOffsetRz = 20,
                   kOffsetSlider0 = 24, kOffsetSlider1 = 28, kOffsetPov0 = 32, kOffsetButton0 = 48,
                   kButtonCount = 128;
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;
constexpr int32_t kAxisMax = 65535;

struct Event {
    uint32_t offset = 0;    // scan code, or joystick data offset
    uint32_t data = 0;      // keys and buttons: 0x80 pressed; axes: the position; POV: 1/100 degree
    uint32_t timeMs = 0;
    uint32_t sequence = 0;  // shared by every device: merging sorts by it
};

struct JoyState {
    int32_t x = 32767, y = 32767, z = 32767, rx = 32767, ry = 32767, rz = 32767;
    int32_t slider[2] = {32767, 32767};
    uint32_t pov[4] = {kPovCentred, kPovCentred, kPovCentred, kPovCentred};
    uint8_t buttons[kButtonCount] = {};
};

struct Range {
    int32_t min = 0, max = 0;
};

struct Capabilities {
    bool forceFeedback = false;
    int axes = 0, buttons = 0, povs = 0;
};

constexpr int kKeyboardBuffer = 32;
constexpr int kJoystickBuffer = 1024;

class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual int32_t acquire() = 0;
    virtual int32_t unacquire() = 0;
    virtual int32_t readState(uint8_t state[256]) = 0;
    // Up to capacity events, oldest first; count gets how many.
    virtual int32_t readEvents(Event* out, int capacity, int& count) = 0;
};

class Joystick {
public:
    virtual ~Joystick() = default;
    virtual int32_t acquire() = 0;
    virtual int32_t unacquire() = 0;
    virtual int32_t poll() = 0;
    virtual int32_t readState(JoyState& state) = 0;
    virtual int32_t readEvents(Event* out, int capacity, int& count) = 0;
    // ObjectNotFound for an axis the device lacks.
    virtual int32_t getRange(uint32_t offset, Range& range) = 0;
    // In 1/10000 of the half range around the centre.
    virtual int32_t setDeadZone(uint32_t offset, int32_t deadZone) = 0;
    virtual Capabilities capabilities() const = 0;
    virtual std::string productName() const = 0;
    // The force-feedback device of this joystick, or null.
    virtual ff::Device* forceFeedback() = 0;
};

// The devices of the process profile's backend: "sdl", "fake" or "none".
const char* backendName();
// Null when the backend has no keyboard (none).
Keyboard* keyboard();
// The attached joysticks in enumeration order.
int joystickCount();
Joystick* joystick(int index);
// Tests: choose the backend again ("sdl", "fake", "none"); empties every device.
void selectBackend(const char* name);

// The software dead zone: a position inside deadZone/10000 of the half range around the centre
// reads as the centre; outside it the rest of the half range is stretched to the whole, so the
// ends still reach 0 and 65535.
int32_t applyDeadZone(int32_t position, int32_t deadZone);

// SDL2 scancode to scan code (0 for keys the table lacks).
int scanCodeOfSdl(int sdlScancode);

// The fake backend (test profile), driven by the tests on the virtual clock.
namespace fake {
void keyDown(int scanCode);
void keyUp(int scanCode);
void loseFocus();  // the next keyboard read answers InputLost
// A joystick; axes absent from the list have no range. Returns its index.
struct JoystickDesc {
    std::string name = "Fake Stick";
    std::vector<uint32_t> axes = {kOffsetX, kOffsetY, kOffsetZ, kOffsetRz};
    int buttons = 8;
    int povs = 1;
    ff::Device* forceFeedback = nullptr;  // not owned
    bool failReads = false;
};
int attachJoystick(const JoystickDesc& desc);
void detachAll();
// Raw positions 0..65535 (before the dead zone).
void setAxis(int joystick, uint32_t offset, int32_t position);
void setButton(int joystick, int button, bool down);
void setPov(int joystick, uint32_t value);
void setFailReads(int joystick, bool fail);
}  // namespace fake

// The SDL backend: the window host's event pump hands every event here.
namespace sdl {
void handleEvent(const void* sdlEvent);
// Tests: a virtual SDL joystick (a stick of 2 axes, 16 buttons, 1 hat) attached before start-up; the
// setters move it as a real stick would.
bool attachVirtualJoystick();
void setVirtualAxis(int axis, int16_t value);
void setVirtualButton(int button, bool down);
void setVirtualHat(uint8_t sdlHat);
}  // namespace sdl

}  // namespace plat::input
