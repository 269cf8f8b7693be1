#pragma once
// A popup over the screen with an object's picture and, when a model is given, its turning
// model: the picture's "pictRect" part laid over the dialog's background, a close and an OK
// button. The parent is disabled while the dialog is open.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/P3DWindow.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"

class P3DDialog : public AppWindow {
public:
    static constexpr int kClose = 100, kOk = 101;
    static constexpr int kVkReturn = 0x0D, kVkEscape = 0x1B;

    ~P3DDialog() override;
    // pictureSpec: a bitmap value (a file with an optional source rectangle). Whether the
    // dialog was created.
    bool show(plat::ui::Handle parent, const std::string& pictureSpec, const std::string& modelFile);
    // The owning screen's repaint: the model drawn again.
    void repaint();
    // Gives the parent back and destroys the dialog.
    void close();
    bool exists() const { return window() != nullptr; }
    P3DWindow* viewer() const { return _viewer.get(); }
    const std::string& modelFile() const { return _modelFile; }
    const plat::ui::Rect& pictRect() const { return _pictRect; }
    SkinButton& closeButton() { return _close; }
    SkinButton& okButton() { return _ok; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void init();
    void paint();

    plat::ui::Handle _parent = nullptr;
    SkinBitmap _picture, _back;
    plat::ui::Rect _pictRect;
    ButtonStyle _closeStyle;
    SkinButton _close, _ok;
    std::string _modelFile;
    std::unique_ptr<P3DWindow> _viewer;
};
