#pragma once
// A briefing's object window: an object's turning model in a popup of 470 x 280.
#include <string>

#include "app/AppWindow.h"
#include "shell/ObjectView3D.h"

class BriefObjectWnd : public AppWindow {
public:
    static constexpr int kWidth = 470, kHeight = 280;
    // Right edge at x, top at y.
    bool create(plat::ui::Handle owner, const std::string& layoutFile, const std::string& modelFile, int x, int y);
    const std::string& model() const { return _view.model(); }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    ObjectView3D _view;
};
