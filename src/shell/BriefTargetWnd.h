#pragma once
// The briefing's target window: one target's name and pages. Its tab strip and contents come
// with the planning screens' own work; until then it shows the name it was last given.
#include <string>

#include "app/AppWindow.h"

class BriefTargetWnd : public AppWindow {
public:
    bool create(plat::ui::Handle owner, const std::string& section, const std::string& layoutFile,
                const std::string& name, int x, int y);
    void showTarget(const std::string& name);
    const std::string& name() const { return _name; }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void paint();
    std::string _name;
};
