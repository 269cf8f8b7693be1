/*
 * Turns keyboard and joystick input into numbered messages for the main window's tree, or for a
 * sink when one is set, and plays force effects on the stick. After DirectInputCreate, each update
 * reads the axes whole, merges the buffered key and button records of both devices by sequence
 * number, and looks them up in the action table. Whatever is pressed stays in a held list, from
 * which releases are matched and which flushInput empties when input is lost. Effect objects are
 * kept in one slot array; they are created once where possible, then started, stopped and
 * unloaded, and are destroyed with the joystick.
 */
#include "app/CDirectInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/GameOptionsRecord.h"
#include "kernel/DebugLogStream.h"
#include "kernel/SimSettings.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/input/ff.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/video/ui.h"

namespace input = plat::input;
namespace ff = plat::ff;

CDirectInput* theDirectInput = nullptr;

namespace {
// Reads the global at each call, so the reader may be created, replaced or removed after
// registration; the result is null while there is none.
PlayerInputDevice* currentDirectInput() { return theDirectInput; }
// The simulation and the cockpit reach the reader through SimUnit/PlayerInputDevice.h; linking
// this library in tells them where it is.
[[maybe_unused]] const bool directInputRegistered = (registerPlayerInputDevice(&currentDirectInput), true);
}  // namespace

namespace {

constexpr uint32_t kKeyboardKind = 0, kJoystickKind = 2;

// Non-zero marks a modifier key. Both scan codes of a case share one mask, so bindings cannot tell
// them apart, and masks combine by OR: 0x11 with 0x22 gives 0x33.
uint8_t modifierMask(uint32_t scan) {
    switch (scan) {
        case 29: case 157: return 0x11;
        case 42: case 54: return 0x22;
        case 56: case 184: return 0x44;
        case 219: case 220: return 0x88;
        default: return 0;
    }
}

bool isButton(uint32_t offset) {
    return offset >= input::kOffsetButton0 && offset < input::kOffsetButton0 + input::kButtonCount;
}

// Keeps the low 16 bits of each half, so negative values survive only if the receiver sign-extends
// them: pack(-5, 10) gives 0x000AFFFB.
intptr_t pack(int low, int high) { return intptr_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16)); }

// One record of a pass, for sorting.
struct PassRecord {
    // The kind keeps a key and a button with equal offsets apart, and the sequence number puts the
    // records of two devices in one order.
    uint32_t kind, offset, data, time, sequence;
};

// One device read at a time; a pass copies what it read into records of its own at once.
input::Event g_events[input::kJoystickBuffer];

// Indexed by Effect, like the tables below. The names are also the keys by which effects are
// looked up in the project file, so changing one here breaks that lookup.
const char* const kEffectNames[CDirectInput::kEffectCount] = {
    "Attack", "AttackWeak", "StallShake", "GEffect", "OutRunway", "Vulcan", "Defa", "Bomb",
    "Land",   "Missile",    "Injured",    "Evl",     "Eil",       "Burner", "Crash", "Spin"};
// First effect object and how many a built-in effect has, and how many a project gives.
constexpr int kFirstObject[CDirectInput::kEffectCount] = {0, 1, 2, 3, 8, 6, 5, 7, 11, 4, 9, 12, 14, 16, 17, 19};
// The runs of slots must not overlap. Spin has the longest, five objects in slots 19 to 23, so the
// slot array needs at least 24 entries.
constexpr int kBuiltInObjects[CDirectInput::kEffectCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 2, 5};
constexpr int kProjectObjects[CDirectInput::kEffectCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 2, 2};

// The arguments give time before level, while the Envelope takes level before time; the swap is
// made in the initializer below.
ff::EffectDesc periodic(ff::Kind kind, uint32_t phase, uint32_t duration, uint32_t period, int32_t direction,
                        uint32_t magnitude, uint32_t attackTime, uint32_t attackLevel, uint32_t fadeTime,
                        uint32_t fadeLevel, bool envelope = true) {
    ff::EffectDesc d;
    d.kind = kind;
    d.phase = phase;
    d.duration = duration;
    d.period = period;
    d.direction[0] = direction;
    d.magnitude = magnitude;
    d.hasEnvelope = envelope;
    d.envelope = ff::Envelope{attackLevel, attackTime, fadeLevel, fadeTime};
    return d;
}

ff::EffectDesc rom(const char* guid, uint32_t duration, uint32_t gain) {
    ff::EffectDesc d;
    d.kind = ff::Kind::Rom;
    d.guid = guid;
    d.duration = duration;
    d.gain = gain;
    d.samplePeriod = 1000;
    d.hasEnvelope = true;
    // Full level with zero ramp times; a caller that wants a ramp replaces the envelope
    // afterwards, as the crash effect does.
    d.envelope = ff::Envelope{10000, 0, 10000, 0};
    return d;
}

ff::EffectDesc wall(int32_t angle) {
    ff::EffectDesc d;
    d.kind = ff::Kind::Wall;
    d.guid = "{E84CD1A1-81FA-11D0-94AB-0080C74C7E95}";
    d.record = {20, 1, 10000, angle, 1500};  // size, inside (outside flag 0), strength, angle, distance
    return d;
}

ff::EffectDesc custom(uint32_t samplePeriod, std::vector<int32_t> samples, uint32_t duration) {
    ff::EffectDesc d;
    d.kind = ff::Kind::Custom;
    d.customSamplePeriod = samplePeriod;
    d.samples = std::move(samples);
    d.duration = duration;
    return d;
}

// Gives 60 samples: a zero, 15 high, 15 low and a tail of 29. At the crash effect's sample period
// of 20000 they fill its duration of 1200000 exactly, so the length and the duration have to
// change together.
std::vector<int32_t> crashSamples() {
    std::vector<int32_t> s{0};
    s.insert(s.end(), 15, 10000);
    s.insert(s.end(), 15, -10000);
    for (int32_t v : {10000, 10000, 10000, 9600, 9600, 9600, 9600, 9600, 4800, 0, -4600, -9400, -1410, -8600, -7300,
                      -5900, -4500, -4300, -2400, -1600, -900, -400, -200, 0, 0, 100, 200, 300, 0})
        s.push_back(v);
    return s;
}

const char* kBuiltInDefault = "Microsoft SideWinder Force Feedback Pro";

}  // namespace

CDirectInput::CDirectInput() { loadResponseCurves(); }

CDirectInput::~CDirectInput() { destroy(); }

// The three getters give the last value update read. A stick axis that is absent or switched off
// reads as centred, while the throttle gives -1, since 0 is a real throttle position.
int CDirectInput::getAileronAxis() const { return _stickPresent && _useStick ? _aileron : 0; }
int CDirectInput::getElevatorAxis() const { return _stickPresent && _useStick ? _elevator : 0; }
int CDirectInput::getThrottleAxis() const { return _throttlePresent && _useThrottle ? _throttle : -1; }

// Reads a slope and an offset for each tenth of an axis's travel, under names from A_Ail_10 to
// A_Ail_100 and alike for the others. The defaults, slope 1 and offset 0, leave the axis unshaped.
void CDirectInput::loadResponseCurves() {
    static const char* const axes[3] = {"Ail", "Elev", "Rud"};
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 10; ++i) {
            const std::string band = std::string(axes[a]) + "_" + std::to_string((i + 1) * 10);
            const float slope = readSimSettingFloat("Joystick", ("A_" + band).c_str(), 1.0f);
            const float offset = readSimSettingFloat("Joystick", ("B_" + band).c_str(), 0.0f);
            // A coefficient that is not a number would turn every value into garbage.
            _curveA[a][i] = std::isfinite(slope) ? slope : 1.0f;
            _curveB[a][i] = std::isfinite(offset) ? offset : 0.0f;
        }
}

int CDirectInput::curve(int axis, int v) const {
    // 100 would give band 10, one past the table, so it passes unshaped; -100 still falls in band
    // 9.
    if (axis < 0 || axis > 2 || v >= 100 || v < -100) return v;
    // Mirrors the curve about zero. With slope 0.5 and offset 10 in band 3, 37 gives 28.5 and so
    // 28, and -37 gives -28. The -1 puts -10 in band 0, while +10 starts band 1.
    const int band = v >= 0 ? v / 10 : (-v - 1) / 10;
    const double a = _curveA[axis][band], b = _curveB[axis][band];
    const double shaped = v >= 0 ? double(v) * a + b : double(v) * a - b;
    return int(std::clamp(std::trunc(shaped), -100.0, 100.0));
}

// --- devices -----------------------------------------------------------------------------------

bool CDirectInput::DirectInputCreate() {
    // A second call changes nothing; after destroy the devices can be opened again.
    if (_created) return true;
    _heldHead = _heldTail = -1;
    _heldFree = -1;
    // Chains all slots into the free list, running backwards so that slot 0 is handed out first
    // and the last slot ends the chain.
    for (int i = kHeldCapacity - 1; i >= 0; --i) _held[i].next = _heldFree, _heldFree = i;
    _created = true;
    _keyboard = input::keyboard();
    for (int i = 0, n = input::joystickCount(); i < n && !_joystick; ++i)
        if (input::Joystick* j = input::joystick(i); j && initJoystick(*j)) _joystick = j;
    // To the log, not stdout: programs that embed the app (the benchmarks) own their stdout.
    plat::log::info("input: %s; joystick %s", _keyboard ? "keyboard" : "no keyboard",
                _joystick ? _joystick->productName().c_str() : "none");
    // Needs _created set already, as setActive returns at once without it.
    setActive(true);
    return true;
}

// Reads what the stick has and resets the axis values. A range that cannot be read is left empty,
// which readAxes takes as an axis to skip. The key map and the force feedback depend on the
// product name, so both are set up here as well.
bool CDirectInput::initJoystick(input::Joystick& j) {
    _joystick = &j;
    _stickPresent = true;
    _throttlePresent = _rudderPresent = false;
    _rangeX = _rangeY = _rangeZ = _rangeR = input::Range{};
    if (j.getRange(input::kOffsetX, _rangeX) != input::Ok) _rangeX = {};
    j.setDeadZone(input::kOffsetX, 2500);
    if (j.getRange(input::kOffsetY, _rangeY) != input::Ok) _rangeY = {};
    j.setDeadZone(input::kOffsetY, 2500);
    // The throttle counts as present only when its range can be read; the getter and the key
    // dispatch rely on this flag.
    if (j.getRange(input::kOffsetZ, _rangeZ) == input::Ok) _throttlePresent = true;
    else _rangeZ = {};
    // The rudder's bounds and dead zone come from the first slider when it has one; its
    // position is then read from that slider too, so bounds and value belong to one axis.
    if (j.getRange(input::kOffsetSlider0, _rangeR) == input::Ok) {
        _rudderPresent = true;
        _rudderOffset = input::kOffsetSlider0;
        j.setDeadZone(input::kOffsetSlider0, 2500);
    } else if (j.getRange(input::kOffsetRz, _rangeR) == input::Ok) {
        _rudderPresent = true;
        _rudderOffset = input::kOffsetRz;
        j.setDeadZone(input::kOffsetRz, 2500);
    } else {
        _rangeR = {};
    }
    loadJoystickKeyMap(j.productName());
    _aileron = _elevator = _rudder = 0;
    _throttle = 0;
    // This is the centred value, so a hat at rest sends nothing on the first pass.
    _lastHat = 0xFFFF;
    if (j.capabilities().forceFeedback) initForceFeedback(j);
    return true;
}

void CDirectInput::initForceFeedback(input::Joystick& j) {
    _ff = j.forceFeedback();
    if (!_ff) return;
    _ffPresent = true;
    const std::string builtIn = readSimSettingString("Joystick", "BuiltInEffectsDevice", kBuiltInDefault);
    // Only the device named in the settings, compared without regard to case, gets the effects
    // built in code; any other stick takes its effects from the project file.
    _builtIn = plat::crt::stricmp(j.productName().c_str(), builtIn.c_str()) == 0;
    if (!_builtIn) {
        _project = std::make_unique<ff::Project>(ff::Project::load(plat::sys::programDir() + "/vexaforce.ifr"));
        debugTrace("initJoystick() -- %s%s", j.productName().c_str(),
                   _project->empty() ? " Effects File not loaded !!!" : " Effects File was loaded !!!");
    }
    // Leaves _ffPresent set, so effects can still be created later, when startEffect finds them
    // missing.
    if (_ff->setGain(10000) != 0) return;
    _ff->setAutocenter(true);
    createAllEffects();
}

// Unloads the effects, destroys them, and only then lets the device go and clears the slots. An
// object that stands in several slots is destroyed at its first one only.
void CDirectInput::releaseJoystick() {
    if (_joystick && _ffPresent) unloadAllEffects();
    // The device outlives this object (it is the joystick's): the effects made on it go back,
    // or every new input object would leave its set behind on it.
    if (_ff)
        for (int i = 0; i < kEffectObjects; ++i)
            if (_objects[i] && std::find(_objects, _objects + i, _objects[i]) == _objects + i) _ff->destroyEffect(_objects[i]);
    if (_joystick) _joystick->unacquire();
    _joystick = nullptr;
    _stickPresent = _throttlePresent = _rudderPresent = false;
    _ff = nullptr;
    _ffPresent = false;
    for (ff::Effect*& e : _objects) e = nullptr;
}

void CDirectInput::destroy() {
    if (!_created) return;
    // The devices are let go before the flush, so its pass reads nothing new, but keys and buttons
    // still held get their release messages. _created stays set until then because update needs
    // it.
    if (_keyboard) _keyboard->unacquire();
    _keyboard = nullptr;
    releaseJoystick();
    flushInput(1);
    _created = false;
}

void CDirectInput::setActive(bool active) {
    if (!_created) return;
    // Has to be set before unacquire: the flush in there runs update, which must not read devices
    // that were just given up.
    _active = active;
    if (active) acquire(true, true);
    else unacquire(true, true);
}

void CDirectInput::acquire(bool keyboard, bool joystick) {
    if (keyboard && _keyboard) {
        // Keys may have changed while the keyboard was not ours, so the old snapshot is dropped.
        std::memset(_keyState, 0, sizeof _keyState);
        _keyboard->acquire();
    }
    if (joystick && _joystick) _joystick->acquire();
}

void CDirectInput::unacquire(bool keyboard, bool joystick) {
    std::memset(_keyState, 0, sizeof _keyState);
    if (keyboard && _keyboard) _keyboard->unacquire();
    if (joystick && _joystick) _joystick->unacquire();
    // No release events arrive from a device that is not acquired, so everything held is released
    // here; otherwise a key would stay down for the simulation.
    flushInput(1);
}

void CDirectInput::setControlPreferences(bool stick, bool throttle, bool rudder, bool forceFeedback, int deadZone) {
    const bool was = _useForceFeedback;
    _useStick = stick, _useThrottle = throttle, _useRudder = rudder, _useForceFeedback = forceFeedback;
    _deadZone = deadZone;
    if (!_ffPresent) return;
    // Only a change of the preference touches the effects, so calling this again with the same
    // values leaves running effects alone.
    if (forceFeedback && !was) createAllEffects();
    else if (!forceFeedback && was) unloadAllEffects();
}

void CDirectInput::getDeviceCapabilities(int32_t out[4]) const {
    if (!out) return;
    // The order is stick, throttle, rudder, force feedback, each 0 or 1. Presence is reported
    // whatever the preferences say.
    out[0] = _stickPresent, out[1] = _throttlePresent, out[2] = _rudderPresent, out[3] = _ffPresent;
}

int CDirectInput::readKeyboardState(uint8_t* buffer) {
    if (!_keyboard || !buffer) return 0;
    return _keyboard->readState(buffer) == input::Ok ? 1 : 0;
}

// Tries the key-map files in the order the search returns them and stops at the first that fits
// the product name. When none fits, the default table keeps its bindings.
void CDirectInput::loadJoystickKeyMap(const std::string& productName) {
    const std::string folder = appPaths().actionDataPath + "\\Joy\\";
    std::vector<std::string> files = plat::fs::findFiles(folder + "*.JOY");
    ActionRecord* defaults = GameOptionsRecord::defaultTable();
    for (std::string name : files) {
        if (name.size() > 259) name.resize(259);
        // Keeps only the last path component, so the file is opened from the map folder whether or
        // not the search returned a path.
        const size_t slash = name.find_last_of("/\\");
        std::string text;
        if (!plat::fs::readFile(folder + (slash == std::string::npos ? name : name.substr(slash + 1)), text)) {
            plat::dbg::debugOut("CDirectInput::loadJoystickKeyMap -- couldn't open joy-file\n");
            return;
        }
        if (parseJoystickKeyMap(text, productName, defaults)) return;
    }
}

bool CDirectInput::parseJoystickKeyMap(const std::string& text, const std::string& productName, ActionRecord* defaults) {
    size_t at = 0;
    auto nextLine = [&](std::string& line) {
        if (at >= text.size()) return false;
        // A line is cut after 254 characters and the rest is read as the next line, which in the
        // body would count as another button.
        const size_t end = std::min(text.find('\n', at), std::min(text.size(), at + 254));
        line.assign(text, at, end - at);
        at = end < text.size() && text[end] == '\n' ? end + 1 : end;
        while (!line.empty() && std::strchr(" \t\r\n", line.back())) line.pop_back();
        return true;
    };
    std::string line;
    if (!nextLine(line) || productName.find(line.c_str()) == std::string::npos) return false;
    // The old bindings are cleared only after the name has matched, so a file for another stick
    // leaves the table untouched.
    for (int i = 0; i < GameOptionsRecord::kActionCount; ++i) defaults[i].joystick = -1;
    for (int button = 0; nextLine(line); ++button) {
        bool ok = false;
        const int32_t k = plat::crt::parseInt(line.c_str(), &ok);
        // An unreadable or out-of-range number binds nothing, but the line still counts as a
        // button.
        if (ok && k >= 1 && k <= GameOptionsRecord::kActionCount) defaults[k - 1].joystick = button;
    }
    return true;
}

// --- messages ----------------------------------------------------------------------------------

void CDirectInput::send(uint32_t code, int low, int high) {
    // A sink replaces the window tree altogether. With neither a sink nor a main window the
    // message is dropped.
    if (_sink) _sink(kInputMessage, code, pack(low, high));
    else if (theMainWindow && theMainWindow->handle()) theMainWindow->sendToTree(int(kInputMessage), intptr_t(code), pack(low, high));
}

void CDirectInput::sendButton(uint32_t data, uint32_t button) {
    if (_sink) _sink(kButtonMessage, data, intptr_t(button));
    else if (theMainWindow && theMainWindow->handle()) theMainWindow->sendToTree(int(kButtonMessage), intptr_t(data), intptr_t(button));
}

bool CDirectInput::foreground() const {
    // A callback, when set, decides alone. Otherwise a minimized main window never counts, and
    // having no active window at all counts as foreground.
    if (_foreground) return _foreground();
    if (!theMainWindow || !theMainWindow->handle()) return false;
    auto* main = static_cast<plat::ui::Handle>(theMainWindow->handle());
    if (plat::ui::isIconic(main)) return false;
    plat::ui::Handle active = plat::ui::getActiveWindow();
    return !active || active == main;
}

// --- the pass ----------------------------------------------------------------------------------

int CDirectInput::axisValue(int32_t position, const input::Range& r, int kind) const {
    // The span must not be zero, which readAxes checks before calling. With bounds 0 and 1000,
    // position 750 gives 50 as aileron, -50 as elevator and 25 as throttle.
    const int32_t span = r.max - r.min;
    switch (kind) {
        case 0: return plat::crt::mulDiv(position, 200, span) - 100;    // aileron, rudder
        case 1: return plat::crt::mulDiv(position, -200, span) + 100;   // elevator: forward is positive
        default: return plat::crt::mulDiv(position, -100, span) + 100;  // throttle
    }
}

bool CDirectInput::readAxes() {
    input::JoyState s;
    // On failure the last values stay and no message goes out.
    if (_joystick->poll() < 0 || _joystick->readState(s) != input::Ok) return false;
    // An axis without a range (its bounds are equal) cannot be scaled and sends nothing.
    if (_useStick) {
        if (_rangeX.max != _rangeX.min) {
            const int v = curve(0, axisValue(s.x, _rangeX, 0));
            if (v != _aileron) {
                _aileron = v;
                // One message carries both stick axes. When both change in a pass, this one still
                // holds the old elevator and a second follows with the new one.
                send(1, _aileron, _elevator);
            }
        }
        if (_rangeY.max != _rangeY.min) {
            const int v = curve(1, axisValue(s.y, _rangeY, 1));
            if (v != _elevator) {
                _elevator = v;
                send(1, _aileron, _elevator);
            }
        }
    }
    // Throttle and rudder messages carry the elevator in their high half, as 0 when the stick is
    // switched off.
    const int elevator = _useStick ? _elevator : 0;
    if (_useThrottle && _throttlePresent && _rangeZ.max != _rangeZ.min) {
        const int v = axisValue(s.z, _rangeZ, 2);
        if (v != _throttle) {
            _throttle = v;
            send(9, _throttle, elevator);
        }
    }
    if (_useRudder && _rudderPresent && _rangeR.max != _rangeR.min) {
        const int32_t position = _rudderOffset == input::kOffsetSlider0 ? s.slider[0] : s.rz;
        const int v = curve(2, axisValue(position, _rangeR, 0));
        if (v != _rudder) {
            _rudder = v;
            send(10, _rudder, elevator);
        }
    }
    if (_useStick) {
        // Only the low 16 bits count, so a centred hat reported as -1 reads as 0xFFFF.
        const uint16_t hat = uint16_t(s.pov[0] & 0xFFFF);
        if (hat != _lastHat) {
            switch (hat) {
                case 0: send(31, 1, 0); break;
                case 9000: send(28, 1, 0); break;
                case 18000: send(32, 0xFFFF, 0); break;
                case 27000: send(29, 0xFFFF, 0); break;
                // The direction left is not looked up: centring ends all four.
                case 0xFFFF:
                    send(32, 0, 0);
                    send(28, 0, 0);
                    send(31, 0, 0);
                    send(29, 0, 0);
                    break;
                // Diagonals send nothing, but are remembered as the last position.
                default: break;
            }
            _lastHat = hat;
        }
    }
    return true;
}

// Runs one input pass and returns the gate change it applied, 0 for none. Dispatching may call
// back into flushInput and so into this method again, which is why the code below copies records
// and saves links before it dispatches. While inactive it reads no device but still applies the
// pending gate change.
int CDirectInput::update() {
    ++_polls;
    // The bindings may have changed since the last pass (the controls screen, a key-map file).
    _buttonActionsRead = false;
    if (_active && _created) {
        // The pass's own records: a flush from inside one of its dispatches (pause, a message
        // box) runs a pass of its own, which must not overwrite these.
        PassRecord records[input::kKeyboardBuffer + input::kJoystickBuffer];
        int count = 0;
        if (_keyboard) {
            _keyboard->readState(_keyState);
            int got = 0;
            const int32_t r = _keyboard->readEvents(g_events, input::kKeyboardBuffer, got);
            if (r == input::InputLost || r == input::NotAcquired) {
                // The keyboard is taken again now and its events are read from the next pass on.
                acquire(true, false);
                got = 0;
            }
            for (int i = 0; i < got; ++i)
                records[count++] = PassRecord{kKeyboardKind, g_events[i].offset, g_events[i].data, g_events[i].timeMs,
                                             g_events[i].sequence};
        }
        if (_joystick) {
            // A failed state read still has the buffered read after it, whose failure acquires
            // the stick again: a stick lost once would otherwise stay lost.
            readAxes();
            int got = 0;
            const int32_t r = _joystick->readEvents(g_events, input::kJoystickBuffer, got);
            if (r < 0) {
                _joystick->acquire();
                got = 0;
            }
            for (int i = 0; i < got; ++i)
                records[count++] = PassRecord{kJoystickKind, g_events[i].offset, g_events[i].data, g_events[i].timeMs,
                                             g_events[i].sequence};
        }
        // Merges keys and buttons into the order in which they happened; the code below needs a
        // modifier's press before the key it modifies.
        std::sort(records, records + count, [](const PassRecord& a, const PassRecord& b) { return a.sequence < b.sequence; });
        for (int i = 0; i < count; ++i) {
            const PassRecord& p = records[i];
            const bool pressed = (p.data & 0x80) != 0;
            if (p.kind == kJoystickKind && !isButton(p.offset)) continue;  // the axes were read whole
            // Only presses enter the held list, so an equal record there means a repeated press. A
            // release differs in its data and passes.
            bool duplicate = false;
            for (int h = _heldHead; h >= 0; h = _held[h].next)
                if (_held[h].kind == p.kind && _held[h].offset == p.offset && _held[h].data == p.data) duplicate = true;
            if (duplicate) continue;
            Held rec{p.kind, p.offset, p.data, p.time, p.sequence, -1, 0};
            if (p.kind == kKeyboardKind) {
                const uint8_t mask = modifierMask(p.offset);
                if (pressed) {
                    if (mask) {
                        // A modifier sends no message of its own; it is held and adds its bits to
                        // the keys pressed after it.
                        _modifiers |= mask;
                        rec.mask = _modifiers;
                        heldAppend(rec);
                    } else {
                        // Remembers the modifiers at the time of the press, so the release finds
                        // the same binding even if they have changed since.
                        rec.mask = _modifiers;
                        heldAppend(rec);
                        dispatchKeyEvent(true, rec, rec.mask);
                    }
                    continue;
                }
                // The list is singly linked, so the walk keeps the previous entry for heldRemove.
                int prev = -1, h = _heldHead;
                while (h >= 0 && !(_held[h].kind == kKeyboardKind && _held[h].offset == p.offset)) prev = h, h = _held[h].next;
                // The press is not known: it was released along with its modifier or emptied by a
                // flush, and its release message must not go out twice.
                if (h < 0) continue;
                if (!mask) {
                    // Copied because heldRemove returns the slot to the pool, and a flush during
                    // the dispatch may use it again.
                    const Held found = _held[h];
                    heldRemove(h, prev);
                    dispatchKeyEvent(false, found, found.mask);
                    continue;
                }
                if ((_modifiers & mask) == mask) _modifiers &= uint8_t(~mask);
                heldRemove(h, prev);
                // Keys pressed under this modifier are released with it. A release whose
                // dispatch flushed the input has emptied the list this walk follows: it ends.
                int before = prev;
                const int flushes = _flushCount;
                for (int k = before >= 0 ? _held[before].next : _heldHead; k >= 0 && _flushCount == flushes;) {
                    // Saved before the removal, which turns this link into a free-list link.
                    const int next = _held[k].next;
                    // Example: a key pressed under mask 0x22 is released here when that modifier
                    // goes up; its own later release then finds no entry.
                    if (_held[k].kind == kKeyboardKind && !modifierMask(_held[k].offset) && (_held[k].mask & mask) == mask) {
                        const Held found = _held[k];
                        heldRemove(k, before);
                        dispatchKeyEvent(false, found, found.mask);
                    } else {
                        before = k;
                    }
                    k = next;
                }
                continue;
            }
            if (!isButton(p.offset)) continue;
            const uint32_t button = p.offset - input::kOffsetButton0;
            if (pressed) {
                // Held before the dispatch, so a flush from inside it finds the button and sends
                // its release.
                heldAppend(rec);
                dispatchButtonEvent(p.data, button);
                continue;
            }
            int prev = -1, h = _heldHead;
            while (h >= 0 && !(_held[h].kind == kJoystickKind && _held[h].offset == p.offset)) prev = h, h = _held[h].next;
            if (h < 0) continue;
            heldRemove(h, prev);
            dispatchButtonEvent(0, button);
        }
    }
    // Gate changes asked for during the pass take effect here, so the messages of one pass meet
    // the same gate.
    const int change = _pendingGate;
    if (change != 0) {
        _gate += change;
        _pendingGate = 0;
    }
    return change;
}

void CDirectInput::dispatchKeyEvent(bool pressed, const Held& record, uint8_t mask) {
    if (!foreground()) return;
    const ActionRecord* entry = nullptr;
    // The first entry with this scan code and exactly these modifiers wins; a key with an extra
    // modifier down does not fall back to the plain binding.
    for (const ActionRecord& a : theGameOptions().actions)
        if (uint32_t(a.scanCode()) == record.offset && a.modifiers() == mask) {
            entry = &a;
            break;
        }
    if (!entry) return;
    const int code = pressed ? entry->pressCode : entry->releaseCode;
    if (code == 0) return;
    const bool stick = _stickPresent && _useStick, throttle = _throttlePresent && _useThrottle,
               rudder = _rudderPresent && _useRudder;
    // Keys bound to an axis are ignored while the real axis is present and switched on, or the two
    // would overwrite each other.
    if ((code == 2 || code == 3) && stick) return;
    if ((code == 5 || code == 6 || code == 9) && throttle) return;
    if (code == 10 && rudder) return;
    const int low = pressed ? entry->pressLow : entry->releaseLow;
    const int high = pressed ? entry->pressHigh : entry->releaseHigh;
    // A key sets one axis only, so the other comes from the last key value and the message carries
    // both. These two codes return before the gate check and pass even when it is closed.
    if (code == 2) {
        _keyStickX = low;
        send(1, _keyStickX, _keyStickY);
        return;
    }
    if (code == 3) {
        _keyStickY = high;
        send(1, _keyStickX, _keyStickY);
        return;
    }
    // Below 1 the gate is closed, and of the codes that get this far only these three pass.
    if (_gate < 1 && code != 146 && code != 147 && code != 152) return;
    // Codes 155 and 156 each set one half of code 154, which goes out with both, so two keys can
    // be held together without one cancelling the other.
    if (code == 155) {
        _half1 = low;
        send(154, _half1, _half2);
    } else if (code == 156) {
        _half2 = high;
        send(154, _half1, _half2);
    } else {
        send(uint32_t(code), low, high);
    }
}

void CDirectInput::dispatchButtonEvent(uint32_t data, uint32_t button) {
    if (!foreground()) return;
    // The raw button goes out first, whether or not an action is bound to it.
    sendButton(data, button);
    const ActionRecord* actions = theGameOptions().actions;
    const ActionRecord* found = nullptr;
    if (button < uint32_t(kButtonSlots)) {
        if (!_buttonActionsRead) {
            std::fill(std::begin(_buttonAction), std::end(_buttonAction), int16_t(-1));
            // Runs backwards so that of several actions on one button the lowest index is written
            // last and wins, as in the linear search below. The table is rebuilt at most once a
            // pass.
            for (int i = GameOptionsRecord::kActionCount - 1; i >= 0; --i)
                if (actions[i].joystick >= 0 && actions[i].joystick < kButtonSlots)
                    _buttonAction[actions[i].joystick] = int16_t(i);
            _buttonActionsRead = true;
        }
        if (_buttonAction[button] >= 0) found = &actions[_buttonAction[button]];
    } else {
        for (int i = 0; i < GameOptionsRecord::kActionCount && !found; ++i)
            if (actions[i].joystick == int32_t(button)) found = &actions[i];
    }
    if (!found) return;
    // Non-zero data means a press; releases are passed in as 0.
    const int code = data ? found->pressCode : found->releaseCode;
    if (code == 0) return;
    send(uint32_t(code), data ? found->pressLow : found->releaseLow, data ? found->pressHigh : found->releaseHigh);
}

// Empties the held list. With dispatch equal to 1 each held key and button gets its release
// message; with another value they are dropped silently. The pass run first takes in what the
// devices have buffered, so old presses do not turn up after the flush.
void CDirectInput::flushInput(int dispatch) {
    // Lets the modifier walk in update notice that its list was emptied beneath it.
    ++_flushCount;
    const int gate = _gate, pending = _pendingGate;
    // The extra pass runs with the gate closed and no pending change, so most key actions are held
    // back and nothing is added to the gate; both values are put back afterwards.
    _gate = _pendingGate = 0;
    update();
    _gate = gate, _pendingGate = pending;
    while (_heldHead >= 0) {
        const int h = _heldHead;
        // Copied and removed before the dispatch, and the loop starts from the head each time, so
        // a nested flush cannot release an entry twice.
        const Held rec = _held[h];
        heldRemove(h, -1);
        if (dispatch != 1) continue;
        if (rec.kind == kKeyboardKind) {
            // Modifiers sent no press, so they send no release either.
            if (!modifierMask(rec.offset)) dispatchKeyEvent(false, rec, rec.mask);
        } else if (isButton(rec.offset)) {
            dispatchButtonEvent(0, rec.offset - input::kOffsetButton0);
        }
    }
    _modifiers = 0;
    if ((theMainWindow && theMainWindow->handle()) || _sink) {
        send(27, 0xFFFF, 0xFFFB);
        // A hat still pushed now differs from the last position and is sent again on the next
        // pass.
        _lastHat = 0xFFFF;
    }
}

// Zero opens the gate to 1 at once. Any other delta adds up until the end of the next pass, and
// the value returned is the gate still in force: with the gate at 1, a delta of -1 returns 1, and
// keys are held back only after that pass.
int CDirectInput::adjustInputGate(int delta) {
    if (delta == 0) {
        _gate = 1;
        return 1;
    }
    _pendingGate += delta;
    return _gate;
}

// --- the held list (a fixed pool: a pass allocates nothing) -------------------------------------

void CDirectInput::heldAppend(const Held& h) {
    if (_heldFree < 0) return;  // every key and button is already held
    const int i = _heldFree;
    // Read before the slot is overwritten, because the free list runs through the same link field.
    _heldFree = _held[i].next;
    _held[i] = h;
    _held[i].next = -1;
    if (_heldTail >= 0) _held[_heldTail].next = i;
    else _heldHead = i;
    _heldTail = i;
}

// The previous index must be the entry just before this one, or -1 for the head; a wrong one would
// cut entries out of the list. The slot goes to the front of the free list and is the next to be
// reused.
void CDirectInput::heldRemove(int index, int previous) {
    const int next = _held[index].next;
    if (previous >= 0) _held[previous].next = next;
    else _heldHead = next;
    if (_heldTail == index) _heldTail = previous;
    _held[index].next = _heldFree;
    _heldFree = index;
}

// --- force feedback ----------------------------------------------------------------------------

bool CDirectInput::effectMissing(Effect e) const {
    const int first = kFirstObject[e];
    // An effect of two objects is whole only when both exist; Spin is judged by its first object
    // alone.
    const bool pair = kProjectObjects[e] == 2 && e != Spin;
    return !_objects[first] || (pair && !_objects[first + 1]);
}

// Describes the effect's forces first and then creates one device object for each. The first
// failure ends it with false, and slots filled before that keep their objects.
bool CDirectInput::buildBuiltIn(Effect e) {
    using K = ff::Kind;
    std::vector<ff::EffectDesc> d;
    switch (e) {
        case Attack: d.push_back(periodic(K::Sine, 0, 2000000, 300000, 9000, 10000, 0, 0, 2000000, 0)); break;
        case AttackWeak: d.push_back(periodic(K::Sine, 0, 2000000, 200000, 9000, 7000, 0, 0, 2000000, 0)); break;
        case StallShake: d.push_back(periodic(K::Sine, 0, ff::kInfinite, 125000, 4500, 10000, 3500000, 0, 250000, 0)); break;
        case GEffect: {
            ff::EffectDesc g;
            g.kind = K::Spring;
            g.polar = false;
            // The conditions go by axis: X without a coefficient, so the spring pulls on Y only.
            ff::Condition x, y;
            y.positiveCoefficient = y.negativeCoefficient = 10000;
            g.conditions.push_back(x);
            g.conditions.push_back(y);
            d.push_back(g);
            break;
        }
        case OutRunway: d.push_back(rom("{E84CD1A3-81FA-11D0-94AB-0080C74C7E95}", ff::kInfinite, 100)); break;
        case Vulcan: d.push_back(rom("{E84CD1AC-81FA-11D0-94AB-0080C74C7E95}", ff::kInfinite, 100)); break;
        case Defa: d.push_back(rom("{E84CD1BE-81FA-11D0-94AB-0080C74C7E95}", ff::kInfinite, 100)); break;
        case Bomb: d.push_back(rom("{E84CD1AA-81FA-11D0-94AB-0080C74C7E95}", 1000, 100)); break;
        case Land: d.push_back(rom("{E84CD1AB-81FA-11D0-94AB-0080C74C7E95}", 1000, 100)); break;
        case Missile: d.push_back(rom("{E84CD1BD-81FA-11D0-94AB-0080C74C7E95}", 1000, 100)); break;
        case Injured:
            // Two endless waves in different directions, without envelopes. StopInjured has to
            // stop both.
            d.push_back(periodic(K::Square, 0, ff::kInfinite, 700000, 9000, 10000, 0, 0, 0, 0, false));
            d.push_back(periodic(K::Sine, 0, ff::kInfinite, 300000, 0, 7000, 0, 0, 0, 0, false));
            break;
        // Two walls at opposite angles, 0 and 18000, close the axis from both sides; the other
        // lock does the same a quarter turn away.
        case EvlLock: d = {wall(0), wall(18000)}; break;
        case EilLock: d = {wall(9000), wall(27000)}; break;
        case Burner:
            // 45 samples at a period of 10000 fill the duration of 450000 exactly.
            d.push_back(custom(10000,
                               {0,     3800,  3700,  4700,  4700,  5700,  5700,  6700,  6700,  7800,  7800,  7700,
                                7700,  7700,  7700,  7700,  7700,  7700,  7500,  7600,  7600,  7700,  7700,  7600,
                                4800,  0,     -4600, -7400, -1410, -8600, -7300, -5700, -4500, -4300, -2400, -1600,
                                -700,  -400,  -200,  0,     0,     100,   200,   300,   0},
                               450000));
            break;
        case Crash: {
            d.push_back(custom(20000, crashSamples(), 1200000));
            ff::EffectDesc r = rom("{E84CD1A3-81FA-11D0-94AB-0080C74C7E95}", 1500000, 10000);
            // Replaces the flat envelope, so the rumble rises from level 0 over 200000.
            r.envelope = ff::Envelope{0, 200000, 0, 0};
            d.push_back(r);
            break;
        }
        case Spin:
            for (int32_t dir : {0, 3500, 7000, 10500, 14000})
                d.push_back(periodic(K::Triangle, 18000, ff::kInfinite, 300000, dir, 10000, 0, 0, 0, 0, false));
            break;
        default: return false;
    }
    const int first = kFirstObject[e];
    // Each effect owns its run of object slots; never write into the next effect's.
    for (size_t i = 0; i < d.size() && int(i) < kBuiltInObjects[e]; ++i) {
        ff::Effect* made = nullptr;
        if (_ff->createEffect(d[i], made) != 0 || !made) {
            debugTrace("Create%s() -- FAILED : %s", kEffectNames[e], "GENERIC");
            return false;
        }
        _objects[first + int(i)] = made;
    }
    // Changed on the finished object: its description is read back, the sample period goes from
    // 1000 to 4000, and the whole description is set again.
    if (e == Vulcan) {
        ff::EffectDesc v = _objects[first]->desc();
        v.samplePeriod = 4000;
        _objects[first]->setParameters(v);
    }
    return true;
}

void CDirectInput::createEffect(Effect e) {
    if (e < 0 || e >= kEffectCount || !_joystick || !_ffPresent || !_ff) return;
    if (_builtIn) {
        buildBuiltIn(e);
        return;
    }
    if (!_project) return;
    std::vector<ff::Effect*> made = _project->createEffects(*_ff, kEffectNames[e]);
    if (made.empty()) return;
    const int first = kFirstObject[e];
    for (int i = 0; i < kProjectObjects[e] && i < int(made.size()); ++i) _objects[first + i] = made[size_t(i)];
    // Marks the effect so that startEffect does not download it again; unloadAllEffects clears the
    // mark.
    _downloaded[e] = 1;
}

void CDirectInput::createAllEffects() {
    for (int& d : _downloaded) d = 0;
    // Effects from a project file are not made ahead: the first startEffect creates each one.
    if (!_builtIn) return;
    // Each effect is made once on its device: a reset (every mission start and end, every
    // change of control) only unloads them, and a start downloads them again. Making them anew
    // each time left the old ones on the device, never freed.
    for (Effect e : {Vulcan, Missile, Bomb, Burner, StallShake, Attack, AttackWeak, OutRunway, Crash, Spin, Land, Injured,
                     GEffect, Defa, EvlLock, EilLock})
        if (effectMissing(e)) createEffect(e);
}

// The objects stay in their slots and can be started again; only destroying the joystick's set
// removes them. Returns 0 without a joystick, otherwise 1.
int CDirectInput::unloadAllEffects() {
    if (!_joystick) return 0;
    for (int& d : _downloaded) d = 0;
    if (_ffPresent)
        for (ff::Effect* o : _objects)
            if (o) o->unload();
    _outRunway = false;
    return 1;
}

void CDirectInput::startEffect(Effect e) {
    if (!_ffPresent || !_useForceFeedback) return;
    // Covers project effects on their first use and built-in ones whose creation failed earlier.
    // If the object still cannot be made, the start is given up quietly.
    if (effectMissing(e)) {
        unloadAllEffects();
        createEffect(e);
        if (effectMissing(e)) return;
    }
    const int first = kFirstObject[e];
    const int n = (kProjectObjects[e] == 2 && e != Spin) ? 2 : 1;
    // Only project effects are downloaded explicitly, once after each unload; built-in ones go
    // straight to start.
    if (!_builtIn && !_downloaded[e]) {
        for (int i = 0; i < n; ++i) _objects[first + i]->download();
        _downloaded[e] = 1;
    }
    bool failed = false;
    for (int i = 0; i < n; ++i) failed |= _objects[first + i]->start(1, 0) != 0;
    if (failed) {
        debugTrace("Start %s -- FAILED : ", kEffectNames[e]);
        // One object failing is enough: everything is unloaded and the effect is started once
        // more, without checking the second result.
        unloadAllEffects();
        for (int i = 0; i < n; ++i) _objects[first + i]->start(1, 0);
    }
}

// Returns 1 when stopped or when there is nothing to stop, and 0 only when the device refuses.
int CDirectInput::stopEffect(Effect e) {
    if (e < 0 || e >= kEffectCount || !_joystick || !_ffPresent) return 1;
    ff::Effect* o = _objects[kFirstObject[e]];
    if (!o) return 1;
    return o->stop() == 0 ? 1 : 0;
}

int CDirectInput::StopInjured() {
    if (!_joystick || !_ffPresent) return 1;
    ff::Effect* a = _objects[kFirstObject[Injured]];
    ff::Effect* b = _objects[kFirstObject[Injured] + 1];
    const bool first = !a || a->stop() == 0;
    // When the first wave cannot be stopped, the second is not tried.
    if (!first) return 0;
    return !b || b->stop() == 0 ? 1 : 0;
}

void CDirectInput::StartOutRunway() {
    // Callers may repeat this while the condition lasts; the flag keeps the effect from starting
    // over each time.
    if (_outRunway) return;
    _outRunway = true;
    startEffect(OutRunway);
}

int CDirectInput::StopOutRunway() {
    if (!_outRunway) return 1;
    _outRunway = false;
    return stopEffect(OutRunway);
}

// After the device reset, autocentre and gain are set again before missing effects are created. A
// failed reset does not end the sequence; it only shows in the result, while a failure of
// autocentre or gain returns 0 at once.
int CDirectInput::StopAllEffects() {
    if (!_joystick || !_ffPresent || !_ff) return 1;
    const int32_t reset = _ff->reset();
    _outRunway = false;
    if (_ff->setAutocenter(true) != 0) return 0;
    if (_ff->setGain(10000) != 0) return 0;
    createAllEffects();
    return reset == 0 ? 1 : 0;
}
