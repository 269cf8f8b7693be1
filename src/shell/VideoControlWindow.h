#pragma once
// The playback screen's speed display: its picture with the reverse and the forward speed
// written in their rectangles, and the parent of the video buttons.
#include <string>

#include "ui/SkinStatic.h"

class VideoControlWindow : public SkinStatic {
public:
    ~VideoControlWindow() override;
    // A child of the parent at the section's "rect" (parent coordinates).
    bool create(plat::ui::Handle parent, BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
                const std::string& section);
    // Stores the speed of one direction and repaints at once.
    void setSpeed(float value, bool forward);
    float getSpeed(bool forward) const { return forward ? _forward : _reverse; }
    const plat::ui::Rect& rect() const { return _look.rect; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void paintSpeeds();

    StaticStyle _look;
    plat::ui::Rect _reverseRect, _directRect;
    float _reverse = 0.0f, _forward = 0.0f;
};
