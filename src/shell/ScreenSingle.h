#pragma once
// The single-mission screens: one layout ("ScreenSingle") and the "Single" sections for the
// five screens of the single-mission sets (8 all four sets, 9 to 12 one set each).
#include "shell/ScreenMissionList.h"

class ScreenSingle : public ScreenMissionList {
public:
    explicit ScreenSingle(ShellWnd& shell);

protected:
    // The screen's id and its set of the single-mission sets.
    void setSet(int id, int set);
};

// The screen of a single-mission screen id (8 to 12); null for other ids.
std::unique_ptr<ScreenBase> makeSingleScreen(ShellWnd& shell, int id);
