#pragma once
// The credits shown when the player leaves with them: a background picture, the slide show on
// the left and the credits text scrolling up on the right, until the text has gone, a key or a
// click. Runs its own message loop.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CreditsSlideShow.h"
#include "app/RtfTextReader.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

class CreditsWnd {
public:
    static constexpr int kControlId = 12;
    static constexpr plat::ui::Rect kTextRect{351, 43, 772, 549};
    static constexpr plat::ui::Rect kSlideRect{26, 224, 351, 549};
    static constexpr int kTextIndent = 30;
    static constexpr int kScrollStepMs = 30;

    enum class End { Skipped, ScrolledOut, Key, Close, WindowGone };

    CreditsWnd() = default;
    ~CreditsWnd();
    CreditsWnd(const CreditsWnd&) = delete;
    CreditsWnd& operator=(const CreditsWnd&) = delete;

    // A child of the parent over the rectangle (the main window's client area).
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect);
    void destroy();
    plat::ui::Handle handle() const { return _window; }

    // Runs the credits to their end; a close from the system ended them is posted again after.
    End run();

    // The steps of a run, for the loop and its tests. Prepare loads everything from the credits
    // folder ("<data path>\Credits\"); false skips the credits.
    bool prepare(const std::string& folder);
    // One frame into the off-screen picture at the tick time; false once the text has gone.
    bool frame(uint32_t now);
    int scrollPosition() const { return _scroll; }
    const plat::gfx2d::Bitmap* picture() const { return _offscreen.get(); }
    const CreditsSlideShow& slideShow() const { return _slides; }
    const RtfTextReader& text() const { return _reader; }

private:
    struct Placed {
        int x = 0, y = 0, style = 0;
    };
    void present();

    plat::ui::Handle _window = nullptr;
    plat::ui::Rect _client;
    std::shared_ptr<plat::gfx2d::Bitmap> _background, _offscreen;
    std::unique_ptr<plat::gfx2d::DC> _dc;
    CreditsSlideShow _slides;
    RtfTextReader _reader;
    std::vector<plat::gfx2d::FontPtr> _fonts;
    std::vector<Placed> _placed;
    size_t _firstVisible = 0;
    int _scroll = 0, _lastY = 0;
    uint32_t _lastStep = 0;
};
