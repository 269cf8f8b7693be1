#pragma once
// The demonstration's first screen (29): one button on to the demo screen.
#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"

class ScreenDemoIntro1 : public ScreenBase {
public:
    static constexpr int kPlayDemoId = 2101;

    explicit ScreenDemoIntro1(ShellWnd& shell);
    ~ScreenDemoIntro1() override;
    bool onButton(int id, int code) override;
    SkinButton& playDemoButton() { return _playDemo; }

    // The demo screens' layout and their background overlay ("BackBmp" at "backPoint").
    static std::string demoLayout();
    static void drawDemoBackground(ShellWnd& shell, const std::string& layout, const char* section);

private:
    SkinButton _playDemo;
};
