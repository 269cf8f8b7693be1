#pragma once
// The floating chat window of a session: the last message lines and the line being typed with
// its blinking caret, over a picture stretched by nine slices. It only draws; the chat input
// line types and sends. Dragged by its body, sized in height, minimised to a small picture.
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "ui/ButtonStyle.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"

class ShellWnd;

class ChatWnd : public AppWindow {
public:
    static constexpr int kMinimiseId = 100, kMaximiseId = 101;
    // Hit-test answers.
    static constexpr intptr_t kNowhere = 0, kCaption = 2, kLeft = 10, kRight = 11, kTop = 12, kTopLeft = 13,
                              kTopRight = 14, kBottom = 15, kBottomLeft = 16, kBottomRight = 17;

    // Where the nine slices of a W x H picture with the inside rectangle land in a cw x ch
    // client: the corners' corners and the middle's size (never negative).
    struct NineSlice {
        plat::ui::Point topLeft, topRight, bottomLeft, bottomRight;
        int middleWidth = 0, middleHeight = 0;
    };
    static NineSlice nineSlice(int w, int h, const plat::ui::Rect& inside, int cw, int ch);
    // The answer of a screen point for a window rectangle (not minimised).
    static intptr_t hitTest(const plat::ui::Rect& window, plat::ui::Point p);

    ~ChatWnd() override { destroy(); }
    bool create(ShellWnd& owner);
    bool destroy();
    bool exists() const { return window() != nullptr; }
    // Composes and shows the window; false while minimised.
    bool repaint();
    int toggleMinimised();
    bool restore();
    bool minimised() const { return _minimised; }
    // The height the window may take (0.8 to 600 of the picture's height; the width stays).
    void resizeTo(int height);
    const plat::gfx2d::BitmapPtr& composed() const { return _composed; }
    SkinButton& minimiseButton() { return _minimiseButton; }
    // How many message lines the last repaint drew.
    int linesDrawn() const { return _linesDrawn; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void remakeComposed();
    // The buttons to the new right edge and a picture of the new size.
    void onSize(int width);
    void present();

    std::string _layoutPath;
    SkinBitmap _background, _title, _minPicture;
    plat::ui::Rect _editRect, _textRect, _insideRect;
    plat::gfx2d::BitmapPtr _composed;
    std::unique_ptr<plat::gfx2d::DC> _composedDC;
    bool _minimised = false;
    ButtonStyle _minimiseStyle;
    SkinButton _minimiseButton;
    ButtonStyle _maximiseStyle;
    SkinButton _maximiseButton;
    plat::ui::Rect _savedRect;
    ShellWnd* _owner = nullptr;
    bool _caretOn = true;
    uint32_t _lastFlip = 0;
    int _linesDrawn = 0;
};
