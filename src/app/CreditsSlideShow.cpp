/*
 * Plays palette fades over 8-bit pictures, driven by the caller's ticks. CreditsSlideShow cycles
 * through ColourPause, FadeIn, Picture and FadeOut, measuring each from _lastChange, and tells the
 * current CreditsSlide which blend to show. A slide keeps a copy of its original palette and
 * rewrites the live one from it, leaving the pixels alone. The files must be loaded before
 * setTiming, which places _current just past the last slide so that the first pause wraps to slide
 * 0.
 */
#include "app/CreditsSlideShow.h"

#include <algorithm>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/time.h"

namespace gfx2d = plat::gfx2d;

namespace {
constexpr size_t kFileHeader = 14, kInfoHeader = 40, kPaletteStart = kFileHeader + kInfoHeader;
constexpr size_t kMaxSlideBytes = 16u << 20;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
}  // namespace

bool CreditsSlide::load(const std::string& file) {
    free();
    plat::fs::FileInfo info;
    std::string bytes;
    if (!plat::fs::fileInfo(file, info) || !info.regular || size_t(info.size) > kMaxSlideBytes ||
        !plat::fs::readFile(file, bytes)) {
        plat::log::write(plat::log::Level::Warning, "credits: cannot read the picture " + file + "; its slide stays empty");
        return false;
    }
    return loadImage(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool CreditsSlide::loadImage(const std::vector<uint8_t>& image) {
    free();
    // Guarantees that the four offset bytes at 10 to 13 exist before they are read.
    if (image.size() < kPaletteStart) return false;
    // The palette runs from the end of the headers to the bits, and must lie inside the file.
    const uint32_t bitsOffset = le32(image, 10);
    if (bitsOffset < kPaletteStart || bitsOffset > image.size()) return false;
    std::string why;
    std::shared_ptr<gfx2d::Bitmap> picture = gfx2d::decodeBitmap(image.data(), image.size(), &why);
    if (!picture || picture->bitCount() != 8) {
        plat::log::write(plat::log::Level::Warning, "credits: a slide is not an 8-bit picture (" + why + "); it stays empty");
        return false;
    }
    _picture = std::move(picture);
    // A full palette puts the bits at 1078, and (1078 - 54) / 4 = 256 entries; bits at 118 give
    // 16. The cap keeps the loops inside _saved.
    _entries = int(std::min<size_t>(256, (bitsOffset - kPaletteStart) / 4));
    _mode = Loaded;
    return true;
}

void CreditsSlide::free() {
    _picture.reset();
    _savedOnce = false;
    _entries = 0;
    _mode = None;
}

void CreditsSlide::setFade(gfx2d::Colour colour, bool fromColour) {
    if (!_picture) return;
    _colour = colour;
    auto& palette = _picture->colours();
    // Saved only once per picture, since later fades start from a palette that is already
    // overwritten.
    if (!_savedOnce) {
        _saved = palette;
        _savedOnce = true;
    }
    if (fromColour) {
        // Blue is in bits 16 to 23 of the colour and red in the lowest byte, while RgbQuad starts
        // with blue.
        const gfx2d::RgbQuad c{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
        for (int i = 0; i < _entries; ++i) palette[size_t(i)] = c;
        _mode = FadeFromColour;
    } else {
        if (_mode != Loaded) std::copy(_saved.begin(), _saved.begin() + _entries, palette.begin());
        _mode = FadeToColour;
    }
}

void CreditsSlide::fadeStep(int a, int b) {
    if (!_picture || a <= 0 || (_mode != FadeFromColour && _mode != FadeToColour)) return;
    auto& palette = _picture->colours();
    const int c[3] = {int((_colour >> 16) & 0xFF), int((_colour >> 8) & 0xFF), int(_colour & 0xFF)};
    // Every step is worked out from _saved, so rounding never builds up. With colour 0, saved 200,
    // a = 99 and b = 50, fading in gives 101 and fading out 99; b = 0 and b = a hit the two ends
    // exactly.
    for (int i = 0; i < _entries; ++i) {
        const gfx2d::RgbQuad& o = _saved[size_t(i)];
        const int saved[3] = {o.blue, o.green, o.red};
        int out[3];
        for (int k = 0; k < 3; ++k)
            out[k] = _mode == FadeFromColour ? c[k] - b * (c[k] - saved[k]) / a : saved[k] - (saved[k] - c[k]) * b / a;
        palette[size_t(i)] = gfx2d::RgbQuad{uint8_t(out[0]), uint8_t(out[1]), uint8_t(out[2]), 0};
    }
}

bool CreditsSlide::draw(gfx2d::DC& dc, const plat::ui::Rect& rect) const {
    if (!_picture) return false;
    gfx2d::setDIBitsToDevice(dc, rect.left, rect.top, std::min(_picture->width(), rect.width()),
                             std::min(_picture->height(), rect.height()), *_picture);
    return true;
}

bool CreditsSlideShow::load(const std::vector<std::string>& files) {
    _slides.assign(files.size(), CreditsSlide{});
    // A file that fails to load keeps its place as an empty slide, which takes its full time but
    // draws nothing.
    for (size_t i = 0; i < files.size(); ++i) _slides[i].load(files[i]);
    return true;
}

void CreditsSlideShow::setTiming(int fadeSteps, int fadeTimeMs, int colourPauseMs, int pictureTimeMs,
                                 gfx2d::Colour colour) {
    if (fadeSteps < 2)
        plat::log::write(plat::log::Level::Warning,
                         "credits: FadeLoops " + std::to_string(fadeSteps) + " is below 2; 2 steps are used");
    _steps = std::max(2, fadeSteps);
    _fadeTime = std::max(0, fadeTimeMs);
    // 500 ms over 100 steps is 5 ms each. A time shorter than the step count gives 0, and then
    // every tick makes a step.
    _interval = _fadeTime / _steps;
    _colourPause = colourPauseMs;
    _pictureTime = pictureTimeMs;
    _colour = colour;
    _state = ColourPause;
    _lastChange = 0;
    _step = 0;
    _current = int(_slides.size());
    _finished = false;
}

bool CreditsSlideShow::fadeTick(uint32_t now) {
    if (_step <= _steps - 1) {
        // The unsigned difference stays right when the tick counter wraps. At most one step is
        // made per call, so slow ticks stretch the fade.
        if (int64_t(now - _lastChange) >= _interval) {
            // Steps run from 0 to _steps - 1, so dividing by _steps - 1 makes the last one
            // complete the fade.
            if (!_slides.empty()) _slides[size_t(_current)].fadeStep(_steps - 1, _step);
            ++_step;
            _lastChange = now;
        }
        if (_step <= _steps - 1) return false;
    }
    if (!_slides.empty()) _slides[size_t(_current)].endFade();
    _lastChange = now;
    return true;
}

bool CreditsSlideShow::tick(gfx2d::DC& dc, const plat::ui::Rect& rect) {
    if (_slides.empty()) return false;
    const uint32_t now = plat::time::tickMs();
    switch (_state) {
    case ColourPause:
        if (!_finished && now - _lastChange >= uint32_t(std::max(0, _colourPause))) {
            _current = _current + 1 >= int(_slides.size()) ? 0 : _current + 1;
            _slides[size_t(_current)].setFade(_colour, true);
            _step = 0;
            _lastChange = now;
            _state = FadeIn;
        }
        break;
    case FadeIn:
        if (fadeTick(now)) _state = Picture;
        break;
    case Picture:
        if (now - _lastChange >= uint32_t(std::max(0, _pictureTime))) {
            _slides[size_t(_current)].setFade(_colour, false);
            _step = 0;
            _lastChange = now;
            _state = FadeOut;
        }
        break;
    case FadeOut:
        if (fadeTick(now)) {
            _state = ColourPause;
            // Once set, this holds the show in ColourPause for good, with the last slide in its
            // solid colour.
            if (_current == int(_slides.size()) - 1) _finished = true;
        }
        break;
    }
    // During a pause this draws the slide just faded out, now one flat colour. Before the first
    // slide _current equals the slide count and nothing is drawn.
    if (_current < int(_slides.size())) _slides[size_t(_current)].draw(dc, rect);
    return !_finished;
}
