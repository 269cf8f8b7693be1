#pragma once
// The framed pop-up pane showing an HTML briefing in the page view, with a print button in
// its bottom-right corner. Ordinary links are not followed: they go to the owner window as
// requests (1331), as do the page's "showtarget:" and "showobject:" links.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/HtmlViewWnd.h"
#include "ui/CFrame.h"
#include "ui/SkinButton.h"
#include "ui/SkinFrameUser.h"

class BriefingHtmlPane : public AppWindow {
public:
    static constexpr int kViewId = 655, kPrintId = 101;
    BriefingHtmlPane();
    ~BriefingHtmlPane() override;

    // The pane at rect owned by parent, showing the document; false (the window left hidden)
    // when the view cannot be made or cannot load the document.
    bool create(plat::ui::Handle parent, const std::string& layoutFile, const std::string& document,
                const plat::ui::Rect& rect);
    void setFollowLinks(bool follow) { _view.setFollowLinks(follow); }
    void setOwnerWindow(plat::ui::Handle w) { _view.setOwnerWindow(w); }
    HtmlViewWnd& view() { return _view; }
    SkinButton& printButton() { return _print; }
    const std::string& layoutFile() const { return _layoutFile; }
    // The print button's bottom-right corner at (width, height), the page above it.
    void layout(int width, int height);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    bool createFramed(plat::ui::Handle parent, const plat::ui::Rect& rect, const char* title);

    std::string _layoutFile;

private:
    HtmlViewWnd _view;
    SkinButton _print;
    SkinFrameUser _painter;
    std::unique_ptr<CFrame> _frame;
};
