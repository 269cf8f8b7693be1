#pragma once
// One MFD page enlarged to the whole screen inside a frame panel of its own (the cockpit
// numbered 999 of the cockpits folder), with the page's buttons as areas of the cockpit mouse.
#include <array>
#include <memory>
#include <string>

#include "CockpitRender/ClickArea.h"
#include "CockpitRender/CockpitElement.h"
#include "CockpitRender/CRUtils.h"

class CRMfdPage;
class CRMfdsHandler;
class CRMouse;
class CRPanel;
class CockpitPanelConfig;

class CRMfdFullScreen {
public:
    static constexpr int kNoPage = 999;
    static constexpr int kMaxAreas = 128;

    CRMfdFullScreen(CRMfdsHandler* handler, CRMouse* mouse);
    ~CRMfdFullScreen();

    // "NULL" clears the folder (false); otherwise it ends with a backslash.
    bool setFolder(const std::string& folder);
    const std::string& folder() const { return _folder; }
    // 999 keeps the page id shown last.
    bool load(int pageId);
    void unload();
    CRMfdPage* findPage();
    void rebuildAreas();
    bool draw3D(plat::d3d::Device* device, bool nightLighting);
    bool drawSurface(plat::surf::Surface* surface);
    bool drawDC(plat::gfx2d::DC* dc);
    const CRRect& viewRect() const { return _view; }
    bool active() const { return _active; }
    int pageId() const { return _pageId; }
    int areaCount() const { return _areaCount; }
    int target() const { return _target; }

private:
    bool _active = false;
    std::unique_ptr<CRPanel> _panel;
    std::unique_ptr<CockpitPanelConfig> _config;
    std::string _folder;
    int _pageId = 0;
    CRRect _view;
    CRMfdsHandler* _handler;
    CRMouse* _mouse;
    std::array<ClickArea, kMaxAreas> _areas{};
    int _areaCount = 0;
    CRMfdPage* _page = nullptr;
    int _target = -1;
    // The page's picture alone, under its live layers: the display's texture already holds
    // the page's texts and symbols, which the live layers draw again at full size.
    CRUtils::SurfacePtr _backing;
    TextureCacheEntry* _backTexture = nullptr;
    const CRMfdPage* _backFor = nullptr;

public:
    // The surface of the texture drawn under the page (tests).
    plat::surf::Surface* backgroundSurface() const { return _backing.get(); }
    int backgroundDraws() const { return _backgroundDraws; }

private:
    int _backgroundDraws = 0;
};
