#pragma once
// The tab strip of the shell's pages: the current tab's picture shows the whole control, masks
// decide which tab a click selects, each tab has its tooltip text; selections notify (1334).
#include <string>

#include "ui/PropertyTabStyle.h"
#include "ui/SkinControl.h"

class SkinPropertyTab : public SkinControl {
public:
    ~SkinPropertyTab() override;
    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    bool createWithStyle(plat::ui::Handle parent, int id, PropertyTabStyle* style);
    // False for a tab outside the strip or without a picture; the current tab stays.
    bool setCurTab(int tab, bool notify);
    int getCurTab() const { return _current; }
    // The first tab whose mask is black at the point, -1 when none.
    int hitTest(int x, int y) const;
    PropertyTabStyle* style() const { return _style; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void dropStyle();
    void paint();
    void updateTip();

    PropertyTabStyle* _style = nullptr;
    bool _ownsStyle = false;
    int _current = 0;
};
