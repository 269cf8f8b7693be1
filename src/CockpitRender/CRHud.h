#pragma once
// The head-up display of the player's cockpit: heading tape, speed and altitude scales, pitch
// ladder, flight path marker, the six-line data block and the symbols of the master mode, drawn
// over the 3D view from the cockpit display data. Its geometry comes from the cockpit's [HUD]
// section, given in panel picture units and scaled to the rectangle the renderer lays it out in.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitElement.h"
#include "CockpitRender/CockpitPanelConfig.h"

class CockpitDisplayData;
class CRText;

class CRHud : public CockpitElement {
public:
    static constexpr int kColourCount = 11;
    static constexpr uint32_t kColours[kColourCount] = {0x002400, 0x003400, 0x005400, 0x006C00, 0x008800, 0x00A400,
                                                        0x00E400, 0x00FC00, 0xF0F4F8, 0x0000F8, 0x00BCF8};
    static constexpr int kLines = 6;
    static constexpr int kLineLength = 47;
    static constexpr int kBlinkMs = 300;

    CRHud();
    ~CRHud() override;
    CRHud(const CRHud&) = delete;
    CRHud& operator=(const CRHud&) = delete;

    // The HUD drawn inside the 3D cockpit: no scales, a horizon line instead of tape and ladder.
    void setVariant3D(bool on) { _variant3D = on; }
    bool variant3D() const { return _variant3D; }

    bool load(const CockpitPanelConfig& config) override;
    void unload() override;
    bool prepare(plat::surf::Surface*, int, int) override;
    bool layout(int x, int y, int width, int height) override;
    bool drawSurface(plat::surf::Surface* surface) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;

    // The display data the passes read (the renderer's current record).
    void setData(const CockpitDisplayData* data) { _data = data; }
    void setFrameTime(uint32_t ms) { _frameTime = ms; }
    void setColorIndex(int index);
    uint32_t currentColor() const { return kColours[size_t(_colourIndex)]; }
    int colorIndex() const { return _colourIndex; }

    bool loaded() const { return _loaded; }
    // Whether the passes draw at all this frame (the HUD-off statuses).
    bool visible() const;
    const CRRect& rect() const { return _rect; }
    CRPoint centre() const { return CRPoint{_cx, _cy}; }
    CRPoint markerPoint() const { return _marker; }
    float xFactor() const { return _xFactor; }
    float yFactor() const { return _yFactor; }
    int sizeFactor() const { return _s; }
    int fontHeight() const { return _fontHeight; }
    const std::string& line(int i) const { return _lines[size_t(i)]; }
    // What the last device-context pass drew (tests).
    const std::string& altitudeText() const { return _altitudeText; }
    int speedCaretOffset() const { return _speedCaret; }
    const CRRect& targetBox() const { return _targetBox; }
    bool locatorLine() const { return _locatorLine; }
    // The mode symbols the last pass drew, at their points (tests); shown false when not drawn.
    struct Mark {
        bool shown = false;
        CRPoint at;
    };
    const Mark& diamond() const { return _diamond; }
    const Mark& designatorMark() const { return _designatorMark; }
    // The approach bars' crossing: the lateral bar's x, the vertical bar's y.
    const Mark& approachBars() const { return _approach; }
    const Mark& steerpoint() const { return _steerpointMark; }
    const Mark& secondTargetBox() const { return _secondBox; }
    const Mark& designationReadout() const { return _readout; }
    // The range scale's launch zone from its top (outer range) to its bottom (inner range).
    const Mark& launchZone() const { return _launchZone; }
    // The gun pipper's range arc, at its start point on the circle.
    const Mark& pipperArc() const { return _pipperArc; }
    // The release cue's bar on its fall line.
    const Mark& fallLine() const { return _fallLine; }
    // The 3D variant's horizon, at the centre of its bars.
    const Mark& horizon3D() const { return _horizon3D; }
    int threatCues() const { return _threatCues; }
    // The guidance's two polylines as the last pass drew them (tests).
    const std::array<CRPoint, 6>& guidanceLeft() const { return _guidanceLeft; }
    const std::array<CRPoint, 6>& guidanceRight() const { return _guidanceRight; }
    bool guidanceDrawn() const { return _guidanceDrawn; }
    // The ground cue's three screen corners as the last 3D pass drew them; false when not drawn.
    bool groundCueDrawn(std::array<CRPoint, 3>* corners = nullptr) const {
        if (corners) *corners = _groundCue;
        return _groundCueDrawn;
    }
    bool groundCueTextureLoaded() const { return _groundCueTexture != nullptr; }

    // Pieces of the drawing, also used by the tests.
    static std::string headingText(float headingRadians);
    static std::string bearingText(bool valid, float bearingRadians);
    // Where the steering caret goes on a tape of width T with spacing P: the offset, and which
    // chevrons show (-1 left, 1 right, 0 none).
    static int steeringOffset(float differenceDeg, int spacing, int tapeWidth, int& chevrons);
    // A circle is drawn only when its box stays inside the 16-bit coordinates of the 2D layer.
    static bool circleFits(int x, int y) { return 2 * (x + y) < 32759 && 2 * x < 32759 && 2 * y < 32759; }
    // A target box point: clamped into the box area; true when it had to move.
    bool clampTargetPoint(CRPoint& p, int size) const;

private:
    // The master mode of the symbols (0..9): the kind of the cockpit's current weapon page.
    int masterMode() const;
    void buildDataBlock();
    void makeFonts(int width, int height);
    bool blinkOn(int slot);
    void textAt(plat::gfx2d::DC& dc, int x, int y, const std::string& text, uint32_t align);
    void line(plat::gfx2d::DC& dc, int x0, int y0, int x1, int y1);
    void drawAltitude(plat::gfx2d::DC& dc);
    void drawSpeed(plat::gfx2d::DC& dc);
    void drawHeading(plat::gfx2d::DC& dc);
    void drawLadder(plat::gfx2d::DC& dc);
    void drawMarker(plat::gfx2d::DC& dc);
    void drawMarkerShape(plat::gfx2d::DC& dc, int x, int y);
    void drawHorizon3D(plat::gfx2d::DC& dc);
    void drawModeSymbols(plat::gfx2d::DC& dc);
    void drawCommonSymbols(plat::gfx2d::DC& dc);
    void drawGuidance(plat::gfx2d::DC& dc);
    void drawTargetBox(plat::gfx2d::DC& dc);
    void drawRangeScale(plat::gfx2d::DC& dc);
    void drawSteeringCircle(plat::gfx2d::DC& dc);
    void drawApproachBars(plat::gfx2d::DC& dc);
    void drawDesignator(plat::gfx2d::DC& dc);
    void drawDiamond(plat::gfx2d::DC& dc, int x, int y);
    void drawSecondTargetBox(plat::gfx2d::DC& dc);
    void drawSteerpoint(plat::gfx2d::DC& dc);
    void drawDesignationReadout(plat::gfx2d::DC& dc);
    int drawThreatCues(plat::gfx2d::DC& dc);
    void box(plat::gfx2d::DC& dc, const CRRect& r);
    void drawDataBlockDC(plat::gfx2d::DC& dc);
    void drawDataBlockSurface(plat::surf::Surface* surface);
    void drawSurfaceLabels(plat::surf::Surface* surface);

    bool _loaded = false;
    bool _variant3D = false;
    CockpitPanelConfig::Hud _cfg;
    int _panelWidth = 640, _panelHeight = 480;
    int _addFrMessage = 0;
    float _refWidth = 1, _refHeight = 1;
    float _unitsPerDegree = 640.0f / 55.0f;

    CRRect _rect;
    int _cx = 0, _cy = 0;
    float _xs = 1, _ys = 1;
    float _xFactor = 1, _yFactor = 1;
    int _s = 1;
    CRPoint _gunCross, _bore, _marker, _markerOffset;
    bool _showScales = true;
    int _colourIndex = 4;
    plat::gfx2d::Pen _pen1, _pen2;
    plat::gfx2d::FontPtr _font, _cueFont;
    int _fontWidth = -1, _fontHeightFor = -1, _fontHeight = 12;
    int _textSize = 1;
    std::unique_ptr<CRText> _text;
    TextureCacheEntry* _groundCueTexture = nullptr;  // handed back with the cockpit's surfaces
    std::shared_ptr<plat::surf::Surface> _groundCueSurface;
    std::array<CRPoint, 3> _groundCue{};
    bool _groundCueDrawn = false;
    std::array<CRPoint, 6> _guidanceLeft{}, _guidanceRight{};
    bool _guidanceDrawn = false;
    std::array<std::string, kLines> _lines;

    const CockpitDisplayData* _data = nullptr;
    uint32_t _frameTime = 0, _lastBlinkTime = 0;
    std::array<int, 4> _blinkAccum{};
    std::array<bool, 4> _blinkPhase{true, true, true, true};

    // What the device-context pass measured for the surface pass.
    struct Label {
        int x = 0, y = 0;
        char text[12] = {};
        bool right = true;
    };
    static constexpr int kMaxLabels = 48;
    std::array<Label, kMaxLabels> _labels{};
    int _labelCount = 0;
    void addLabel(int x, int y, const char* text, bool right);
    CRRect _altitudeBox, _speedBox, _headingBox;
    std::string _altitudeText;
    int _speedCaret = 0;
    CRRect _targetBox;
    int _threatCues = 0;
    Mark _diamond, _designatorMark, _approach, _steerpointMark, _secondBox, _readout, _launchZone, _pipperArc, _fallLine;
    Mark _horizon3D;
    bool _locatorLine = false;
};
