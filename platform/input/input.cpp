/*
 * Implements the keyboard and joystick state machines, the dead zone arithmetic, and the choice of
 * a backend. Input enters through key, axis, button and pov, is compared with the stored state,
 * and becomes a queued event only when the reported value changes. Readers go through the free
 * functions to the current backend, which is created on first use from the active profile or
 * replaced by selectBackend. The fake namespace feeds the same device classes by hand and does
 * nothing, or returns -1, when another backend is active.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/input/InputCore.h"
#include "platform/time.h"
#include "platform/video/profile.h"

namespace plat::input {

const char* resultName(int32_t r) {
    switch (r) {
        case Ok: return "OK";
        case BufferOverflow: return "BUFFEROVERFLOW";
        case InputLost: return "INPUTLOST";
        case NotAcquired: return "NOTACQUIRED";
        case Failed: return "GENERIC";
        case ObjectNotFound: return "OBJECTNOTFOUND";
        case NoDevice: return "DEVICENOTREG";
        default: return "NOT ENUMRATED ERROR !!!!";
    }
}

// Holds the centre steady inside the zone and stretches the rest over the full half range, so
// there is no jump at the zone's edge. deadZone is in 1/10000 of the half range. With 5000,
// position 60000 is 54465 from the centre in doubled units; less the zone of 32767 that leaves
// 21698, stretched to 43395, and the result is 54465.
int32_t applyDeadZone(int32_t position, int32_t deadZone) {
    position = std::clamp(position, int32_t(0), kAxisMax);
    deadZone = std::clamp(deadZone, int32_t(0), int32_t(10000));
    if (deadZone == 0) return position;
    // Twice the distance from the centre (32767.5), so the halves are whole numbers.
    const int64_t twice = int64_t(position) * 2 - kAxisMax;
    const int64_t half2 = kAxisMax;  // twice the half range
    const int64_t zone2 = half2 * deadZone / 10000;
    const int64_t mag = twice < 0 ? -twice : twice;
    if (mag <= zone2) return kAxisMax / 2;
    if (deadZone >= 10000) return twice < 0 ? 0 : kAxisMax;
    // The divisor cannot be 0 here: a zone of 10000 covers every position and has returned
    // already, and 9999 still leaves 65535 - 65528 = 7. The product needs the 64 bits.
    const int64_t stretched = (mag - zone2) * half2 / (half2 - zone2);
    const int64_t out2 = twice < 0 ? -stretched : stretched;
    // Back from twice-centred units, rounding half away from the centre.
    const int64_t out = (out2 + kAxisMax + (out2 < 0 ? 0 : 1)) / 2;
    return int32_t(std::clamp<int64_t>(out, 0, kAxisMax));
}

namespace detail {

// One counter serves all devices, so events from different queues can be ordered even within the
// same clock tick. The first number is 1.
uint32_t nextSequence() {
    static uint32_t sequence = 0;
    return ++sequence;
}

// --- keyboard ----------------------------------------------------------------------------------

int32_t CoreKeyboard::acquire() {
    // Starts from all keys up: a key already held is unknown until its next key() call. This is
    // also the way back after a lost focus.
    std::memset(_state, 0, sizeof _state);
    _events.clear();
    _lost = false;
    _overflow = false;
    _acquired = true;
    return Ok;
}

int32_t CoreKeyboard::unacquire() {
    std::memset(_state, 0, sizeof _state);
    _events.clear();
    _acquired = false;
    return Ok;
}

int32_t CoreKeyboard::readState(uint8_t state[256]) {
    if (!_acquired) return NotAcquired;
    // Reports the loss without ending the acquisition, so it repeats until readEvents, acquire or
    // unacquire is called.
    if (_lost) return InputLost;
    std::memcpy(state, _state, sizeof _state);
    return Ok;
}

int32_t CoreKeyboard::readEvents(Event* out, int capacity, int& count) {
    count = 0;
    if (!_acquired) return NotAcquired;
    if (_lost) {
        // The loss is reported here once; later calls return NotAcquired until acquire is called
        // again.
        _acquired = false;
        return InputLost;
    }
    while (count < capacity && !_events.empty()) {
        out[count++] = _events.front();
        _events.pop_front();
    }
    // Overflow is told once, together with the older events that did fit. Even a call with
    // capacity 0 uses up the flag.
    const bool overflow = _overflow;
    _overflow = false;
    return overflow ? BufferOverflow : Ok;
}

void CoreKeyboard::key(int scan, bool down) {
    // Input is dropped while the device is not acquired or is lost, so nothing piles up for a
    // later reader.
    if (scan <= 0 || scan > 255 || !_acquired || _lost) return;
    const uint8_t v = down ? 0x80 : 0;
    // Auto-repeat sends further downs for a held key; only real changes become events.
    if (_state[scan] == v) return;
    // Stored before the buffer check, so readState stays right even when the event is dropped. A
    // full queue loses the newest event, not the oldest.
    _state[scan] = v;
    if (int(_events.size()) >= kKeyboardBuffer) {
        _overflow = true;
        return;
    }
    _events.push_back(Event{uint32_t(scan), v, plat::time::tickMs(), nextSequence()});
}

void CoreKeyboard::loseFocus() {
    if (!_acquired) return;
    // Held keys go up without release events, so a reader of events learns of it only from
    // InputLost.
    std::memset(_state, 0, sizeof _state);
    _events.clear();
    _lost = true;
}

// --- joystick ----------------------------------------------------------------------------------

namespace {
// Slots are 4 bytes apart: offset 8 gives slot 2, which readState reports as z, while 9 is no axis
// and gives -1.
int axisSlot(uint32_t offset) { return offset < kOffsetPov0 && offset % 4 == 0 ? int(offset / 4) : -1; }
}  // namespace

// The clamps keep later button and pov indexes inside the fixed arrays, and offsets that name no
// axis are ignored. Axes start at the centre, so an untouched stick reads as at rest.
CoreJoystick::CoreJoystick(std::string name, std::vector<uint32_t> axes, int buttons, int povs, ff::Device* ff)
    : _name(std::move(name)), _buttons(std::clamp(buttons, 0, int(kButtonCount))), _povs(std::clamp(povs, 0, 4)),
      _ff(ff) {
    for (uint32_t a : axes)
        if (int s = axisSlot(a); s >= 0) _hasAxis[s] = true;
    for (int32_t& r : _raw) r = kAxisMax / 2;
}

int32_t CoreJoystick::acquire() {
    // Unlike the keyboard, the stick keeps its axes, buttons and povs, which are tracked even
    // while it is not acquired. The first readState therefore shows the present position.
    _events.clear();
    _overflow = false;
    _acquired = true;
    return Ok;
}

int32_t CoreJoystick::unacquire() {
    _events.clear();
    _acquired = false;
    return Ok;
}

int32_t CoreJoystick::poll() {
    if (!_acquired) return NotAcquired;
    return _failReads ? InputLost : Ok;
}

int32_t CoreJoystick::readState(JoyState& s) {
    if (!_acquired) return NotAcquired;
    if (_failReads) return InputLost;
    int32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = position(i);
    s.x = v[0], s.y = v[1], s.z = v[2], s.rx = v[3], s.ry = v[4], s.rz = v[5];
    s.slider[0] = v[6], s.slider[1] = v[7];
    for (int i = 0; i < 4; ++i) s.pov[i] = _pov[i];
    std::memcpy(s.buttons, _button, sizeof _button);
    return Ok;
}

int32_t CoreJoystick::readEvents(Event* out, int capacity, int& count) {
    count = 0;
    if (!_acquired) return NotAcquired;
    // A failing read keeps both the acquisition and the queue, so the waiting events come out once
    // failReads is cleared.
    if (_failReads) return InputLost;
    while (count < capacity && !_events.empty()) {
        out[count++] = _events.front();
        _events.pop_front();
    }
    const bool overflow = _overflow;
    _overflow = false;
    return overflow ? BufferOverflow : Ok;
}

int32_t CoreJoystick::getRange(uint32_t offset, Range& range) {
    const int s = axisSlot(offset);
    if (s < 0 || !_hasAxis[s]) return ObjectNotFound;
    range = Range{0, kAxisMax};
    return Ok;
}

int32_t CoreJoystick::setDeadZone(uint32_t offset, int32_t deadZone) {
    const int s = axisSlot(offset);
    if (s < 0 || !_hasAxis[s]) return ObjectNotFound;
    if (deadZone < 0 || deadZone > 10000) return Failed;
    // Takes effect at the next read and sends no event, even if the reported position moves;
    // events already queued keep their old values.
    _deadZone[s] = deadZone;
    return Ok;
}

Capabilities CoreJoystick::capabilities() const {
    Capabilities c;
    c.forceFeedback = _ff != nullptr;
    for (bool a : _hasAxis) c.axes += a ? 1 : 0;
    c.buttons = _buttons;
    c.povs = _povs;
    return c;
}

int32_t CoreJoystick::position(int slot) const {
    if (!_hasAxis[slot]) return kAxisMax / 2;
    return applyDeadZone(_raw[slot], _deadZone[slot]);
}

void CoreJoystick::push(uint32_t offset, uint32_t data) {
    if (!_acquired) return;
    // Callers store the new state before calling this, so a dropped event never leaves readState
    // out of date.
    if (int(_events.size()) >= kJoystickBuffer) {
        _overflow = true;
        return;
    }
    _events.push_back(Event{offset, data, plat::time::tickMs(), nextSequence()});
}

void CoreJoystick::axis(uint32_t offset, int32_t raw) {
    const int s = axisSlot(offset);
    if (s < 0 || !_hasAxis[s]) return;
    // Both values are taken after the dead zone, so movement inside it is silent: with a zone of
    // 5000, going from 32767 to 40000 reports 32767 both times.
    const int32_t before = position(s);
    _raw[s] = std::clamp(raw, int32_t(0), kAxisMax);
    const int32_t after = position(s);
    if (after != before) push(offset, uint32_t(after));
}

void CoreJoystick::button(int b, bool down) {
    if (b < 0 || b >= _buttons) return;
    const uint8_t v = down ? 0x80 : 0;
    if (_button[b] == v) return;
    _button[b] = v;
    push(kOffsetButton0 + uint32_t(b), v);
}

void CoreJoystick::pov(int index, uint32_t value) {
    if (index < 0 || index >= _povs || _pov[index] == value) return;
    _pov[index] = value;
    push(kOffsetPov0 + uint32_t(index) * 4, value);
}

// --- backends ----------------------------------------------------------------------------------

Backend::~Backend() = default;

namespace {

class NoneBackend : public Backend {
public:
    const char* name() const override { return "none"; }
    Keyboard* keyboard() override { return nullptr; }
    int joystickCount() override { return 0; }
    Joystick* joystick(int) override { return nullptr; }
};

class FakeBackend : public Backend {
public:
    const char* name() const override { return "fake"; }
    Keyboard* keyboard() override { return &_keyboard; }
    int joystickCount() override { return int(_sticks.size()); }
    Joystick* joystick(int i) override { return i >= 0 && i < int(_sticks.size()) ? _sticks[size_t(i)].get() : nullptr; }
    CoreKeyboard _keyboard;
    std::vector<std::unique_ptr<CoreJoystick>> _sticks;
};

// A function-local static is built on first use, so callers during static initialisation find it
// ready. The reference lets selectBackend replace the backend in place.
std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> b;
    return b;
}

std::unique_ptr<Backend> make(const std::string& name) {
    if (name == "fake") return std::make_unique<FakeBackend>();
    if (name == "sdl") {
        // When SDL gives no backend, the empty one below takes over, as it does for unknown names;
        // the result is never null.
        if (auto b = makeSdlBackend()) return b;
    }
    return std::make_unique<NoneBackend>();
}

FakeBackend* fakeBackend() {
    Backend& b = backend();
    // The name stands in for a type check, so no other backend may call itself "fake" or this cast
    // would be wrong.
    return std::strcmp(b.name(), "fake") == 0 ? static_cast<FakeBackend*>(&b) : nullptr;
}

CoreJoystick* fakeStick(int i) {
    FakeBackend* f = fakeBackend();
    return f && i >= 0 && i < int(f->_sticks.size()) ? f->_sticks[size_t(i)].get() : nullptr;
}

}  // namespace

Backend& backend() {
    std::unique_ptr<Backend>& b = current();
    if (!b) {
        switch (plat::profile::current()) {
            case plat::profile::Profile::Desktop: b = make("sdl"); break;
            case plat::profile::Profile::Test: b = make("fake"); break;
            default: b = make("none"); break;
        }
    }
    return *b;
}

// Null until something has called backend() or selectBackend; use it where asking must not create
// one.
Backend* existingBackend() { return current().get(); }

}  // namespace detail

const char* backendName() { return detail::backend().name(); }
Keyboard* keyboard() { return detail::backend().keyboard(); }
int joystickCount() { return detail::backend().joystickCount(); }
Joystick* joystick(int index) { return detail::backend().joystick(index); }
void selectBackend(const char* name) {
    // The old backend is destroyed before the new one is built, so the two never exist together.
    // Device pointers taken from the old one must not be used after this.
    detail::current().reset();
    detail::current() = detail::make(name ? name : "none");
}

namespace fake {
void keyDown(int scanCode) {
    if (auto* f = detail::fakeBackend()) f->_keyboard.key(scanCode, true);
}
void keyUp(int scanCode) {
    if (auto* f = detail::fakeBackend()) f->_keyboard.key(scanCode, false);
}
void loseFocus() {
    if (auto* f = detail::fakeBackend()) f->_keyboard.loseFocus();
}
// Returns the index that the setters below take. The force feedback device is passed on as a plain
// pointer and stays the caller's.
int attachJoystick(const JoystickDesc& d) {
    auto* f = detail::fakeBackend();
    if (!f) return -1;
    f->_sticks.push_back(std::make_unique<detail::CoreJoystick>(d.name, d.axes, d.buttons, d.povs, d.forceFeedback));
    f->_sticks.back()->setFailReads(d.failReads);
    return int(f->_sticks.size()) - 1;
}
void detachAll() {
    // Destroys the sticks, so pointers from joystick() become invalid and indexes start again at
    // 0.
    if (auto* f = detail::fakeBackend()) f->_sticks.clear();
}
void setAxis(int j, uint32_t offset, int32_t position) {
    if (auto* s = detail::fakeStick(j)) s->axis(offset, position);
}
void setButton(int j, int button, bool down) {
    if (auto* s = detail::fakeStick(j)) s->button(button, down);
}
void setPov(int j, uint32_t value) {
    if (auto* s = detail::fakeStick(j)) s->pov(0, value);
}
void setFailReads(int j, bool fail) {
    if (auto* s = detail::fakeStick(j)) s->setFailReads(fail);
}
}  // namespace fake

}  // namespace plat::input
