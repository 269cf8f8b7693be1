#pragma once
// A briefing's object window: an object pane of 470 x 280 whose right edge is at the cascade's
// place.
#include <string>

#include "shell/ObjectPane.h"

class BriefObjectWnd : public ObjectPane {
public:
    static constexpr int kWidth = 470, kHeight = 280;
    // Right edge at x, top at y.
    bool create(plat::ui::Handle owner, const std::string& layoutFile, const std::string& modelFile, int x, int y);
    const std::string& model() const { return _model; }

private:
    std::string _model;
};
