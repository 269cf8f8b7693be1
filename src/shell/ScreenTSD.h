#pragma once
// Screen 19, the tactical situation display of mission planning: the mission map with the
// buttons that steer it (tools, seven layer toggles, waypoints and intelligence), the formation
// and position buttons of the player flights, Visit, Fly, loadout, Record, the briefing popup,
// the navigator and the map switch. The in-mission map (20) and the playback screen (25) are
// built on it: the playback screen keeps its own least map page and uses the bare constructor.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/BriefingPopupWnd.h"
#include "shell/DualToggleButton.h"
#include "shell/ScreenBase.h"
#include "shell/TacticalMapWnd.h"
#include "ui/ButtonStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinStatic.h"

class ScreenTSD : public ScreenBase {
public:
    enum Id {
        kFirstPosition = 600, kFirstFormation = 616, kVisit = 631, kFly = 632, kLoadout = 633, kRecord = 634,
        kZoomIn = 635, kZoomOut = 636, kZoom = 637, kDrag = 638, kCentre = 639, kNormal = 640, kBrief = 641,
        kNavigator = 642, kMapSwitch = 643, kFirstLayer = 644, kWaypoints = 651, kIntelligence = 652,
    };
    // Process-wide: they outlive the screen and carry the toggles across the map screens.
    static bool loadoutScreenLeft, navigatorShown, mapShown, briefingShown, recordOn;

    // The planning screen, built whole.
    explicit ScreenTSD(ShellWnd& shell);
    ~ScreenTSD() override;

    bool activate() override;
    void update() override;
    void draw(plat::gfx2d::DC& dc) override;  // the formation labels over the background
    bool onButton(int id, int code) override;
    // The shell's call on a double click on the map: the briefing closes.
    virtual void onMapDoubleClick() { hideBriefing(); }

    // Construction steps (each reads the screen's layout file).
    void loadPositionStyles();
    virtual void createFormationButtons();
    void createLayerButtons();
    void createToolButtons();
    // Checks the formation button of a callsign of either set (any letter case); false when
    // neither holds it.
    bool checkFormationButton(const std::string& name);
    void refreshPositionButtons();
    void showBriefing(const std::string& file, const plat::ui::Rect& rect);
    void hideBriefing();
    // The resource root's mission file of the selected mission with the extension replaced;
    // empty without one.
    static std::string missionCompanion(const char* extension);

    TacticalMapWnd* map() const { return _map.get(); }
    SkinButton& formationButton(int k) { return _formations[size_t(k)]; }
    SkinButton& positionButton(int i) { return _positions[size_t(i)]; }
    int positionStatus(int i) const { return _status[size_t(i)]; }
    DualToggleButton& layerButton(int i) { return _layers[size_t(i)]; }
    SkinButton& waypointsButton() { return _waypointsButton; }
    SkinButton& intelligenceButton() { return _intelButton; }
    SkinButton* toolButton(int id);
    const BriefingPopupWnd& briefing() const { return _briefing; }

    // --- What the playback screen's least map page uses ---
    bool createMapWindow(const plat::ui::Rect& rect, bool visible);
    void destroyMapWindow();
    plat::ui::Handle mapWindow() const { return _map ? _map->window() : _mapWindow; }
    // The packed id of the object chosen on the map; 0 for none.
    uint32_t selectedObject() const { return _selectedObject; }
    void setSelectedObject(uint32_t packedId) { _selectedObject = packedId; }
    virtual bool canVisitSelectedCockpit() const { return _selectedObject != 0; }
    void resetMapView() { _zoom = 1; }
    virtual void buildMapPageParts() {}
    // The page's map drawn again: the replay moves its aircraft.
    virtual void updateMap();
    virtual void destroyMapFormationButtons() {}
    virtual void destroyMapLayerButtons() {}
    virtual void destroyMapToolButtons() {}
    virtual void passPlayerSwitchText() {}

    // Command buttons by their layout section.
    SkinButton visitButton, flyButton, loadOutButton, recordButton;  // 631 to 634
    SkinButton briefButton, mapNavigatorButton, mapSwitchButton;     // 641 to 643
    void createMapButtons(const std::string& iniFile);
    void destroyReplayButtons();

protected:
    // The bare screen: no controls, no map (the playback screen builds its own pages).
    ScreenTSD(ShellWnd& shell, int id);
    // Fly's enabled state of the session rule and the pause.
    void updateFlyButton();

    bool _full = false;
    plat::ui::Handle _mapWindow = nullptr;
    uint32_t _selectedObject = 0;
    int _zoom = 1;
    std::unique_ptr<TacticalMapWnd> _map;
    std::array<ButtonStyle, 12> _positionStyles;
    std::array<plat::ui::Rect, 16> _positionRects{};
    std::array<SkinButton, 16> _positions;
    std::array<int, 16> _status{};
    std::array<SkinButton, 4> _formations;
    SkinStatic _toolWindow;
    SkinButton _zoomIn, _zoomOut, _zoomTool, _dragTool, _centreTool, _normalTool;
    std::array<DualToggleButton, 7> _layers;
    SkinButton _waypointsButton, _intelButton;
    BriefingPopupWnd _briefing;
};
