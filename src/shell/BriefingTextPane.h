#pragma once
// The framed pop-up pane showing a rich-text briefing with its links; a link's request goes to
// the view's owner window (1348).
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/BriefingLinkView.h"
#include "ui/CFrame.h"
#include "ui/SkinFrameUser.h"

// The briefing frame (its pictures and the "TitleBriefing" title) around a briefing pane's window;
// read when the window is made, since a pane may be built before the data root is known (the
// main window's own HTML briefing window is).
std::unique_ptr<CFrame> frameBriefingPane(AppWindow& pane, SkinFrameUser& painter);

class BriefingTextPane : public AppWindow {
public:
    static constexpr int kViewId = 655;
    BriefingTextPane();
    ~BriefingTextPane() override;

    // The pane at rect owned by parent, showing the rich text file and its links; false (the
    // window left hidden) when the file cannot be loaded.
    bool create(plat::ui::Handle parent, const std::string& layoutFile, const std::string& richTextFile,
                const plat::ui::Rect& rect);
    BriefingLinkView& view() { return _view; }
    const BriefingLinkView& view() const { return _view; }
    const std::string& layoutFile() const { return _layoutFile; }
    void layout(int width, int height);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    std::string _layoutFile;

private:
    BriefingLinkView _view;
    SkinFrameUser _painter;
    std::unique_ptr<CFrame> _frame;
};
