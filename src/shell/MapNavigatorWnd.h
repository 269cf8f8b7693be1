#pragma once
// The map's overview: a small popup showing the whole terrain with a dark red frame round the
// part the map shows. Dragging the frame moves the map; moving or zooming the map moves and
// sizes the frame. Its border and title strip drag the popup; its close button hides it.
#include <memory>

#include "app/AppWindow.h"
#include "platform/video/gfx2d.h"
#include "ui/ButtonStyle.h"
#include "ui/SkinButton.h"

class TacticalMapWnd;

class MapNavigatorWnd : public AppWindow {
public:
    static constexpr int kCloseButton = 100;
    // The picture area inside the frame and title strip.
    static constexpr int kInsetLeft = 4, kInsetTop = 24, kInsetRight = 4, kInsetBottom = 4;
    static constexpr plat::gfx2d::Colour kFrameColour = 0x0000C0;

    ~MapNavigatorWnd() override;
    // False when the window exists already or the picture does not load.
    bool create(TacticalMapWnd& map);
    // The picture's file: the terrain's own under BMP\Map, else the generic one.
    static std::string pictureFile();
    void setViewCentre(float x, float y);
    // The frame sized for the range and the shown height (metres), kept inside the picture;
    // the map is then centred on the frame.
    void setViewSize(float range, float visibleHeight);
    bool isDragging() const { return _dragging; }
    const plat::ui::Rect& viewRect() const { return _viewRect; }
    plat::ui::Rect innerArea() const;
    // Between world metres and picture (client) coordinates.
    void toPicture(float x, float y, int& px, int& py) const;
    void toWorld(int px, int py, float& x, float& y) const;
    SkinButton& closeButton() { return _close; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void paint();
    void keepInside();
    void press(int x, int y);
    void drag(int x, int y);
    void centreMap();

    bool _dragging = false;
    plat::gfx2d::BitmapPtr _picture;
    std::unique_ptr<plat::gfx2d::DC> _back;
    plat::ui::Rect _viewRect{20, 20, 60, 60};
    plat::ui::Point _last;
    float _worldWidth = 500000.0f, _worldHeight = 500000.0f;
    TacticalMapWnd* _map = nullptr;
    ButtonStyle _closeStyle;
    SkinButton _close;
};
