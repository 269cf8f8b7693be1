#pragma once
// The rich-text briefing window: a popup showing a briefing document in the text view. Its
// frame and link extraction come with the planning screens' own work; until then it shows the
// document's text and hands the links it is told of to its link window.
#include <string>

#include "app/AppWindow.h"
#include "shell/BriefingTextView.h"

class BriefTextWnd : public AppWindow {
public:
    static constexpr uint32_t kLinkMessage = 1348;
    bool create(plat::ui::Handle owner, int controlId, const std::string& layoutFile, const std::string& file, int x,
                int y, int width, int height);
    void setLinkWindow(plat::ui::Handle w) { _linkWindow = w; }
    plat::ui::Handle linkWindow() const { return _linkWindow ? _linkWindow : window(); }
    const std::string& file() const { return _file; }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    plat::ui::Handle _owner = nullptr;
    std::string _layoutFile, _file;

private:
    BriefingTextView _view;
    plat::ui::Handle _linkWindow = nullptr;
};
