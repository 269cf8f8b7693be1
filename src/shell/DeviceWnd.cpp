/*
 * Runs the controls page on a working copy of the preferences. load fills the copy and its
 * snapshot, create makes the controls and shows the copy in them, commit reads the controls back,
 * and handBack passes the copy to the shell services. isChanged compares the copy with the
 * snapshot, not the controls, so commit has to run first for changes on screen to count.
 */
#include "shell/DeviceWnd.h"

#include "shell/ShellServices.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

namespace {
// In the order of the Button enum, as kIds is: one index picks the section, style, button and id.
constexpr const char* kSections[DeviceWnd::kButtons] = {"FlightJoystick", "FlightKeyboard", "RudderPedals",
                                                        "RudderKeyboard", "Throttle",       "ThrottleKeyboard",
                                                        "ForceFeedback",  "ForceFeedbackButton", "JoystickButton"};
}  // namespace

DeviceWnd::DeviceWnd() : PrefPageWnd("DeviceWnd", kWindowId) {}

DeviceWnd::~DeviceWnd() { destroy(); }

bool DeviceWnd::load(AppWindow*, const std::string& iniFile) {
    ShellServices& s = shellServices();
    if (!s.getControlPrefs(_prefs, -1)) return false;
    // The snapshot follows at once, so a freshly loaded page counts as unchanged.
    takeSnapshot();
    const std::string root = s.dataRoot();
    for (size_t i = 0; i < kButtons; ++i) _styles[i].load(BitmapCache::shared(), root, iniFile, kSections[i]);
    _sliderStyle.load(BitmapCache::shared(), root, iniFile, "DeadBand");
    return true;
}

bool DeviceWnd::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    ShellServices& s = shellServices();
    for (size_t i = 0; i < kButtons; ++i) _buttons[i].createWithStyle(window(), kIds[i], &_styles[i]);
    _slider.createWithStyle(window(), kDeadBandId, &_sliderStyle);
    if (!s.hasJoystickDevice()) button(JoystickButton).enable(true);
    // _pristine lasts until the controls have first been filled; commit and isChanged return early
    // on it, so unfilled controls are not read into _prefs.
    if (_pristine) {
        refresh();
        _pristine = false;
    }
    // The flags run opposite ways: ui::enable takes false to disable the slider, while the buttons
    // get true in the same keyboard case and false in onClick when the joystick is chosen.
    if (!_prefs.useJoystick) {
        if (_slider.window()) ui::enable(_slider.window(), false);
        button(JoystickButton).enable(true);
        button(ForceFeedback).enable(true);
    } else if (!s.isForceFeedbackJoystick()) {
        button(ForceFeedback).enable(true);
    }
    return true;
}

bool DeviceWnd::destroy() {
    for (SkinButton& b : _buttons) b.destroy();
    _slider.destroy();
    return PrefPageWnd::destroy();
}

void DeviceWnd::commit() {
    if (_pristine) return;
    // One button of each pair is enough to read, as the other stands for the opposite choice.
    _prefs.useJoystick = button(FlightJoystick).isChecked();
    _prefs.useRudder = button(RudderPedals).isChecked();
    _prefs.useThrottle = button(Throttle).isChecked();
    _prefs.useForceFeedback = button(ForceFeedback).isChecked();
    _prefs.deadZone = _slider.pos();
}

void DeviceWnd::restoreDefaults() {
    // The snapshot stays as it was, so defaults that differ from it show up in isChanged.
    if (shellServices().getControlPrefs(_prefs, 0)) refresh();
}

void DeviceWnd::refresh() {
    button(_prefs.useJoystick ? FlightJoystick : FlightKeyboard).setCheck(1, true);
    button(_prefs.useRudder ? RudderPedals : RudderKeyboard).setCheck(1, true);
    button(_prefs.useThrottle ? Throttle : ThrottleKeyboard).setCheck(1, true);
    button(ForceFeedback).setCheck(_prefs.useForceFeedback ? 1 : 0, true);
    _slider.setPos(_prefs.deadZone);
}

bool DeviceWnd::isChanged() const {
    if (_pristine) return false;
    return _prefs.useJoystick != _snapshot.useJoystick || _prefs.useThrottle != _snapshot.useThrottle ||
           _prefs.useRudder != _snapshot.useRudder || _prefs.useForceFeedback != _snapshot.useForceFeedback ||
           _prefs.deadZone != _snapshot.deadZone;
}

void DeviceWnd::takeSnapshot() { _snapshot = _prefs; }

void DeviceWnd::handBack() { shellServices().setControlPrefs(_prefs); }

// Adjusts only which controls can be used; the choice itself reaches _prefs in commit.
void DeviceWnd::onClick(int id) {
    ShellServices& s = shellServices();
    if (id == kIds[FlightJoystick]) {
        if (_slider.window()) ui::enable(_slider.window(), true);
        if (s.hasJoystickDevice()) button(JoystickButton).enable(false);
        if (s.isForceFeedbackJoystick()) button(ForceFeedback).enable(false);
    } else if (id == kIds[FlightKeyboard]) {
        if (_slider.window()) ui::enable(_slider.window(), false);
        button(JoystickButton).enable(true);
        button(ForceFeedback).enable(true);
    } else if (id == kIds[JoystickButton]) {
        // Only an existing device enables the button.
        if (s.hasJoystickDevice()) s.openJoystickControlPanel(window());
    }
}

intptr_t DeviceWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(skin::kButtonNotify)) {
        if ((uintptr_t(wParam) & 0xFFFF) == skin::kClicked && lParam) onClick(ui::getId(ui::Handle(lParam)));
        return 0;
    }
    return PrefPageWnd::onMessage(message, wParam, lParam);
}
