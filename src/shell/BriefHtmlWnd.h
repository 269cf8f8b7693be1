#pragma once
// The HTML briefing window: a popup showing a page in the page view. Its title frame, links
// and printing come with the planning screens' own work; until then it shows the page and
// hands the links it is told of to its link window (itself unless set otherwise).
#include <string>

#include "app/AppWindow.h"
#include "shell/HtmlViewWnd.h"

// A link of an HTML view (message 1331's wParam points to one).
struct HtmlLink {
    int kind = 0;  // 0 "showtarget:", 1 "showobject:", 2 any other link, 3 the view closes
    std::string text;
};

class BriefHtmlWnd : public AppWindow {
public:
    static constexpr uint32_t kLinkMessage = 1331;
    // A popup of the owner at (x, y) of the given size showing the file.
    bool create(plat::ui::Handle owner, const std::string& layoutFile, const std::string& section,
                const std::string& file, int x, int y, int width, int height);
    void setLinkWindow(plat::ui::Handle w) { _linkWindow = w; }
    plat::ui::Handle linkWindow() const { return _linkWindow ? _linkWindow : window(); }
    const std::string& file() const { return _file; }
    HtmlViewWnd& view() { return _view; }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    plat::ui::Handle _owner = nullptr;
    std::string _layoutFile, _file;

private:
    HtmlViewWnd _view;
    plat::ui::Handle _linkWindow = nullptr;
};
