#pragma once
// The rich-text briefing window: the briefing's text pane at a place and size, its link
// requests (1348) sent to its link window (itself unless set otherwise).
#include <string>

#include "shell/BriefingTextPane.h"

class BriefTextWnd : public BriefingTextPane {
public:
    static constexpr uint32_t kLinkMessage = BriefingLinkView::kLinkMessage;
    bool create(plat::ui::Handle owner, int controlId, const std::string& layoutFile, const std::string& file, int x,
                int y, int width, int height);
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
