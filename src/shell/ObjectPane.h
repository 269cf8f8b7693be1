#pragma once
// The briefing's framed pop-up with a 3D object: its turning model on the left two thirds and
// its description (the model's base name with ".rtf") beside it.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/BriefingTextView.h"
#include "shell/P3DWindow.h"
#include "ui/CFrame.h"
#include "ui/SkinFrameUser.h"

class ObjectPane : public AppWindow {
public:
    static constexpr int kViewer = 1, kText = 2;

    ObjectPane();
    ~ObjectPane() override;
    // False, the window left hidden, when the viewer's window cannot be created; a missing
    // model or description does not make it fail.
    bool create(plat::ui::Handle parent, const std::string& modelFile, const plat::ui::Rect& rect);
    void layout(int width, int height);
    // The description beside a model file.
    static std::string descriptionOf(const std::string& modelFile);

    P3DWindow& viewer() { return _viewer; }
    BriefingTextView& textView() { return _text; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    SkinFrameUser _painter;
    std::unique_ptr<CFrame> _frame;
    P3DWindow _viewer;
    BriefingTextView _text;
};
