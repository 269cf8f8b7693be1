/*
 * Shows a picture of the whole terrain with a frame over it and keeps that frame and the tactical
 * map in step. The frame, _viewRect, is held in client pixels; toPicture and toWorld convert, with
 * world y growing upwards and pixel y downwards. setViewCentre only moves the frame, while press,
 * drag and setViewSize end in centreMap, which passes the frame's middle on to the map. A drag
 * starts in press, follows WM_MOUSEMOVE and ends in WM_CAPTURECHANGED.
 */
#include "shell/MapNavigatorWnd.h"

#include <cmath>

#include "platform/video/cursor.h"
#include "shell/PlanningServices.h"
#include "shell/ShellServices.h"
#include "shell/TacticalMapWnd.h"
#include "ui/SkinNotify.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

MapNavigatorWnd::~MapNavigatorWnd() {
    _close.destroy();
    destroyWindow();
}

// Directory and extension are cut off the terrain name, so "Terrain\North.dat" gives root +
// "/BMP/Map/North.bmp". The generic picture serves only when there is no name; a named file that
// is missing makes create fail.
std::string MapNavigatorWnd::pictureFile() {
    const std::string root = shellServices().dataRoot();
    std::string name;
    if (!planningServices().terrainFileName(name) || name.empty()) return root + "/BMP/navigate.bmp";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return root + "/BMP/Map/" + name + ".bmp";
}

bool MapNavigatorWnd::create(TacticalMapWnd& map) {
    if (window()) return false;
    _picture = g2::loadBitmapFile(pictureFile());
    if (!_picture) return false;
    // The picture is loaded first because its size sets both the back buffer and the popup.
    _back = g2::createMemoryDC(_picture->width(), _picture->height());
    _dragging = false;
    _map = &map;
    // toPicture and setViewSize divide by these extents, so neither may be zero.
    planningServices().terrainExtent(_worldWidth, _worldHeight);
    ui::CreateParams p;
    p.title = "MapNavigator";
    p.style = ui::WS_POPUP;
    p.rect = {0, 0, _picture->width(), _picture->height()};
    p.parent = map.window();
    if (!createWindow(p)) return false;
    const std::string menu = shellServices().dataRoot() + "/DAT/Menu.ini";
    _closeStyle.load(BitmapCache::shared(), shellServices().dataRoot(), menu, "CloseButton");
    // The style's right value is taken as a distance from the picture's right edge: 20 on a
    // picture 200 wide gives 180 to 200. This must happen before the button is created from the
    // style.
    const int right = _closeStyle.rect.right;
    _closeStyle.rect.left = _picture->width() - right;
    _closeStyle.rect.right = _picture->width();
    _close.createWithStyle(window(), kCloseButton, &_closeStyle);
    _close.setNotifyWnd(window());
    return true;
}

// Until the window exists the picture's size stands in for the client area. A client of 208 x 228
// gives 4, 24, 204, 224, so 200 x 200 pixels of map.
ui::Rect MapNavigatorWnd::innerArea() const {
    const ui::Rect c = window() ? ui::getClientRect(window())
                                : ui::Rect{0, 0, _picture ? _picture->width() : 0, _picture ? _picture->height() : 0};
    return {c.left + kInsetLeft, c.top + kInsetTop, c.right - kInsetRight, c.bottom - kInsetBottom};
}

// With a world of 500000 square and an area of 4, 24, 204, 224, the point 250000, 125000 lands on
// 104, 174.
void MapNavigatorWnd::toPicture(float x, float y, int& px, int& py) const {
    const ui::Rect a = innerArea();
    px = int((x / _worldWidth) * float(a.width()) + float(a.left));
    py = int(float(a.bottom) - float(a.height()) * (y / _worldHeight));
}

void MapNavigatorWnd::toWorld(int px, int py, float& x, float& y) const {
    const ui::Rect a = innerArea();
    // An area without width or height yields 0 instead of a division by zero.
    x = a.width() > 0 ? float(px - a.left) * _worldWidth / float(a.width()) : 0.0f;
    y = a.height() > 0 ? float(a.bottom - py) * _worldHeight / float(a.height()) : 0.0f;
}

void MapNavigatorWnd::setViewCentre(float x, float y) {
    int px = 0, py = 0;
    toPicture(x, y, px, py);
    const int w = _viewRect.width(), h = _viewRect.height();
    // Right and bottom are derived from left and top, so an odd size loses no pixel. The frame is
    // not clamped here and may hang over the edge.
    _viewRect.left = px - w / 2, _viewRect.top = py - h / 2;
    _viewRect.right = _viewRect.left + w, _viewRect.bottom = _viewRect.top + h;
    if (window()) paint();
}

// Shifts the frame without resizing it: in an area from 4 to 204, a frame from 190 to 230 moves to
// 164 to 204.
void MapNavigatorWnd::keepInside() {
    const ui::Rect a = innerArea();
    const int w = _viewRect.width(), h = _viewRect.height();
    if (_viewRect.left < a.left) _viewRect.left = a.left;
    else if (_viewRect.right > a.right) _viewRect.left = a.right - w;
    if (_viewRect.top < a.top) _viewRect.top = a.top;
    else if (_viewRect.bottom > a.bottom) _viewRect.top = a.bottom - h;
    _viewRect.right = _viewRect.left + w, _viewRect.bottom = _viewRect.top + h;
}

void MapNavigatorWnd::centreMap() {
    if (!_map) return;
    float x = 0, y = 0;
    toWorld((_viewRect.left + _viewRect.right) / 2, (_viewRect.top + _viewRect.bottom) / 2, x, y);
    _map->setCentre(x, y, false);
}

void MapNavigatorWnd::setViewSize(float range, float visibleHeight) {
    const ui::Rect a = innerArea();
    const int w = int(float(a.width()) * range / _worldWidth);
    // Halving after the cast makes the height even, so 41 pixels become 40; the width keeps its
    // odd pixel.
    const int halfH = int(float(a.height()) * visibleHeight / _worldHeight) / 2;
    const int cx = (_viewRect.left + _viewRect.right) / 2, cy = (_viewRect.top + _viewRect.bottom) / 2;
    _viewRect = {cx - w / 2, cy - halfH, cx - w / 2 + w, cy + halfH};
    // Clamping comes before centreMap, so the map receives the corrected position.
    keepInside();
    if (window()) paint();
    centreMap();
}

void MapNavigatorWnd::press(int x, int y) {
    const ui::Rect a = innerArea();
    if (x < a.left || y < a.top || x >= a.right || y >= a.bottom) return;
    const bool inside = x >= _viewRect.left && x < _viewRect.right && y >= _viewRect.top && y < _viewRect.bottom;
    // A press outside the frame first brings the frame there, then goes on as a drag. Near an edge
    // the clamped frame is no longer centred on the mouse.
    if (!inside) {
        const int w = _viewRect.width(), h = _viewRect.height();
        _viewRect = {x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h};
        keepInside();
        paint();
        centreMap();
    }
    _dragging = true;
    // The mouse may go only where the frame stays inside the picture.
    const ui::Point origin = ui::clientToScreen(window(), ui::Point{0, 0});
    // The distances from mouse to frame edges are kept. With an area from 4 to 204 and a frame
    // from 50 to 90 pressed at 60, the mouse may go from 14 to 174; the + 1 is there because the
    // right and bottom of a clip rectangle are exclusive.
    const ui::Rect clip{origin.x + a.left + (x - _viewRect.left), origin.y + a.top + (y - _viewRect.top),
                        origin.x + a.right - (_viewRect.right - x) + 1, origin.y + a.bottom - (_viewRect.bottom - y) + 1};
    ui::clipCursor(&clip);
    ui::setCapture(window());
    _last = {x, y};
}

// No clamping is needed, since press has confined the cursor.
void MapNavigatorWnd::drag(int x, int y) {
    const int dx = x - _last.x, dy = y - _last.y;
    _viewRect.left += dx, _viewRect.right += dx, _viewRect.top += dy, _viewRect.bottom += dy;
    _last = {x, y};
    paint();
    centreMap();
}

void MapNavigatorWnd::paint() {
    if (!window() || !_picture || !_back) return;
    // The picture and frame are composed in the back buffer and copied in one go, so the window
    // never shows the picture without its frame.
    _back->selectClipRect(nullptr);
    _back->blit(0, 0, _picture->width(), _picture->height(), *_picture, 0, 0, g2::SRCCOPY);
    const g2::Pen pen{kFrameColour, 2, true};
    _back->selectPen(&pen);
    _back->selectBrush(nullptr);
    _back->rectangle(_viewRect);
    // The pen is a local, so it is deselected while it still exists.
    _back->selectPen(nullptr);
    if (auto dc = g2::getWindowDC(window())) dc->blit(0, 0, _picture->width(), _picture->height(), *_back->bitmap(), 0, 0, g2::SRCCOPY);
    ui::gdiChanged();
}

intptr_t MapNavigatorWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // The casts to int16_t keep the sign: screen coordinates are negative on a monitor left of or
    // above the main one.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        // This message carries screen coordinates, unlike the mouse messages below. Answering
        // HTCAPTION for the insets lets the system move the popup by them.
        case int(ui::WM_NCHITTEST): {
            const ui::Point o = ui::clientToScreen(window(), ui::Point{0, 0});
            const ui::Rect a = innerArea();
            const int cx = x - o.x, cy = y - o.y;
            return cx >= a.left && cy >= a.top && cx < a.right && cy < a.bottom ? ui::HTCLIENT : ui::HTCAPTION;
        }
        case int(ui::WM_ERASEBKGND): return 1;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_LBUTTONDOWN): press(x, y); return 0;
        case int(ui::WM_MOUSEMOVE):
            if (_dragging && ui::getCapture() == window()) drag(x, y);
            return 0;
        case int(ui::WM_LBUTTONUP):
            // Releasing the capture brings WM_CAPTURECHANGED, where the cleanup is done, so a
            // capture lost to another window ends the drag in the same way.
            if (ui::getCapture() == window()) ui::releaseCapture();
            return 0;
        case int(ui::WM_CAPTURECHANGED):
            _dragging = false;
            ui::clipCursor(nullptr);
            return 0;
        case int(skin::kButtonNotify):
            if (wParam == skin::kClicked && ui::getId(ui::Handle(lParam)) == kCloseButton) ui::show(window(), ui::SW_HIDE);
            return 0;
        default: return defaultProc(message, wParam, lParam);
    }
}
