/*
 * Draws the aircraft with its loaded stations and lets the mouse take weapons off it. render
 * composes everything into an off-screen bitmap from the data of the owning loadout screen, and
 * paint merely copies that bitmap to the window; a change of the loadout therefore shows after the
 * next render. A left press is just remembered, and the first real movement turns it into a drag,
 * which hands one unit to the owner's drag window.
 */
#include "shell/JetWindow.h"

#include <cstdio>

#include "platform/video/cursor.h"
#include "shell/PlanningServices.h"
#include "shell/ScreenLoadOut.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "shell/WeaponDragWnd.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

JetWindow::JetWindow(ScreenLoadOut& owner, ui::Handle parent, const ui::Rect& rect) : _owner(owner) {
    const std::string& ini = owner.layoutFile();
    // The skin pictures below are joined to this root without adding a separator, so their values
    // must bring their own.
    const std::string root = shellServices().dataRoot();
    readIniRect(_missionNameRect, ini, "JetWindow", "MissionNameRect");
    readIniRect(_maxTowRect, ini, "JetWindow", "MaxTOWRect");
    readIniRect(_curWeightRect, ini, "JetWindow", "CurWeightRect");
    readIniRect(_textRect, ini, "JetWindow", "TextRect");
    readIniRect(_iconRect, ini, "JetWindow", "IconRect");
    readIniPoint(_warningPoint, ini, "JetWindow", "WarningPoint");
    const std::string hi = skin::readValue(ini, "JetWindow", "HPHiLiBmp", 260);
    // A file or a slice of one, as every skinned picture.
    if (!hi.empty() && BitmapCache::shared()) _highlight.load(BitmapCache::shared(), root + hi);
    for (int i = 0; i < 3; ++i) {
        const std::string w = skin::readValue(ini, "JetWindow", "Warning" + std::to_string(i), 260);
        if (!w.empty() && BitmapCache::shared()) _warnings[i].load(BitmapCache::shared(), root + w);
    }
    create(parent, rect.left, rect.top, rect.right, rect.bottom, 0);
    // At least 1 by 1, so that an empty rectangle still gives a usable bitmap size.
    _off = g2::createMemoryDC(std::max(1, rect.width()), std::max(1, rect.height()));
}

JetWindow::~JetWindow() { destroy(); }

// Overweight hides any imbalance. Otherwise the halves may differ by up to the limit: 5000 against
// 2500 gives 1, 2500 against 5000 gives 2, and a difference of exactly 2000 gives no warning. The
// two named aircraft are exempt from the balance check but not from the weight check.
int JetWindow::warningFor(int current, int maxTakeOff, int first, int second, const std::string& aircraft) {
    if (current > maxTakeOff) return 0;
    const bool balanced = aircraft == shellnames::AIRCRAFT_F22 || aircraft == shellnames::AIRCRAFT_F117;
    if (!balanced && first - second > kBalanceLimit) return 1;
    if (!balanced && second - first > kBalanceLimit) return 2;
    return kNoWarning;
}

int JetWindow::warningIndex() const {
    const LoadoutAircraftInfo& a = _owner.aircraft();
    return warningFor(a.totalWeight, a.maxTakeOffWeight, a.firstHalfWeight, a.secondHalfWeight, a.name);
}

// _iconRect is relative to the hardpoint: a hardpoint at 100, 50 with an icon rectangle of 5, 5,
// 37, 37 gives 105, 55, 137, 87. Drawing and hit tests use the same offsets, so a click lands on
// what is seen.
ui::Rect JetWindow::iconAt(int station) const {
    const ui::Point p = _owner.hardpoint(station);
    return {p.x + _iconRect.left, p.y + _iconRect.top, p.x + _iconRect.right, p.y + _iconRect.bottom};
}

void JetWindow::render(const std::string* pictureFile) {
    // The picture is kept for later calls without a file, which redraw it under the stations. If
    // loading fails it is null and the black fill remains.
    if (pictureFile) _picture = g2::loadBitmapFile(*pictureFile);
    if (!_off) return;
    g2::DC& dc = *_off;
    const int w = _off->bitmap()->width(), h = _off->bitmap()->height();
    dc.fillRect({0, 0, w, h}, g2::Brush{0});
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextColour(0xFFFFFF);
    if (_picture) dc.blit(0, 0, w, h, *_picture, 0, 0, g2::SRCCOPY);
    const LoadoutAircraftInfo& a = _owner.aircraft();
    if (!pictureFile) {
        dc.selectFont(ShellWnd::getFont(7));
        const ui::Point size = _owner.hardpointSize();
        // The aircraft's own station count is capped by kStations, so a larger count in the data
        // is not followed.
        for (int s = 0; s < std::min(a.stationCount, LoadoutAircraftInfo::kStations); ++s) {
            if (!_owner.hardpointKnown(s)) continue;
            const ui::Point p = _owner.hardpoint(s);
            const std::vector<int32_t>& caps = _owner.capacities();
            // An empty capacity list means no highlights; otherwise it is indexed by station and a
            // nonzero entry lights the hardpoint, loaded or not.
            if (!caps.empty() && caps[size_t(s)] != 0) drawSlice(dc, _highlight, p.x, p.y, size.x, size.y);
            const std::vector<LoadoutWeaponInfo>& st = _owner.stations();
            if (st.size() <= size_t(s) || st[size_t(s)].quantity <= 0) continue;
            const LoadoutWeaponInfo& wpn = st[size_t(s)];
            // A missing icon drops just the picture; weight and count are still written.
            if (const g2::Bitmap* icon = _owner.icon(wpn.iconFile))
                dc.blit(p.x + _iconRect.left, p.y + _iconRect.top, _iconRect.width(), _iconRect.height(), *icon, 0, 0, g2::SRCCOPY);
            char buf[64];
            // Weight of the whole load, without trailing zeros: two units of 510 give "1020Lb.".
            // It goes to the right of the text rectangle and the count to the left of the same
            // one.
            std::snprintf(buf, sizeof buf, "%gLb.", double(wpn.unitWeight) * double(wpn.quantity));
            ui::Rect t{_textRect.left + p.x, _textRect.top + p.y, _textRect.right + p.x, _textRect.bottom + p.y};
            dc.drawText(buf, t, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_RIGHT);
            t = {_textRect.left + p.x, _textRect.top + p.y, _textRect.right + p.x, _textRect.bottom + p.y};
            dc.drawText(std::to_string(wpn.quantity), t, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_LEFT);
        }
    }
    dc.selectFont(ShellWnd::getFont(8));
    std::string name;
    if (planningServices().getPlannedMissionName(name)) {
        ui::Rect r = _missionNameRect;
        dc.drawText(name, r, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_LEFT);
    }
    ui::Rect r = _maxTowRect;
    dc.drawText(std::to_string(a.maxTakeOffWeight) + "Lb.", r, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_RIGHT);
    r = _curWeightRect;
    dc.drawText(std::to_string(a.totalWeight) + "Lb.", r, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_RIGHT);
    const int warning = warningIndex();
    // kNoWarning is 3, one past the last element of _warnings, so it must be ruled out before
    // indexing.
    if (warning != kNoWarning && _warnings[warning])
        drawSlice(dc, _warnings[warning], _warningPoint.x, _warningPoint.y, _warnings[warning].width(), _warnings[warning].height());
    if (window() && _picture) repaint();
}

void JetWindow::paint() {
    if (!window() || !_off) return;
    auto dc = g2::getWindowDC(window());
    const ui::Rect c = ui::getClientRect(window());
    if (dc) dc->blit(0, 0, c.width(), c.height(), *_off->bitmap(), 0, 0, g2::SRCCOPY);
    ui::gdiChanged();
}

// Takes nothing off yet. It stores where in the icon the press fell and the icon's rectangle in
// screen coordinates, from which onMouseMove places the drag window. Right and bottom edges lie
// outside, and the first matching station wins.
void JetWindow::onLButtonDown(int x, int y) {
    const std::vector<LoadoutWeaponInfo>& st = _owner.stations();
    for (int s = 0; s < LoadoutAircraftInfo::kStations; ++s) {
        if (!_owner.hardpointKnown(s) || st.size() <= size_t(s) || st[size_t(s)].quantity == 0) continue;
        const ui::Rect r = iconAt(s);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        _pressed = true;
        _pressStation = s;
        _pressPoint = {x, y};
        _pressOffset = {x - r.left, y - r.top};
        const ui::Point o = window() ? ui::clientToScreen(window(), ui::Point{0, 0}) : ui::Point{};
        _pressIcon = {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
        return;
    }
}

// A press released before the mouse has moved far enough ends here without changing the loadout.
void JetWindow::onLButtonUp() { _pressed = false; }

void JetWindow::onMouseMove(int x, int y) {
    // Movement of one pixel is tolerated; two in either direction start the drag.
    if (_pressed && (std::abs(x - _pressPoint.x) > 1 || std::abs(y - _pressPoint.y) > 1)) {
        // Cleared first, so that further movement does not start a second drag and take another
        // unit.
        _pressed = false;
        const int dx = x - _pressPoint.x, dy = y - _pressPoint.y;
        const ui::Rect r{_pressIcon.left + dx, _pressIcon.top + dy, _pressIcon.right + dx, _pressIcon.bottom + dy};
        // A copy, made before editStation changes the station it comes from.
        const LoadoutWeaponInfo weapon = _owner.stations()[size_t(_pressStation)];
        _owner.dragWindow().startDrag(r.left, r.top, r.right, r.bottom, _pressOffset.x, _pressOffset.y,
                                      WeaponDragWnd::kFromStation, weapon);
        // The order matters: the drag window must hold the weapon before its name and description
        // are asked for, and render comes last because it draws the stations and capacities as
        // they are after these calls.
        _owner.editStation(_pressStation, ScreenLoadOut::kTakeOne);
        _owner.showDescription(_owner.dragWindow().weaponDescription());
        _owner.computeCapacities(_owner.dragWindow().weaponName());
        render(nullptr);
        return;
    }
    const std::vector<LoadoutWeaponInfo>& st = _owner.stations();
    bool over = false;
    for (int s = 0; s < LoadoutAircraftInfo::kStations && !over; ++s) {
        if (!_owner.hardpointKnown(s) || st.size() <= size_t(s) || st[size_t(s)].quantity == 0) continue;
        const ui::Rect r = iconAt(s);
        over = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }
    // The move cursor shows over icons that can be dragged, that is over known stations with
    // something loaded.
    ui::setCursor(over ? _owner.moveCursor() : nullptr);
}

// Unlike the left press this does not look at the quantity; editStation is called for an empty
// station too. Nothing is rendered here.
void JetWindow::onRButtonDown(int x, int y) {
    for (int s = 0; s < LoadoutAircraftInfo::kStations; ++s) {
        if (!_owner.hardpointKnown(s)) continue;
        const ui::Rect r = iconAt(s);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        _owner.editStation(s, ScreenLoadOut::kTakeOne);
        return;
    }
}

intptr_t JetWindow::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // The halves of lParam are signed: 0xFFFF is -1, a point just left of or above the client
    // area, not 65535.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_LBUTTONDOWN): onLButtonDown(x, y); return 0;
        case int(ui::WM_LBUTTONUP): onLButtonUp(); return 0;
        case int(ui::WM_MOUSEMOVE): onMouseMove(x, y); return 0;
        case int(ui::WM_RBUTTONDOWN): onRButtonDown(x, y); return 0;
        default: return PictureWnd::onMessage(message, wParam, lParam);
    }
}
