/*
 * Runs the graphics page: a level radio loads a whole preset into the record, while a change on a
 * tab page turns the level to custom. Load must come first, since the tab pages draw on the
 * record, machine profile and processor flag it reads. At most one tab page has windows at a time,
 * yet commit gathers values from each page that is no longer pristine. Changes are then judged by
 * comparing the record with its snapshot, and handBack passes the record to the shell services.
 */
#include "shell/GraphWnd.h"

#include "shell/ShellServices.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

namespace {
// The order is the level order: index plus one is the level, so Low is 1 and Extra 4. The last
// entry must yield kCustomLevel for onButton to recognise it.
constexpr int kRadioIds[5] = {GraphWnd::kRadioLow, GraphWnd::kRadioMedium, GraphWnd::kRadioHigh,
                              GraphWnd::kRadioExtra, GraphWnd::kRadioCustom};
constexpr const char* kRadioSections[5] = {"RadioLow", "RadioMedium", "RadioHigh", "RadioExtra", "RadioCustom"};
enum { High = 3, Extra = 4 };

// The fields compared for a change: neither the colour depth, nor full screen, nor smoke trails.
constexpr int32_t GraphicsPrefs::*kComparedInts[] = {
    &GraphicsPrefs::graphicLevel, &GraphicsPrefs::terrainBitmapLod, &GraphicsPrefs::terrainMeshLod,
    &GraphicsPrefs::objectsLod,   &GraphicsPrefs::specialFxLod,     &GraphicsPrefs::coverLod,
    &GraphicsPrefs::width,        &GraphicsPrefs::height,           &GraphicsPrefs::cockpitWidth,
    &GraphicsPrefs::cockpitHeight, &GraphicsPrefs::objectsDensity,  &GraphicsPrefs::cloudLod,
};
// A separate table because pointers to bool and int32_t members differ in type. A field absent
// from both tables can change without isChanged noticing.
constexpr bool GraphicsPrefs::*kComparedFlags[] = {
    &GraphicsPrefs::objectIllumination, &GraphicsPrefs::environmentIllumination, &GraphicsPrefs::terrainMultitexture,
    &GraphicsPrefs::specularHighlight,  &GraphicsPrefs::bilinearFiltering,       &GraphicsPrefs::trilinearFiltering,
    &GraphicsPrefs::shadows,            &GraphicsPrefs::externalStores,          &GraphicsPrefs::objectMipMap,
};
}  // namespace

// The index is the tab number used by onTab, and display() casts page 0, so this order must hold.
// The pages only store the reference here, as the owner is still under construction.
GraphWnd::GraphWnd() : LevelPrefPageWnd("GraphWnd", kWindowId) {
    _tabPages[0] = std::make_unique<GraphDisplayWnd>(*this);
    _tabPages[1] = std::make_unique<GraphTerrainWnd>(*this);
    _tabPages[2] = std::make_unique<GraphObjectsWnd>(*this);
    _tabPages[3] = std::make_unique<GraphEffectsWnd>(*this);
}

GraphWnd::~GraphWnd() { destroy(); }

bool GraphWnd::load(AppWindow*, const std::string& iniFile) {
    ShellServices& s = shellServices();
    if (!s.getGraphicsPreset(_prefs, -1)) return false;
    _profile = SystemProfile{};
    s.getSystemProfile(_profile);
    _katmai = s.hasKatmaiCpu();
    // Taken as soon as the record is filled, so that a freshly loaded page compares as unchanged.
    takeSnapshot();
    _iniFile = iniFile;
    const std::string root = s.dataRoot();
    for (size_t i = 0; i < 5; ++i) _radioStyles[i].load(BitmapCache::shared(), root, iniFile, kRadioSections[i]);
    _tabStyle.load(BitmapCache::shared(), root, iniFile, "PropertyTab");
    for (auto& t : _tabPages) t->load(this, iniFile);
    readIniRect(_tabRect, iniFile, "MultiGraphWnd", "rect");
    return true;
}

bool GraphWnd::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    for (size_t i = 0; i < 5; ++i) _radios[i].createWithStyle(window(), kRadioIds[i], &_radioStyles[i]);
    _tabs.createWithStyle(window(), kTabsId, &_tabStyle);
    // The first create opens tab 0 and sets the radio from the record; later ones rebuild the tab
    // that was current.
    if (_pristine) {
        _pristine = false;
        _tabs.setCurTab(0, false);
        onTab(0, 0);
        checkLevelRadio();
    } else {
        onTab(_tabs.getCurTab(), 0);
    }
    // Extra is the one level closed to a machine without Katmai; true has the same sense here as
    // for the check boxes of the tab pages.
    if (!_katmai) _radios[Extra - 1].enable(true);
    return true;
}

bool GraphWnd::destroy() {
    // The child page goes before the window that holds it. The pointer is kept, so onTab and a
    // second destroy must be able to destroy the page again.
    if (_currentTab) _currentTab->destroy();
    for (SkinButton& r : _radios) r.destroy();
    _tabs.destroy();
    return PrefPageWnd::destroy();
}

void GraphWnd::commit() {
    for (auto& t : _tabPages)
        if (!t->isPristine()) t->commit();
}

void GraphWnd::restoreDefaults() {
    if (!shellServices().getGraphicsPreset(_prefs, 0)) return;
    setPristine(true);
    if (_currentTab) {
        _currentTab->restoreDefaults();
        _currentTab->setPristine(false);
    }
    // Comes after the preset call, which could otherwise overwrite the level in the record.
    markCustom();
}

// Looks at the record alone, so values still in the controls count only after commit.
bool GraphWnd::isChanged() const {
    if (_pristine) return false;
    for (auto f : kComparedInts)
        if (_prefs.*f != _snapshot.*f) return true;
    for (auto f : kComparedFlags)
        if (_prefs.*f != _snapshot.*f) return true;
    return false;
}

void GraphWnd::takeSnapshot() { _snapshot = _prefs; }

void GraphWnd::handBack() { shellServices().setGraphicsPrefs(_prefs); }

void GraphWnd::checkLevelRadio() {
    const int level = _prefs.graphicLevel;
    // Level 3 checks radio 2, while 0 or 7 falls through to the custom radio; the record's level
    // is not rewritten.
    if (level >= 1 && level <= 4) {
        _radios[size_t(level - 1)].setCheck(1, true);
    } else {
        _radios[4].setCheck(1, true);
        _custom = true;
    }
}

void GraphWnd::onButton(int id, int code) {
    // The radio that loses its check is ignored, so one click loads one preset.
    if (code != skin::kChecked) return;
    int level = 0;
    for (int i = 0; i < 5; ++i)
        if (kRadioIds[i] == id) level = i + 1;
    if (level == 0) return;
    // Custom keeps the detail values as they stand and changes only the level.
    if (level == kCustomLevel) {
        _custom = true;
        _prefs.graphicLevel = kCustomLevel;
        return;
    }
    shellServices().getGraphicsPreset(_prefs, level);
    setPristine(true);
    _custom = false;
    if (!_currentTab || !_currentTab->window()) return;
    _currentTab->refresh();
    _currentTab->setPristine(false);
    if (level == High || level == Extra) {
        // The larger levels take the larger screen modes: the last but one, or the last of
        // more than three for the extra level.
        GraphDisplayWnd& d = display();
        // With 5 rows, Extra picks row 4 and High row 3; with 3 rows both pick row 1; with 2 or
        // fewer the selection stays.
        const int n = d.rowCount();
        if (level == Extra && n > 3) d.selectRow(n - 1);
        else if (n > 2) d.selectRow(n - 2);
        // Lets commit store the row just picked, even when another tab is showing.
        d.setPristine(false);
    }
    prefpage::repaintAndFocus(window(), _currentTab->window());
}

void GraphWnd::onTab(int tab, int code) {
    if (_currentTab) _currentTab->destroy();
    // Another code or a tab outside 0 to 3 keeps the current page, which is then built anew.
    // Nothing is committed on a change of tab.
    if (code == 0 && tab >= 0 && tab < 4) _currentTab = _tabPages[size_t(tab)].get();
    if (!_currentTab) return;
    _currentTab->create(this, _tabRect, _iniFile);
    prefpage::repaintAndFocus(window(), _currentTab->window());
}

intptr_t GraphWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const uintptr_t wp = uintptr_t(wParam);
    switch (message) {
    // The tab number is in the high part and the code in the low 16 bits: 0x20000 means tab 2,
    // code 0.
    case int(skin::kTabNotify): onTab(int(wp >> 16), int(wp & 0xFFFF)); return 0;
    case int(skin::kButtonNotify): onButton(lParam ? ui::getId(ui::Handle(lParam)) : 0, int(wp & 0xFFFF)); return 0;
    default: return PrefPageWnd::onMessage(message, wParam, lParam);
    }
}
