#pragma once
// The radar page: title, picture and scope follow the radar mode of the display data (OFF,
// STBY, STT, BORE, LRS, TWS, ACM, AA, GMT, MAP, AG). With the mouse the pilot designates a
// contact (button held), locks one (double click, or button held in LRS) or designates a point
// on the ground map; the bezel buttons step the range and the mode and set how many past
// sweeps the LRS scope shows.
#include <array>
#include <memory>

#include "CockpitRender/CRMfdPage.h"

class CockpitDisplayData;
struct RadarContact;

class CRMfdRadar : public CRMfdPage {
public:
    enum Mode { kOff, kStandby, kStt, kBore, kLrs, kTws, kAcm, kAa, kGmt, kMap, kAg };
    static constexpr int kHistorySlots = 4;
    static constexpr int kHistoryPoints = 32;

    CRMfdRadar() : CRMfdPage("twsMfd", 132) {}
    ~CRMfdRadar() override { unload(); }

    bool load(const CockpitPanelConfig& config) override;
    bool unload() override;
    bool layout(int x, int y, int width, int height) override;
    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    bool drawSurface(plat::surf::Surface* target) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }

    static const char* title(uint32_t mode);
    // "%2dL" / "%2dR" of a heading in radians.
    static void aspectText(float heading, char* out, size_t size);
    // Heading sector -4..4 (45 degrees each, 0 ahead).
    static int headingSector(float heading);
    void stepBars(int direction);
    int barSetting() const { return _bars; }
    float scanOffset() const { return _scanOffset; }
    // Where the bottom scan mark stands for a fraction.
    int scanMarkX(float fraction) const;
    // The B-scope point of a contact, and whether the steerpoint caret shows (its x when so).
    CRPoint bScopePoint(const RadarContact& c) const;
    bool steerCaret(int& x, int& y) const;
    // Snapshots of the LRS sweep history taken so far (tests).
    int historySnapshots() const { return _snapshots; }

protected:
    void buildButtons(const CockpitPanelConfig& config) override;

private:
    struct Snapshot {
        std::array<CRPoint, kHistoryPoints> points{};
        int count = 0;
    };
    void resetInteraction();
    bool usable(int x, int y) const;
    CRPoint planPoint(float x, float y, int cx, int cy, float metresPerUnit) const;
    float bScopeMetres() const;
    void drawScope(plat::gfx2d::DC* dc, uint32_t mode);
    void drawContactSymbol(plat::gfx2d::DC* dc, int x, int y, bool locked) const;
    void drawLrsSymbol(plat::gfx2d::DC* dc, int x, int y) const;
    void drawGroundSymbol(plat::gfx2d::DC* dc, int x, int y, bool diagonal) const;
    void drawHeadingTick(plat::gfx2d::DC* dc, int x, int y, float heading) const;
    void drawCaret(plat::gfx2d::DC* dc, int x, int y) const;
    void drawTargetCross(plat::gfx2d::DC* dc, int x, int y) const;
    void drawAcquisitionCursor(plat::gfx2d::DC* dc) const;
    void drawGroundCursor(plat::gfx2d::DC* dc) const;
    void drawScanMarks(plat::gfx2d::DC* dc, float fx, float fy) const;
    void drawSweep(plat::gfx2d::DC* dc);
    void mouseOverContact(int index, int x, int y, bool& designated);
    void finishDesignation(bool designated);

    std::shared_ptr<plat::surf::Surface> _map, _gmt, _debug;
    uint16_t _mapW = 0, _mapH = 0, _gmtW = 0, _gmtH = 0, _debugW = 0, _debugH = 0;
    std::array<plat::gfx2d::Pen, kHistorySlots> _historyPens{
        plat::gfx2d::Pen{plat::gfx2d::rgb(0, 99, 0), 1}, plat::gfx2d::Pen{plat::gfx2d::rgb(0, 123, 0), 1},
        plat::gfx2d::Pen{plat::gfx2d::rgb(0, 142, 0), 1}, plat::gfx2d::Pen{plat::gfx2d::rgb(0, 160, 0), 1}};
    plat::gfx2d::Pen _fanPen{plat::gfx2d::rgb(0, 132, 0), 1};
    int _bars = 4;
    bool _hovered = false, _locked = false;
    int _hoveredIndex = -1, _lockedIndex = -1;
    uint32_t _pendingDesignation = 0;
    bool _lockLatch = false, _designationLatch = false, _lrsLockLatch = false;
    float _scanOffset = 0, _scanRate = 0.2f;
    uint32_t _scanTime = 0;
    float _sweepAngle = 0;
    uint32_t _sweepTime = 0;
    int32_t _groundX = 0, _groundY = 0;
    std::array<Snapshot, kHistorySlots> _history{};
    std::array<int, kHistorySlots> _order{0, 1, 2, 3};
    uint32_t _historyTime = 0;
    Snapshot _current;
    int _snapshots = 0;
};
