#pragma once
// The FLIR pod page: the symbology over the pod's picture, which the cockpit renderer draws
// into the display: crosshair, corner brackets, line-of-sight cue, the current steerpoint with
// its number, boxes round the targets the pod sees, the attitude cue and the status texts.
// Drawn in the 385-unit design frame; a page bigger than 264 px writes its texts with GDI.
#include <array>
#include <string>

#include "CockpitRender/CRMfdPage.h"

class CRMfdNPLD : public CRMfdPage {
public:
    CRMfdNPLD() : CRMfdNPLD("flirMfd", false) {}

    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    bool drawSurface(plat::surf::Surface* target) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }

    // The slant range in nautical miles ("%3.1f"), "XXX.X" from 20 up.
    static std::string rangeText(float metres);
    // Whole seconds ("%3d SEC"), "XXX SEC" from 250 up.
    static std::string timeText(float seconds);
    // The status word of a status value; the TV page says "NO SRC" for none.
    static const char* statusText(int status, bool tv);

protected:
    CRMfdNPLD(const char* picture, bool tv) : CRMfdPage(picture, kPodDesignFrame), _tv(tv) {}
    void buildButtons(const CockpitPanelConfig& config) override;

private:
    // Windows colour values: the displays' texture key (dark blue) and the plain dark green screen.
    static constexpr uint32_t kDisplayKey = 0x3F0000u, kScreen = 0x001800u;
    // This page lies where the sensor picture is drawn this frame.
    bool showsSensorView() const;
    // The texts at design points, through the bitmap font or GDI.
    template <class Text>
    void drawTexts(Text&& text) const;
    void drawSteerpoint(plat::gfx2d::DC* dc, int cx, int cy) const;

    bool _tv;
    // A page is drawn at two sizes a frame (its display's texture and a corner page or the
    // enlarged view): a font for each keeps a frame from making fonts.
    struct SizedFont {
        plat::gfx2d::FontPtr font;
        int width = 0, height = 0;
    };
    std::array<SizedFont, 2> _fonts{};
    int _nextFont = 0;
};
