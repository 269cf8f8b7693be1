#pragma once
// The briefing's one target window: a target pane of 420 x 350 whose right edge is at the
// cascade's place, with the menu layout's view tabs, reused for the next target the briefing's
// links name.
#include <string>

#include "shell/TargetPane.h"

class BriefTargetWnd : public TargetPane {
public:
    static constexpr int kWidth = 420, kHeight = 350;
    bool create(plat::ui::Handle owner, const std::string& section, const std::string& layoutFile,
                const std::string& name, int x, int y);
    void showTarget(const std::string& name);
    // The target last asked for (known to the simulation or not).
    const std::string& name() const { return _name; }

private:
    std::string _name;
};
