#pragma once
// Everything drawn for the player's cockpit over the 3D picture: the panel picture, the head-up
// display, the cockpit mouse and the text overlays. It loads the cockpit of the player's
// aircraft, follows the cockpit display data each frame, chooses the layout by the view mode
// and draws the components in their fixed order: a 3D pass on the device, a device-context pass
// into the drawing sheet, a surface pass onto it, and the sheet over the screen.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "CockpitRender/CR3DCockpit.h"
#include "CockpitRender/CRCanvas.h"
#include "CockpitRender/CRHud.h"
#include "CockpitRender/CRLocator.h"
#include "CockpitRender/CRMfdFullScreen.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRMouse.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRPanelHorizon.h"
#include "CockpitRender/CRPanelIndicatorLights.h"
#include "CockpitRender/CRPanelMfds.h"
#include "CockpitRender/CRPanelRwr.h"
#include "CockpitRender/ClickArea.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitRender/RenderBridge.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/CockpitDescription.h"


class CockpitRender : public CockpitRenderHook {
public:
    static constexpr int kStatusTextLength = 80;
    static constexpr int kMaxScoreLines = 16;

    // The description of cockpit `index` in the cockpits folder that [Render] "CockpitDir" of
    // the program's "tgen.ini" names: the displays whose [MFD] Active key is set (0 to 3). False,
    // with the description untouched, when the folder, the cockpit's entry or its layout file
    // is missing.
    static bool readDescription(int index, CockpitDescription& out);

    CockpitRender();
    ~CockpitRender() override;
    CockpitRender(const CockpitRender&) = delete;
    CockpitRender& operator=(const CockpitRender&) = delete;

    // "NULL" leaves no folder (false); otherwise the folder, ending with a backslash.
    bool setCockpitDir(const std::string& folder);
    const std::string& cockpitDir() const { return _cockpitDir; }

    // The hook of the render bridge.
    bool getViewportRect(int record, int rect[4]) override;
    void updateState(const CockpitDisplayData& data) override;
    void setMessageLines(MessageLines& lines) override { _messageLines = &lines; }
    void setFullRedraw() override { _forceRedraw = true; }
    void draw(int timeMs, int cursorX, int cursorY) override;
    bool hudColour(uint32_t& colour) const override;
    bool updateCursor(bool) override { return false; }
    std::string helpId() const override;
    void mouseDown(int, int, int) override { _buttonDown = _data != nullptr; }
    // The click goes to the area under the point released at.
    void mouseUp(int flags, int x, int y) override;
    bool add3DCockpit(float eyeHeight, ViewSet& view) override;
    bool get3DCockpitView(float offset[3]) const override;
    // The 3D cockpit stands in for the panel picture in the panel modes.
    bool use3DCockpit() const { return _use3DCockpit; }
    // Index -1 keeps the current cockpit; false when its settings cannot be read.
    bool load(int cockpitIndex, int highResolution, int timeMs, int width, int height) override;
    void unload();
    void releaseComponents();

    // The screen the frames are drawn on (until the next load).
    void setScreenSize(int width, int height) { _width = std::max(1, width), _height = std::max(1, height); }
    bool loaded() const { return _loaded; }
    int cockpitIndex() const { return _cockpitIndex; }
    int viewHeight() const { return _viewHeight; }
    const CRRect& hudRect() const { return _hudRect; }
    bool hudOffScreen() const { return _hudOffScreen; }
    // The display page that shows the sensor view (a FLIR page, or a TV page while its camera
    // runs), and the sensor's box around its centre.
    bool getSensorViewRect(CRRect& rect) const;
    bool getSensorViewBox(CRRect& box) const;
    bool isPointInView(int x, int y) const;
    bool isPointInHud(int x, int y) const;
    bool isPointOnPanel(int x, int y) const;
    void getHudCenter(int& x, int& y) const;
    const CRHud& hud() const { return *_hud; }
    const CRHud& centreHud() const { return *_centreHud; }
    const CRCanvas& canvas() const { return _canvas; }
    const CockpitPanelConfig& settings() const { return *_settings; }
    const CRPanel& panel() const { return *_panel; }
    const CRMouse& mouse() const { return *_mouse; }
    const CRPanelIndicatorLights& lights() const { return *_lights; }
    const CRPanelMfds& panelMfds() const { return *_panelMfds; }
    const CRPanelRwr& panelRwr() const { return *_panelRwr; }
    const CRMfdsHandler& mfdsHandler() const { return *_mfdsHandler; }
    const CRMfdFullScreen& fullScreenPage() const { return *_fullScreen; }
    CR3DCockpit& cockpit3D() { return *_cockpit3D; }
    const CRLocator& locator() const { return *_locator; }
    // The corner pages of the views without panel: 132 x 132 on a 640-wide screen.
    CRRect cornerRect(int display) const;
    // The display whose page fills the screen in the full-screen view: the last showing a
    // sensor picture (pages 5, 6), else the last showing the tactical page, else the first.
    static int fullScreenDisplay(const int pages[3]);
    // The frame-rate text drawn last ("" before the first).
    const std::string& frameRateText() const { return _frameRateText; }
    int drawnDebugLines() const { return _drawnDebugLines; }
    // Lines the last overlay pass drew (tests).
    int drawnMessageLines() const { return _drawnMessageLines; }
    // The chat line drawn below the message lines by the last call, cursor included.
    const std::string& drawnTypedLine() const { return _drawnTypedLine; }
    int drawnScoreLines() const { return _drawnScoreLines; }
    const std::string& timeFactorText() const { return _timeFactorText; }

    static bool isPanelMode(int mode) { return mode == 1 || mode == 20 || mode == 24; }

    // The overlays, while the sheet's context is open.
    void drawMessageLines(plat::gfx2d::DC& dc);
    void drawFrameRate(plat::gfx2d::DC& dc, int x, int y);
    bool drawDirectionArrow(plat::gfx2d::DC& dc);

private:
    void drawPanelMode();
    void drawPanelMode3D();
    void drawHudMode(int mode);
    void drawOutsideView();
    void drawFullScreen();
    void showPanelAreas(bool on);
    void drawCornerPages3D();
    void drawCornerPagesDC(plat::gfx2d::DC& dc);
    bool beginSheet(plat::gfx2d::DC*& dc);
    void endSheet();
    int viewMode() const { return _data ? _data->hud().viewMode : 0; }

    bool _loaded = false;
    bool _loadTried = false;
    int _cockpitIndex = 0;
    bool _highResolution = false;
    std::string _cockpitDir;
    int _width = 640, _height = 480;
    int _viewHeight = 480;
    int _frameTimeMs = 0;
    bool _panelRedraw = false, _forceRedraw = false;
    int _previousMode = -1;
    int _panelScrollX = 0, _panelScrollY = 0;
    CRRect _hudRect;
    float _hudCenterX = 0, _hudCenterY = 0;
    bool _hudOffScreen = false;
    bool _areasShown = false;
    bool _buttonDown = false;
    bool _use3DCockpit = false;

    const CockpitDisplayData* _data = nullptr;
    MessageLines* _messageLines = nullptr;
    std::unique_ptr<CockpitPanelConfig> _settings;
    std::unique_ptr<CRPanel> _panel;
    std::unique_ptr<CRMouse> _mouse;
    std::unique_ptr<CRHud> _hud, _centreHud;
    std::unique_ptr<CRMfdPageSet> _pages;
    std::unique_ptr<CRMfdsHandler> _mfdsHandler;
    std::unique_ptr<CRPanelMfds> _panelMfds;
    std::unique_ptr<CRPanelIndicatorLights> _lights;
    std::unique_ptr<CRPanelHorizon> _horizon;
    std::unique_ptr<CRPanelRwr> _panelRwr;
    std::unique_ptr<CRMfdFullScreen> _fullScreen;
    std::unique_ptr<CR3DCockpit> _cockpit3D = std::make_unique<CR3DCockpit>();
    std::unique_ptr<CRLocator> _locator = std::make_unique<CRLocator>();
    ClickArea _hudClickArea;
    CRCanvas _canvas;
    plat::gfx2d::FontPtr _textFont, _digitFont;

    // Overlays.
    int _blinkAccum = 0;
    bool _blinkPhase = false;
    int _lastOverlayTime = -1;
    int _frameCalls = 0;
    int _frameMark = 0;
    std::string _frameRateText, _debugText;
    int _drawnDebugLines = 0;
    int _drawnMessageLines = 0, _drawnScoreLines = 0;
    std::string _drawnTypedLine;
    std::string _timeFactorText;
};
