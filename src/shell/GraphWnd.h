/*
 * Declares the page that owns the one graphics record its tab pages edit through prefs(), along
 * with the machine data they consult through profile() and katmai(). The pages hold a reference
 * back to this object, so it must outlive them and stay at its address.
 */
#pragma once
// The graphics page of the preferences: a graphics level by five radios, or each detail by
// hand on four tab pages; levels the machine cannot run are disabled.
#include <array>
#include <memory>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "gamedb/PreferencesManager.h"
#include "shell/GraphTabPages.h"
#include "shell/LevelPrefPageWnd.h"
#include "ui/ButtonStyle.h"
#include "ui/PropertyTabStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinPropertyTab.h"

class GraphWnd : public LevelPrefPageWnd<GraphTabPage> {
public:
    static constexpr int kWindowId = 1004, kTabsId = 1087;
    static constexpr int kRadioLow = 1072, kRadioMedium = 1073, kRadioHigh = 1074, kRadioExtra = 1075,
                         kRadioCustom = 1076;

    GraphWnd();
    ~GraphWnd() override;
    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    void commit() override;
    void restoreDefaults() override;
    bool isChanged() const override;
    void checkLevelRadio();
    void takeSnapshot() override;
    void handBack() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    // A code of 0 switches to the tab; other codes rebuild the current page.
    void onTab(int tab, int code);
    void onButton(int id, int code);

    GraphicsPrefs& prefs() { return _prefs; }
    const SystemProfile& profile() const { return _profile; }
    bool katmai() const { return _katmai; }
    GraphTabPage* currentTab() const { return _currentTab; }
    // Valid only while slot 0 holds the display page, as the constructor arranges; the cast is
    // unchecked.
    GraphDisplayWnd& display() { return static_cast<GraphDisplayWnd&>(*_tabPages[0]); }
    SkinPropertyTab& tabs() { return _tabs; }

private:
    // Gives the base template access to this page's own level field.
    int32_t& levelField() override { return _prefs.graphicLevel; }
    // The snapshot is the state that isChanged compares against.
    GraphicsPrefs _snapshot, _prefs;
    SystemProfile _profile;
    bool _katmai = false;
    std::string _iniFile;
    std::array<ButtonStyle, 5> _radioStyles;
    PropertyTabStyle _tabStyle;
    SkinPropertyTab _tabs;
    // Points into _tabPages without owning; null until the first onTab.
    GraphTabPage* _currentTab = nullptr;
    plat::ui::Rect _tabRect;
};
