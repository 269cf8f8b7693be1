#pragma once
// The aircraft on the loadout screen: its picture with, at each hardpoint, the highlight of
// the stations that can take the weapon under consideration and the weapons loaded with their
// count and weight; the mission's name, the weights and a warning when the aircraft is too
// heavy or badly balanced. The right button takes one unit off a station; dragging a loaded
// weapon lifts one unit off and carries it to another station.
#include <memory>
#include <string>

#include "shell/PictureWnd.h"
#include "ui/SkinBitmap.h"

class ScreenLoadOut;

class JetWindow : public PictureWnd {
public:
    static constexpr int kNoWarning = 3;
    // Pounds by which one half of the stations may outweigh the other.
    static constexpr int kBalanceLimit = 2000;

    JetWindow(ScreenLoadOut& owner, plat::ui::Handle parent, const plat::ui::Rect& rect);
    ~JetWindow() override;
    // With a file the aircraft picture is replaced first; without one the stations are drawn too.
    void render(const std::string* pictureFile);
    // 0 overweight, 1 the first half heavier, 2 the second half heavier, 3 none.
    int warningIndex() const;
    static int warningFor(int current, int maxTakeOff, int firstHalf, int secondHalf, const std::string& aircraft);
    const plat::gfx2d::Bitmap* offscreen() const { return _off ? _off->bitmap() : nullptr; }
    bool pressed() const { return _pressed; }

    // Client coordinates, as the window gets them.
    void onLButtonDown(int x, int y);
    void onLButtonUp();
    void onMouseMove(int x, int y);
    void onRButtonDown(int x, int y);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    void paint() override;

private:
    plat::ui::Rect iconAt(int station) const;

    ScreenLoadOut& _owner;
    plat::ui::Rect _missionNameRect, _maxTowRect, _curWeightRect, _textRect, _iconRect;
    plat::ui::Point _warningPoint;
    SkinBitmap _highlight;
    SkinBitmap _warnings[3];
    std::unique_ptr<plat::gfx2d::DC> _off;
    // The press on a loaded station's icon.
    bool _pressed = false;
    int _pressStation = -1;
    plat::ui::Point _pressPoint, _pressOffset;
    plat::ui::Rect _pressIcon;
};
