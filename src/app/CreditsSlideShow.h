#pragma once
// The credits' slide show: 256-colour pictures that fade in from a solid colour and out to it
// again, one after the other, by rewriting their palettes on the caller's ticks.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

class CreditsSlide {
public:
    enum Mode { None = 0, Loaded = 1, FadeFromColour = 2, FadeToColour = 3 };

    // An 8-bit BMP; a file that cannot be read, is short, or is not 8-bit gives an empty slide.
    bool load(const std::string& file);
    // The same over the file's bytes.
    bool loadImage(const std::vector<uint8_t>& image);
    void free();
    void setFade(plat::gfx2d::Colour colour, bool fromColour);
    void fadeStep(int steps, int step);
    void endFade() {}
    // The picture at the rectangle's top-left, no larger than the rectangle; false when empty.
    bool draw(plat::gfx2d::DC& dc, const plat::ui::Rect& rect) const;

    bool empty() const { return !_picture; }
    int mode() const { return _mode; }
    int paletteEntries() const { return _entries; }
    const plat::gfx2d::Bitmap* picture() const { return _picture.get(); }

private:
    std::shared_ptr<plat::gfx2d::Bitmap> _picture;
    std::array<plat::gfx2d::RgbQuad, 256> _saved{};
    bool _savedOnce = false;
    int _entries = 0;
    plat::gfx2d::Colour _colour = 0;
    int _mode = None;
};

class CreditsSlideShow {
public:
    enum State { Picture = 1, ColourPause = 2, FadeIn = 3, FadeOut = 4 };

    bool load(const std::vector<std::string>& files);
    // Fade steps below 2 are taken as 2 (the step arithmetic divides by steps - 1).
    void setTiming(int fadeSteps, int fadeTimeMs, int colourPauseMs, int pictureTimeMs, plat::gfx2d::Colour colour);
    // Advances by the tick clock and draws the current picture; false once the last picture has
    // faded out.
    bool tick(plat::gfx2d::DC& dc, const plat::ui::Rect& rect);

    int current() const { return _current; }
    int state() const { return _state; }
    int step() const { return _step; }
    int stepInterval() const { return _interval; }
    int fadeSteps() const { return _steps; }
    bool finished() const { return _finished; }
    const std::vector<CreditsSlide>& slides() const { return _slides; }

private:
    // One fade step when its time has come; true after the last.
    bool fadeTick(uint32_t now);

    std::vector<CreditsSlide> _slides;
    int _steps = 100, _fadeTime = 500, _interval = 5, _colourPause = 200, _pictureTime = 1000;
    plat::gfx2d::Colour _colour = 0;
    int _current = 0, _step = 0, _state = ColourPause;
    uint32_t _lastChange = 0;
    bool _finished = false;
};
