#pragma once
// The HTML briefing window: the briefing's HTML pane at a place and size, handing the links
// its view reports (1331) to its link window (itself unless set otherwise).
#include <string>

#include "shell/BriefingHtmlPane.h"

class BriefHtmlWnd : public BriefingHtmlPane {
public:
    static constexpr uint32_t kLinkMessage = HtmlViewWnd::kNotifyMessage;
    // A popup of the owner at (x, y) of the given size showing the file.
    bool create(plat::ui::Handle owner, const std::string& layoutFile, const std::string& section,
                const std::string& file, int x, int y, int width, int height);
    void setLinkWindow(plat::ui::Handle w);
    plat::ui::Handle linkWindow() const { return _linkWindow ? _linkWindow : window(); }
    const std::string& file() const { return _file; }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    plat::ui::Handle _owner = nullptr;
    std::string _file;

private:
    plat::ui::Handle _linkWindow = nullptr;
};
