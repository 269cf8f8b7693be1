// The SDL backend: the keyboard follows the window host's key events, joysticks are SDL
// joysticks opened at the first enumeration (and when one is plugged in later), each with its
// SDL_Haptic when it has one.
#include <SDL2/SDL.h>

#include <map>
#include <memory>

#include "platform/dbg.h"
#include "platform/input/InputCore.h"
#include "platform/input/ff.h"

namespace plat::input {

// Letters go through a table because scan codes follow the rows of the keyboard, not the alphabet:
// Q is entry 16 and gives 16, A is entry 0 and gives 30. A result of 0 means no scan code, and
// handle() drops such keys.
int scanCodeOfSdl(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return letters[sc - SDL_SCANCODE_A];
    }
    // SDL numbers the digits 1 to 9 and then 0, the same order as the scan codes, so 0 is nine
    // steps after 1 and gives 11.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 2 + (sc - SDL_SCANCODE_1);
    // The run ends at F10 (68); F11 and F12 continue at 87 and 88 and so have cases of their own.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 59 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
        case SDL_SCANCODE_RETURN: return 28;
        case SDL_SCANCODE_ESCAPE: return 1;
        case SDL_SCANCODE_BACKSPACE: return 14;
        case SDL_SCANCODE_TAB: return 15;
        case SDL_SCANCODE_SPACE: return 57;
        case SDL_SCANCODE_MINUS: return 12;
        case SDL_SCANCODE_EQUALS: return 13;
        case SDL_SCANCODE_LEFTBRACKET: return 26;
        case SDL_SCANCODE_RIGHTBRACKET: return 27;
        case SDL_SCANCODE_BACKSLASH: return 43;
        case SDL_SCANCODE_NONUSBACKSLASH: return 86;
        case SDL_SCANCODE_SEMICOLON: return 39;
        case SDL_SCANCODE_APOSTROPHE: return 40;
        case SDL_SCANCODE_GRAVE: return 41;
        case SDL_SCANCODE_COMMA: return 51;
        case SDL_SCANCODE_PERIOD: return 52;
        case SDL_SCANCODE_SLASH: return 53;
        case SDL_SCANCODE_CAPSLOCK: return 58;
        case SDL_SCANCODE_F11: return 87;
        case SDL_SCANCODE_F12: return 88;
        case SDL_SCANCODE_F13: return 100;
        case SDL_SCANCODE_F14: return 101;
        case SDL_SCANCODE_F15: return 102;
        case SDL_SCANCODE_PRINTSCREEN: return 183;
        case SDL_SCANCODE_SCROLLLOCK: return 70;
        case SDL_SCANCODE_PAUSE: return 197;
        // The navigation keys are the keypad codes plus 128: Home is 199 where keypad 7 is 71, and
        // Delete is 211 where the keypad period is 83. Mixing up the two sets would make the
        // keypad act as arrows.
        case SDL_SCANCODE_INSERT: return 210;
        case SDL_SCANCODE_HOME: return 199;
        case SDL_SCANCODE_PAGEUP: return 201;
        case SDL_SCANCODE_DELETE: return 211;
        case SDL_SCANCODE_END: return 207;
        case SDL_SCANCODE_PAGEDOWN: return 209;
        case SDL_SCANCODE_RIGHT: return 205;
        case SDL_SCANCODE_LEFT: return 203;
        case SDL_SCANCODE_DOWN: return 208;
        case SDL_SCANCODE_UP: return 200;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
        case SDL_SCANCODE_KP_DIVIDE: return 181;
        case SDL_SCANCODE_KP_MULTIPLY: return 55;
        case SDL_SCANCODE_KP_MINUS: return 74;
        case SDL_SCANCODE_KP_PLUS: return 78;
        case SDL_SCANCODE_KP_ENTER: return 156;
        // Keypad codes run upwards by row, 79 to 81, then 75 to 77, then 71 to 73, so no single
        // offset from SDL's order covers them.
        case SDL_SCANCODE_KP_1: return 79;
        case SDL_SCANCODE_KP_2: return 80;
        case SDL_SCANCODE_KP_3: return 81;
        case SDL_SCANCODE_KP_4: return 75;
        case SDL_SCANCODE_KP_5: return 76;
        case SDL_SCANCODE_KP_6: return 77;
        case SDL_SCANCODE_KP_7: return 71;
        case SDL_SCANCODE_KP_8: return 72;
        case SDL_SCANCODE_KP_9: return 73;
        case SDL_SCANCODE_KP_0: return 82;
        case SDL_SCANCODE_KP_PERIOD: return 83;
        case SDL_SCANCODE_KP_EQUALS: return 141;
        case SDL_SCANCODE_KP_COMMA: return 179;
        case SDL_SCANCODE_APPLICATION: return 221;
        case SDL_SCANCODE_POWER: return 222;
        case SDL_SCANCODE_SLEEP: return 223;
        case SDL_SCANCODE_INTERNATIONAL1: return 115;  // ABNT C1
        case SDL_SCANCODE_INTERNATIONAL2: return 112;  // Kana
        case SDL_SCANCODE_INTERNATIONAL3: return 125;  // Yen
        case SDL_SCANCODE_INTERNATIONAL4: return 121;  // Convert
        case SDL_SCANCODE_INTERNATIONAL5: return 123;  // No convert
        // Shares 112 with INTERNATIONAL2, so the mapping cannot be turned back into one SDL key.
        case SDL_SCANCODE_LANG1: return 112;
        case SDL_SCANCODE_LANG2: return 148;
        case SDL_SCANCODE_LCTRL: return 29;
        case SDL_SCANCODE_LSHIFT: return 42;
        case SDL_SCANCODE_LALT: return 56;
        case SDL_SCANCODE_LGUI: return 219;
        case SDL_SCANCODE_RCTRL: return 157;
        case SDL_SCANCODE_RSHIFT: return 54;
        case SDL_SCANCODE_RALT: return 184;
        case SDL_SCANCODE_RGUI: return 220;
        case SDL_SCANCODE_AUDIONEXT: return 153;
        case SDL_SCANCODE_AUDIOPREV: return 144;
        case SDL_SCANCODE_AUDIOSTOP: return 164;
        case SDL_SCANCODE_AUDIOPLAY: return 162;
        case SDL_SCANCODE_AUDIOMUTE: return 160;
        case SDL_SCANCODE_VOLUMEUP: return 176;
        case SDL_SCANCODE_VOLUMEDOWN: return 174;
        case SDL_SCANCODE_MAIL: return 236;
        case SDL_SCANCODE_CALCULATOR: return 161;
        case SDL_SCANCODE_COMPUTER: return 235;
        case SDL_SCANCODE_AC_SEARCH: return 229;
        case SDL_SCANCODE_AC_HOME: return 178;
        case SDL_SCANCODE_AC_BACK: return 234;
        case SDL_SCANCODE_AC_FORWARD: return 233;
        case SDL_SCANCODE_AC_STOP: return 232;
        case SDL_SCANCODE_AC_REFRESH: return 231;
        case SDL_SCANCODE_AC_BOOKMARKS: return 230;
        default: return 0;
    }
}

namespace detail {
namespace {

// SDL axis n to the data offset it fills: X, Y, Z (throttle), Rz (rudder), then Rx, Ry, sliders.
constexpr uint32_t kAxisOffsets[8] = {kOffsetX, kOffsetY, kOffsetZ, kOffsetRz, kOffsetRx, kOffsetRy, kOffsetSlider0,
                                      kOffsetSlider1};

// Hundredths of a degree clockwise from up: right and down together give 13500. A centred hat, or
// a value that is no single direction, reads as kPovCentred.
uint32_t povOfHat(uint8_t h) {
    switch (h) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return kPovCentred;
    }
}

// Shifts SDL's signed range onto 0 to 65535: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
int32_t positionOf(int16_t v) { return int32_t(v) + 32768; }

// One opened joystick. core is given a plain pointer to haptic, so haptic is declared first and
// outlives it on destruction. Nothing here closes sdl; the backend's destructor does.
struct Stick {
    SDL_Joystick* sdl = nullptr;
    std::unique_ptr<ff::Device> haptic;
    std::unique_ptr<CoreJoystick> core;
};

// Turns SDL events into changes on the core keyboard and joysticks, which callers then read. The
// joystick subsystem starts at the first joystickCount() or joystick() call, so a program that
// only reads the keyboard does not start it from here. After that, handle() adds sticks as they
// are plugged in and routes their events by instance id.
class SdlBackend : public Backend {
public:
    ~SdlBackend() override {
        for (Stick& s : _sticks) {
            // Undone in reverse order of use: core points to haptic, and haptic was opened from
            // the SDL joystick. The subsystems are left until all sticks are closed.
            s.core.reset();
            s.haptic.reset();
            if (s.sdl) SDL_JoystickClose(s.sdl);
        }
        if (_joystickInit) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
    }
    const char* name() const override { return "sdl"; }
    Keyboard* keyboard() override { return &_keyboard; }
    int joystickCount() override {
        enumerate();
        return int(_sticks.size());
    }
    Joystick* joystick(int i) override {
        enumerate();
        return i >= 0 && i < int(_sticks.size()) ? _sticks[size_t(i)].core.get() : nullptr;
    }

    void enumerate() {
        if (!_joystickInit) {
            // Set before the attempt, so a failed start is not repeated at every joystickCount(),
            // and because open() returns at once while it is false.
            _joystickInit = true;
            if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
                plat::dbg::debugOut(std::string("SDL joystick: ") + SDL_GetError() + "\n");
                return;
            }
            // Has to precede the loop, since open() looks for each stick's haptic. The result is
            // not needed: a stick without a haptic device is opened all the same, with a null one.
            SDL_InitSubSystem(SDL_INIT_HAPTIC);
            for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
        }
    }

    void open(int index) {
        if (!_joystickInit) return;
        // The index is only a place in SDL's current list, while the instance id stays with the
        // device. SDL also announces sticks that were present at the start, so the id check keeps
        // a stick opened by enumerate() from being added twice.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        for (const Stick& s : _sticks)
            if (s.sdl && SDL_JoystickInstanceID(s.sdl) == id) return;
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (!j) return;
        Stick s;
        s.sdl = j;
        s.haptic = ff::openSdlHaptic(j);
        // kAxisOffsets has eight entries, so further axes are ignored; a negative count, SDL's
        // error answer, becomes an empty list below. A stick with four axes gets X, Y, Z and Rz.
        const int axes = std::min(SDL_JoystickNumAxes(j), 8);
        std::vector<uint32_t> offsets(kAxisOffsets, kAxisOffsets + std::max(axes, 0));
        const char* n = SDL_JoystickName(j);
        s.core = std::make_unique<CoreJoystick>(n ? n : "", offsets, SDL_JoystickNumButtons(j),
                                                SDL_JoystickNumHats(j), s.haptic.get());
        // SDL sends motion events only for changes, so the present positions are read once; a
        // throttle left at one end would otherwise show the default until it moved.
        for (int a = 0; a < axes; ++a) s.core->axis(kAxisOffsets[a], positionOf(SDL_JoystickGetAxis(j, a)));
        // Moving the Stick moves only its pointers: the core and haptic objects stay where they
        // are, so a Joystick pointer handed out earlier survives growth of the vector.
        _sticks.push_back(std::move(s));
    }

    // Null for a joystick this backend has not opened, whose events are then dropped.
    CoreJoystick* find(SDL_JoystickID id) {
        for (Stick& s : _sticks)
            if (s.sdl && SDL_JoystickInstanceID(s.sdl) == id) return s.core.get();
        return nullptr;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // SDL repeats key-down while a key is held; only the first press counts as a
                // change.
                if (e.key.repeat) break;
                if (int scan = scanCodeOfSdl(e.key.keysym.scancode)) _keyboard.key(scan, e.type == SDL_KEYDOWN);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _keyboard.loseFocus();
                break;
            case SDL_JOYAXISMOTION:
                // The bound matches kAxisOffsets; a ninth axis would read past its end.
                if (CoreJoystick* c = find(e.jaxis.which); c && e.jaxis.axis < 8)
                    c->axis(kAxisOffsets[e.jaxis.axis], positionOf(e.jaxis.value));
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                if (CoreJoystick* c = find(e.jbutton.which)) c->button(e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
                break;
            case SDL_JOYHATMOTION:
                if (CoreJoystick* c = find(e.jhat.which)) c->pov(e.jhat.hat, povOfHat(e.jhat.value));
                break;
            // For this event which is a device index, as open() expects; in the other joystick
            // events it is an instance id, as find() expects.
            case SDL_JOYDEVICEADDED: open(e.jdevice.which); break;
            default: break;
        }
    }

private:
    CoreKeyboard _keyboard;
    // Entries are only ever appended, so an index keeps naming the same stick for the life of the
    // backend.
    std::vector<Stick> _sticks;
    bool _joystickInit = false;
};

int g_virtualIndex = -1;
SDL_Joystick* g_virtual = nullptr;

}  // namespace

std::unique_ptr<Backend> makeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace detail

namespace sdl {

// Takes the event as an untyped pointer, so callers of the header need no SDL types; it has to
// point to an SDL_Event.
void handleEvent(const void* event) {
    detail::Backend* b = detail::existingBackend();
    // The name check is what makes the cast below valid: with the fake backend or none, or before
    // a backend exists, the event is dropped.
    if (!b || std::string(b->name()) != "sdl" || !event) return;
    static_cast<detail::SdlBackend*>(b)->handle(*static_cast<const SDL_Event*>(event));
}

// Repeated calls keep the one virtual stick and answer true. False means that the subsystem, the
// attachment or the opening failed.
bool attachVirtualJoystick() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    if (detail::g_virtual) return true;
    detail::g_virtualIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 16, 1);
    if (detail::g_virtualIndex < 0) return false;
    // Kept open by its attacher so the setters reach it whoever else opens it.
    detail::g_virtual = SDL_JoystickOpen(detail::g_virtualIndex);
    return detail::g_virtual != nullptr;
}

// Does nothing until a virtual stick is attached. SDL applies the new value at its next joystick
// update, so events have to be pumped before it can be read.
void setVirtualAxis(int axis, int16_t value) {
    if (detail::g_virtual) SDL_JoystickSetVirtualAxis(detail::g_virtual, axis, value);
}
void setVirtualButton(int button, bool down) {
    if (detail::g_virtual) SDL_JoystickSetVirtualButton(detail::g_virtual, button, down ? 1 : 0);
}
// Hat 0 is the only one the virtual stick was attached with.
void setVirtualHat(uint8_t hat) {
    if (detail::g_virtual) SDL_JoystickSetVirtualHat(detail::g_virtual, 0, hat);
}

}  // namespace sdl

}  // namespace plat::input
