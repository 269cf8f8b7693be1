#pragma once
// The push, check and radio button of the shell: it highlights on its hot zone, animates and
// sounds when pushed and released, and tells its notify window each step (1325).
#include <memory>
#include <string>

#include "ui/ButtonStyle.h"
#include "ui/SkinControl.h"

class SkinButton : public SkinControl {
public:
    // The values of state().
    enum State { Hot = 0, Normal = 1, Disabled = 2 };
    static constexpr uintptr_t kHoverTimer = 1;

    SkinButton() = default;
    ~SkinButton() override;

    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    bool createWithStyle(plat::ui::Handle parent, int id, ButtonStyle* style);
    void setStyle(ButtonStyle* style, bool owned = false);
    // True disables (the window too), false enables; whether the state changed.
    bool enable(bool disable);
    void setCheck(int check, bool notify);
    bool isChecked() const { return _checked; }
    bool isDisabled() const { return _state == Disabled; }
    int state() const { return _state; }
    bool pushedLook() const { return _pushedLook; }
    int frameInterval() const { return _frameInterval; }
    ButtonStyle* style() const { return _style; }

    bool setHot(bool hot);
    void setPushed(bool pushed, bool sound, bool notify);
    bool hitTest(int x, int y) const;
    void paint();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    bool createButtonWindow(plat::ui::Handle parent, int id);
    void dropStyle();
    void stopHoverTimer();
    void drawFrames(bool forward);
    void onButtonDown(int x, int y);
    void onMouseMove(int x, int y);
    void onButtonUp(int x, int y);

    ButtonStyle* _style = nullptr;
    bool _ownsStyle = false;
    int _frameInterval = 20;
    int _hoverDelay = 200;
    uintptr_t _hoverTimer = 0;
    int _state = Normal;
    bool _pushedLook = false;
    bool _checked = false;
};
