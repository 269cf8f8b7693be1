#pragma once
// The cockpit's mouse: the clickable areas the elements register, hit-tested against the
// cursor each move, the cursor the area under it asks for (cursor files of the cockpit folder,
// or a drawn cursor where the system cursor cannot show), and the click sent to the area.
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/CRAnimation.h"
#include "CockpitRender/ClickArea.h"
#include "platform/video/cursor.h"

class CockpitPanelConfig;

class CRMouse {
public:
    static constexpr int kHidden = 0, kNormal = 1, kPoint = 2, kNoKind = 9, kKinds = 8;
    static constexpr const char* kCursorFiles[kKinds] = {"Normal.cur",     "point.cur",     "ARROW.cur",
                                                          "UPARROW.cur",    "DOWNARROW.cur", "LEFTARROW.cur",
                                                          "RIGHTARROW.cur", "HAND.cur"};
    static constexpr size_t kMaxAreas = 128;

    CRMouse();
    ~CRMouse();
    // The cursors come from the folder; with a software cursor its two pictures as well.
    bool load(const std::string& cockpitFolder, bool softwareCursor);
    bool load(const CockpitPanelConfig& config, bool softwareCursor);
    void unload();
    // False when already listed or the list is full (logged once).
    bool addArea(ClickArea* area);
    bool removeArea(ClickArea* area);
    bool mouseMove(int x, int y);
    void click();
    void setCursorKind(int kind);
    void setLocked(bool locked);
    void drawSoftwareCursor(plat::surf::Surface* target, int clipRow, bool reset);
    const char* helpId() const;

    bool loaded() const { return _loaded; }
    int cursorKind() const { return _kind; }
    const ClickArea* currentArea() const { return _current; }
    size_t areaCount() const { return _areas.size(); }
    bool locked() const { return _locked; }
    const CRAnimation& animation() const { return _animation; }
    int x() const { return _x; }
    int y() const { return _y; }

    static CRMouse* instance() { return _instance; }

private:
    bool _loaded = false;
    int _x = -1, _y = -1;
    int _kind = kNoKind;
    std::vector<ClickArea*> _areas;
    ClickArea* _current = nullptr;
    plat::ui::CursorPtr _cursors[kKinds];
    bool _softwareCursor = false;
    CRAnimation _animation;
    bool _locked = false;
    bool _fullLogged = false;
    static inline CRMouse* _instance = nullptr;
};
