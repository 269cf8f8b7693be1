#pragma once
// The weapon statistics panel: a tab strip choosing the basic or the advanced view of the
// weapon table.
#include "shell/PilotRecordPanel.h"
#include "shell/WeaponTableWnd.h"
#include "ui/SkinPropertyTab.h"

class WeaponStatWnd : public PilotRecordPanel {
public:
    static constexpr int kTabId = 1211;
    WeaponStatWnd() : PilotRecordPanel("WeaponStatWnd", 1207) {}
    ~WeaponStatWnd() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void paint(plat::gfx2d::DC& dc) override { (void)dc; }
    void reload() override { _table.reload(); }
    void onTab(int tab);
    WeaponTableWnd& table() { return _table; }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    SkinPropertyTab _tabs;
    WeaponTableWnd _table;
};
