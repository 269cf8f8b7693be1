#pragma once
// The attitude page: a ball that shows the horizon rotated by roll and shifted by pitch behind
// the page picture's window, with heading, speed and altitude around it. On a display surface
// the ball is drawn with lines and fills; in the enlarged views it is the "Adi" picture turned
// and scrolled on a quad.
#include "CockpitRender/CR2DBackRotate.h"
#include "CockpitRender/CRMfdPage.h"

class CRMfdHorizon : public CRMfdPage {
public:
    CRMfdHorizon() : CRMfdPage("horizonMfd", 132) {}
    ~CRMfdHorizon() override { unload(); }

    bool load(const CockpitPanelConfig& config) override;
    bool unload() override;
    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    bool drawSurface(plat::surf::Surface* target) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }

    // The pitch and roll the ball is drawn with (whole degrees): pitch folded into -90..90 with
    // the roll turned half round when inverted.
    static void foldAttitude(int pitch, int roll, int& drawnPitch, int& drawnRoll);
    // Where a design point of the ball lands, relative to the page centre.
    static CRPoint ballPoint(float a, float b, int pitch, int roll, float ballScale);
    // The heading shown, 0..359, of a heading in whole degrees.
    static int shownHeading(int degrees) { return ((degrees % 360) + 360) % 360; }

private:
    void drawBall(plat::gfx2d::DC* dc) const;

    CR2DBackRotate _ball;
    plat::gfx2d::FontPtr _font;
    int _fontHeight = 0;
    int _radius = 40;
    float _ballScale = 1;
    plat::gfx2d::Pen _white{0xFFFFFF, 1};
    std::unique_ptr<plat::gfx2d::SurfaceDC> _ballDC;
    plat::gfx2d::Brush _sky{0xFF0000}, _ground{1128295};
};
