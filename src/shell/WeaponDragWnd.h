#pragma once
// The weapon that follows the mouse while the player drags it on the loadout screen, from the
// list onto a station or from one station to another: a borderless popup with the weapon's
// icon that holds the mouse capture for the whole drag and drops at the release point.
#include <string>

#include "shell/PictureWnd.h"

class ScreenLoadOut;
struct LoadoutWeaponInfo;

class WeaponDragWnd : public PictureWnd {
public:
    enum Origin { kFromList = 0, kFromStation = 1 };
    // Made at once, hidden, owned by the parent.
    WeaponDragWnd(ScreenLoadOut& owner, plat::ui::Handle parent);
    ~WeaponDragWnd() override;
    // Screen coordinates; false without a window.
    bool startDrag(int left, int top, int right, int bottom, int hotX, int hotY, int origin,
                   const LoadoutWeaponInfo& weapon);
    const std::string& weaponName() const { return _name; }
    const std::string& weaponDescription() const { return _description; }
    plat::ui::Point position() const { return _pos; }
    bool dragging() const { return window() && plat::ui::getCapture() == window(); }
    // The mouse at a screen point (the capture routes both here).
    void onMouseMove(plat::ui::Point screen);
    void onButtonUp(plat::ui::Point screen);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    ScreenLoadOut& _owner;
    plat::ui::Point _pos, _hot;
    std::string _name, _description;
};
