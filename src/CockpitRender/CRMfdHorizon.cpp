/*
 * Draws an attitude ball behind the page picture, with airspeed, heading and altitude as numbers.
 * There are two forms of the ball: drawBackground() draws it with fills and lines from the
 * whole-degree attitude snapshot, and draw3D() turns a bitmap using the pitch and roll of the HUD
 * data. In the first form foldAttitude() prepares the angles and ballPoint() places each corner
 * and line end.
 */
#include "CockpitRender/CRMfdHorizon.h"

#include <cmath>
#include <cstdio>

#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"

namespace {
constexpr double kDeg = 0.017453292519943295;
constexpr float kSky[4][2] = {{-30, 0}, {30, 0}, {30, -90}, {-30, -90}};
// Each row is one line, from the first pair to the second. The first four fan out from the middle
// of the horizon on the ground side; the others are pitch bars. One unit equals two degrees of
// pitch in ballPoint(), so the bars at 4, 8, 12 and 16 stand for 8, 16, 24 and 32 degrees.
constexpr float kLadder[12][4] = {
    {0, 0, 20, 6},     {0, 0, -20, 6},  {0, 0, 15, 15},   {0, 0, -15, 15},  {-3, -4, 3, -4},  {-8, -8, 8, -8},
    {-3, -12, 3, -12}, {-8, -16, 8, -16}, {-3, 4, 3, 4}, {-8, 8, 8, 8},    {-3, 12, 3, 12},  {-8, 16, 8, 16},
};
}  // namespace

void CRMfdHorizon::foldAttitude(int p, int r, int& outPitch, int& outRoll) {
    // A single turn is added, so the inputs must not lie below -360. Pitch 100 with roll 10
    // becomes pitch 80 with roll 190; pitch 350 becomes -10. The roll may end above 359, which
    // does no harm in the sine and cosine it goes to.
    if (r < 0) r += 360;
    if (p < 0) p += 360;
    if (p >= 91 && p <= 269) p = 180 - p, r += 180;
    else if (p >= 270 && p <= 359) p -= 360;
    outPitch = p, outRoll = r;
}

CRPoint CRMfdHorizon::ballPoint(float a, float b, int pitch, int roll, float ballScale) {
    const double k = 1.8 * ballScale;
    const double s = k * std::sin(roll * kDeg), c = k * std::cos(roll * kDeg);
    // The pitch shift is turned by the roll as well, so the horizon moves along the ball's own
    // vertical. At ball scale 1, pitch 10 and roll 0 the horizon lies int(10 * 1.8 * 0.5) = 9
    // pixels below the centre.
    const int ox = int(pitch * s * 0.5), oy = int(pitch * c * 0.5);
    return CRPoint{ox + int(b * s + a * c), oy + int(b * c - a * s)};
}

bool CRMfdHorizon::load(const CockpitPanelConfig& config) {
    const bool ok = CRMfdPage::load(config);
    // Makes this colour of the picture transparent, which lets the ball drawn beneath show
    // through.
    if (_picture) CRUtils::setSourceColorKey(_picture.get(), 0x3F0000);
    _radius = config.horizon.radius;
    _ballScale = config.horizon.scale;
    // Not part of the result: without this bitmap only the ball of draw3D() is left out.
    _ball.load(config.cockpitsFolder + "Adi.bmp");
    return ok;
}

bool CRMfdHorizon::unload() {
    _ballDC.reset();
    _ball.unload();
    return CRMfdPage::unload();
}

void CRMfdHorizon::drawBall(plat::gfx2d::DC* dc) const {
    const AttitudeSnapshot& a = context().attitude;
    int p = 0, r = 0;
    foldAttitude(a.pitch, a.roll, p, r);
    const int cx = _x + _width / 2, cy = _y + _height / 2;
    auto at = [&](float u, float v) {
        const CRPoint q = ballPoint(u, v, p, r, _ballScale);
        return plat::ui::Point{cx + q.x, cy + q.y};
    };
    dc->selectPen(&_white);
    const plat::ui::Rect square{cx - _radius, cy - _radius, cx + _radius, cy + _radius};
    // The sky and the lines reach beyond the ball's square and are cut off here. The radius is in
    // plain pixels, while draw3D() scales it with the page.
    dc->selectClipRect(&square);
    // Ground fills the whole square first and the sky polygon then covers its part, so no ground
    // shape has to be worked out.
    dc->fillRect(square, _ground);
    plat::ui::Point sky[4];
    for (int i = 0; i < 4; ++i) sky[i] = at(kSky[i][0], kSky[i][1]);
    dc->selectBrush(&_sky);
    dc->polygon(sky, 4);
    dc->selectBrush(nullptr);
    for (const auto& l : kLadder) {
        const plat::ui::Point a0 = at(l[0], l[1]), a1 = at(l[2], l[3]);
        dc->moveTo(a0.x, a0.y);
        dc->lineTo(a1.x, a1.y);
    }
    const plat::ui::Rect page{_x, _y, _x + _width, _y + _height};
    dc->selectClipRect(&page);
}

bool CRMfdHorizon::drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) {
    if (!target) return false;
    if (noFill) return CRMfdPage::drawBackground(target, noFill, pageNumber);
    // One context kept for the surface it last drew on: the ball is redrawn often.
    if (_ballDC && _ballDC->target() == target) {
        // If the kept context cannot be acquired, this draw goes on without the ball and the next
        // call makes a new context.
        if (!_ballDC->acquire()) _ballDC.reset();
    } else {
        _ballDC = plat::gfx2d::getSurfaceDC(*target);
    }
    if (_ballDC) {
        drawBall(_ballDC.get());
        _ballDC->release();
    }
    if (!_picture) return false;
    CRRect src{0, 0, _pictureWidth, _pictureHeight}, dst{_x, _y, _x + _pictureWidth, _y + _pictureHeight};
    // Trims both rectangles to the target; when nothing is left there is nothing to blit.
    if (!CRUtils::clipBlit(src, dst, target->width(), target->height())) return false;
    return CRUtils::blitKeyed(target, dst, _picture.get(), src);
}

bool CRMfdHorizon::drawSurface(plat::surf::Surface* target) {
    textLeft(target, 17, 126, "MENU");
    return true;
}

bool CRMfdHorizon::draw3D(plat::d3d::Device*) {
    if (!_ball.loaded()) return true;
    const CockpitDisplayData& d = data();
    float pitch = float(d.hud().pitch / kDeg);
    while (pitch > 180) pitch -= 360;
    while (pitch <= -180) pitch += 360;
    const int hw = int(_radius * _scaleX), hh = int(_radius * _scaleY);
    const int cx = _x + _width / 2, cy = _y + _height / 2;
    const uint32_t colour = d.hud().nightLighting ? 0xFF14FF14u : 0xFFFFFFFFu;
    // One bitmap row stands for one degree: at pitch 10 the centre is taken 10 rows above the
    // middle. The scales are inverted because they step through the bitmap, so a larger page needs
    // smaller steps.
    return _ball.draw(CRRect{cx - hw, cy - hh, cx + hw, cy + hh}, float(hw), float(hh), _ball.width() / 2.0f,
                      float(_ball.height() / 2 - int(pitch)), 1.0f / (_ballScale * _scaleX), 1.0f / (_ballScale * _scaleY),
                      d.hud().roll, colour);
}

bool CRMfdHorizon::drawDC(plat::gfx2d::DC* dc) {
    if (!dc) return false;
    const CockpitDisplayData& d = data();
    // The font follows the page's size; made again only when that changes.
    if (!_font || _fontHeight != int(13 * _scaleY))
        _fontHeight = int(13 * _scaleY), _font = plat::gfx2d::Font::create(_fontHeight, 100, false, "ARIAL");
    dc->selectFont(_font);
    dc->setTextColour(0xFFFFFF);
    dc->setBkMode(1);
    // The positions below are therefore the lower right corner of each number.
    dc->setTextAlign(plat::gfx2d::TA_RIGHT | plat::gfx2d::TA_BOTTOM);
    char text[16];
    std::snprintf(text, sizeof text, "%03d", int(d.hud().airspeed));
    dc->textOut(px(31), py(31), text);
    std::snprintf(text, sizeof text, "%03d", shownHeading(context().attitude.heading));
    dc->textOut(px(74), py(12), text);
    std::snprintf(text, sizeof text, "%05d", int(d.hud().altitude));
    dc->textOut(px(124), py(27), text);
    dc->setTextAlign(0);
    return true;
}
