#pragma once
// The device page of the preferences: joystick or keyboard for flight control, rudder and
// throttle, force feedback, the joystick's dead band and its own control panel. What the
// joystick cannot do stays disabled.
#include <array>
#include <string>

#include "gamedb/PreferencesManager.h"
#include "shell/PrefPageWnd.h"
#include "ui/ButtonStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinSlider.h"
#include "ui/SliderStyle.h"

class DeviceWnd : public PrefPageWnd {
public:
    static constexpr int kWindowId = 1006, kDeadBandId = 1031;
    enum Button { FlightJoystick, FlightKeyboard, RudderPedals, RudderKeyboard, Throttle, ThrottleKeyboard,
                  ForceFeedback, ForceFeedbackButton, JoystickButton, kButtons };
    static constexpr int kIds[kButtons] = {1024, 1025, 1026, 1027, 1028, 1029, 1030, 1068, 1069};

    DeviceWnd();
    ~DeviceWnd() override;
    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    void commit() override;
    void restoreDefaults() override;
    void refresh() override;
    bool isChanged() const override;
    void takeSnapshot() override;
    void handBack() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    void onClick(int id);

    SkinButton& button(Button b) { return _buttons[size_t(b)]; }
    SkinSlider& deadBand() { return _slider; }
    const ControlPrefs& prefs() const { return _prefs; }

private:
    ControlPrefs _prefs, _snapshot;
    std::array<ButtonStyle, kButtons> _styles;
    std::array<SkinButton, kButtons> _buttons;
    SliderStyle _sliderStyle;
    SkinSlider _slider;
};
