#pragma once
// The demo screen the program opens on (30): the preferences and a flight in "DemoMission".
#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"

class ScreenDemoIntro2 : public ScreenBase {
public:
    static constexpr int kPreferencesId = 2102, kFlyId = 2103;
    static constexpr const char* kDemoMission = "DemoMission";

    explicit ScreenDemoIntro2(ShellWnd& shell);
    ~ScreenDemoIntro2() override;
    bool onButton(int id, int code) override;
    SkinButton& preferencesButton() { return _preferences; }
    SkinButton& flyButton() { return _fly; }

private:
    SkinButton _preferences, _fly;
};
