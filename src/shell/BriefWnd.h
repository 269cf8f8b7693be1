#pragma once
// The windows a briefing's links open beside it. BriefWnd reacts to the links of an HTML
// briefing (1331), BriefRtfWnd to those of a rich-text one (1348): another briefing, an object
// window, a picture or the one target window, cascaded 20 left and 20 down six times, then
// from the start again. Every file a link names stays under its root: a link that would leave
// it opens nothing.
#include <memory>
#include <string>
#include <vector>

#include "shell/BriefHtmlWnd.h"
#include "shell/BriefTargetWnd.h"
#include "shell/BriefTextWnd.h"

struct BriefCascade {
    int originRight = 0, originTop = 0;
    int x = 0, y = 0, count = 0;
    void start(int right, int top) { originRight = x = right, originTop = y = top, count = 0; }
    // The place for the next window (its right edge and top), then the step to the one after.
    void next(int& right, int& top);
};

class BriefWnd : public BriefHtmlWnd {
public:
    static constexpr int kChildWidth = 545, kChildHeight = 455;
    ~BriefWnd() override;
    // A briefing page at (x, y) of the given size; links cascade from its right edge.
    bool create(plat::ui::Handle owner, const std::string& layoutFile, const std::string& file, int x, int y,
                int width, int height);
    // The name of a file made for this window; deleted with it.
    void setGeneratedFile(const std::string& file) { _generated = file; }
    void onLink(int kind, const std::string& text);
    void closeAll();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    const std::vector<std::unique_ptr<AppWindow>>& opened() const { return _children; }
    BriefTargetWnd* targetWnd() const { return _target.get(); }
    const BriefCascade& cascade() const { return _cascade; }

private:
    void showTarget(const std::string& name);
    std::vector<std::unique_ptr<AppWindow>> _children;
    std::unique_ptr<BriefTargetWnd> _target;
    BriefCascade _cascade;
    std::string _folder, _generated;
};

class BriefRtfWnd : public BriefTextWnd {
public:
    static constexpr int kWidth = 450, kHeight = 350, kChildWidth = 545, kChildHeight = 455;
    ~BriefRtfWnd() override;
    bool create(plat::ui::Handle owner, int controlId, const std::string& layoutFile, const std::string& file,
                const plat::ui::Rect& placement);
    void onLink(int kind, const std::string& text);
    void closeAll();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    const std::vector<std::unique_ptr<AppWindow>>& opened() const { return _children; }
    BriefTargetWnd* targetWnd() const { return _target.get(); }
    const plat::ui::Rect& placement() const { return _placement; }

private:
    void showTarget(const std::string& name);
    std::vector<std::unique_ptr<AppWindow>> _children;
    std::unique_ptr<BriefTargetWnd> _target;
    BriefCascade _cascade;
    plat::ui::Rect _placement;
};
