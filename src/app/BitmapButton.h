#pragma once
// An owner-drawn push button of four bitmaps ("<base>_0.bmp" to "_3.bmp": released, two
// in-between frames, disabled). A press plays the click sound and animates the button, a
// release animates back; the parent gets WM_COMMAND with 0x11 pressed, 0x12 released and
// 0x13 clicked in the high word and the button's window in lParam.
#include <cstdint>
#include <string>

#include "platform/video/gfx2d.h"

class BitmapButton {
public:
    static constexpr int kPressed = 0x11, kReleased = 0x12, kClicked = 0x13;

    BitmapButton();
    ~BitmapButton();
    BitmapButton(const BitmapButton&) = delete;
    BitmapButton& operator=(const BitmapButton&) = delete;

    // False when the window exists already.
    bool create(void* parent, int x, int y, const std::string& baseName);
    void setBitmaps(const std::string& baseName);
    void getSize(int& width, int& height) const;
    void* hwnd() const { return _window; }
    void setDisabled(bool on) { _disabled = on; }
    void setAutoRepeat(bool on) { _autoRepeat = on; }
    void animatePress(bool pressed);
    bool pressed() const { return _pressed; }
    // The button's window procedure.
    intptr_t onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

private:
    void paint(int image);
    void notify(int code);

    void* _window = nullptr;
    plat::gfx2d::BitmapPtr _images[4];
    std::string _baseName;
    bool _disabled = false;
    bool _pressed = false;
    bool _autoRepeat = false;
    bool _inside = false;
    uintptr_t _firstTimer = 1, _repeatTimer = 2;
};
