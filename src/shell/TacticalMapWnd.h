#pragma once
// The mission map of the planning, in-mission and playback screens: the terrain's top view with
// the mission's intelligence overlay (a metafile over the whole terrain), threat rings, the
// player formations' waypoints (dragged to edit), one symbol per mission
// object with its labels, the mission plate and clock, the pause notice and the zoom band;
// scrolled, dragged, centred and zoomed, and kept in step with its navigator. The view (range,
// centre, layers) is process-wide: it outlives the window and every map screen shares it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "platform/video/cursor.h"
#include "platform/video/emf.h"
#include "shell/MapNavigatorWnd.h"
#include "ui/BitmapCache.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinExports.h"
#include "ui/SkinScrollUser.h"

// One mission object as the map shows it.
struct MapEntityInfo {
    std::string lowerLabel, upperLabel;
    int entityId = 0;  // the packed entity identifier: the selection key
    std::string playerName;
    int sideClass = 0;  // 0 side 1, 1 sides 2 and 3, 2 side 0
    std::string callsign;
    int position = 0;  // in its formation, 1..4
    int status = 0;    // 0 free, 1 flown by another player, 2 the local player's
    std::string kind;  // "aircraft", "vehicle", "sam", "aaa", "runway", "structure"
    std::string symbolFile;  // strip of eight heading frames, below the resource root
    int headingFrame = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // metres, x east, y north
    int threatRadius = 0;                // metres
};

// One waypoint of a formation; also the record of an edit.
struct MapWaypoint {
    std::string formationName;
    int formationId = -1;
    int sideClass = 0;
    int index = 0;
    std::string name;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float speed = 0.0f;
    uint32_t colour = 0;
    int markerType = 0;  // 5 triangle, 6 square, else circle
};

class TacticalMapWnd : public AppWindow {
public:
    enum Tool { kNormal = 0, kDrag = 1, kCentre = 2, kZoom = 3 };
    static constexpr int kLayerFlags = 20;
    static constexpr int kUnknownKindFlag = 18;
    static constexpr float kMinRange = 10000.0f, kMaxRange = 290000.0f, kRangeStep = 10000.0f, kResetRange = 190000.0f;
    static constexpr int kMaxWaypoints = 100;
    static constexpr uint32_t kToggleNotify = 1333;

    // The process-wide view.
    struct ViewState {
        float range = 160000.0f;
        float centreX = 200000.0f, centreY = 200000.0f;
        std::array<uint8_t, kLayerFlags> layers{};
        plat::ui::Point zoomDragStart{-1, -1};
        bool pauseBlinkOn = false;
        uint64_t pauseBlinkTime = 0;
    };
    static ViewState& view();
    // Back to the view's first values (tests).
    static void resetView();

    TacticalMapWnd();
    ~TacticalMapWnd() override;

    // Once; the navigator is made and placed at the parent's bottom-left corner.
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect);
    void redraw();
    bool zoomIn();
    bool zoomOut();
    void resetZoom();
    void setTool(int tool) { _tool = tool; }
    int tool() const { return _tool; }
    void setCentre(float x, float y, bool moveNavigator);
    void updateScrollBars();
    CScroll& scrollBars() { return _scroll; }
    int getSelectedEntity() const { return _selected; }
    bool isSelectedAircraft() const { return _selectedIsAircraft; }
    void selectEntity(int id);
    void setWaypointEditing(bool on) { _waypointEditing = on; }
    void setDoubleClickVisit(bool on) { _doubleClickVisit = on; }
    bool waypointEditing() const { return _waypointEditing; }
    bool doubleClickVisit() const { return _doubleClickVisit; }
    bool showNavigator(bool show);
    bool isNavigatorVisible() const;
    static bool getLayerFlag(int index);
    static void setLayerFlag(int index, bool on);
    static int layerIndexOf(const std::string& kind, int sideClass);
    // The shown world height for the client size.
    float visibleHeight() const;

    MapNavigatorWnd& navigator() { return _navigator; }
    const std::vector<MapEntityInfo>& entities() const { return _entities; }
    const std::vector<MapWaypoint>& waypoints(int formation) const { return _waypoints[size_t(formation)]; }
    plat::ui::Point draggedWaypoint() const { return {_dragFormation, _dragIndex}; }
    bool hasOverlay() const { return _overlay.loaded(); }
    const plat::gfx2d::Bitmap* backBuffer() const { return _back.get(); }
    // How a double click asks the map's screen to close its briefing.
    void setHideBriefingRequest(std::function<void()> request) { _hideBriefing = std::move(request); }
    // What each redraw drew, one line per item, while set (tests).
    void setDrawLog(std::vector<std::string>* log) { _log = log; }

    // A file below the resource root (whose setting may end without a separator).
    static std::string resourceFile(const std::string& file);
    // The mission clock as the plate shows it: hours, minutes, seconds.
    static std::string formatClock(double seconds);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void makeBackBuffer();
    void refreshEntities();
    void refreshWaypoints();
    void drawOverlay(plat::gfx2d::DC& dc);
    void drawRadii(plat::gfx2d::DC& dc);
    void drawWaypoints(plat::gfx2d::DC& dc);
    void drawSymbols(plat::gfx2d::DC& dc);
    void drawSymbol(plat::gfx2d::DC& dc, const MapEntityInfo& e, bool selected);
    void drawPlate(plat::gfx2d::DC& dc);
    void drawZoomBand(plat::gfx2d::DC& dc);
    void drawPause(plat::gfx2d::DC& dc);
    void present();
    const plat::gfx2d::Bitmap* symbol(const std::string& file);
    bool hitSymbol(const MapEntityInfo& e, int x, int y);
    void onLButtonDown(int x, int y);
    void onLButtonUp(int x, int y);
    void onMouseMove(int x, int y);
    void onRButtonDown();
    void onDoubleClick();
    void onScroll(int bar, int code, int track);
    void onButtonNotify(int id, int code);
    void onToggleNotify(int id, uintptr_t code);
    void showFormation(int formation, int position);
    void confineToClient();
    void setToolCursor();
    void log(const std::string& line) {
        if (_log) _log->push_back(line);
    }

    BitmapCache _cache;
    std::map<std::string, plat::gfx2d::BitmapPtr> _symbols;
    plat::gfx2d::BitmapPtr _back;
    std::unique_ptr<plat::gfx2d::DC> _dc;
    MapNavigatorWnd _navigator;
    SkinBitmap _plateBack;
    plat::ui::Point _platePoint;
    plat::ui::Rect _plateNameRect, _plateTimeRect;
    std::vector<MapEntityInfo> _entities;
    std::array<std::vector<MapWaypoint>, 4> _waypoints;
    int _selected = -1;
    bool _selectedIsAircraft = false;
    int _dragFormation = -1, _dragIndex = -1;
    struct PenCache {
        uint32_t colour = 0;
        int width = 0;
        bool made = false;
    };
    std::array<PenCache, 4> _pens{};
    plat::gfx2d::EmfPlayer _overlay;  // the intelligence overlay
    int _tool = kNormal;
    std::shared_ptr<const plat::ui::Cursor> _cursors[4];  // centre, move, grab, select
    bool _waypointEditing = false, _doubleClickVisit = false;
    std::unique_ptr<SkinScrollUser> _scrollPainter;
    CScroll _scroll;
    std::vector<std::string>* _log = nullptr;
    std::function<void()> _hideBriefing;
    std::string _text;  // a label being drawn, kept so a redraw reuses it
};
