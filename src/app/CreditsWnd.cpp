/*
 * Runs the credits as a modal loop over a child window. After prepare has loaded the pictures,
 * settings and text and given each text run a fixed position, run alternates between emptying the
 * message queue, composing a frame off screen and copying it to the window. Only _scroll changes
 * as the text moves; a run is drawn at _scroll plus its own y. The text decides the length: the
 * slide show's end is ignored, and frame returns false when the last run has scrolled off the top.
 */
#include "app/CreditsWnd.h"

#include <algorithm>
#include <cstring>

#include "app/CSimApp.h"
#include "kernel/FileHelpers.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/time.h"

namespace gfx2d = plat::gfx2d;
namespace ui = plat::ui;

namespace {
constexpr gfx2d::Colour kTextColour = gfx2d::rgb(255, 173, 0);
constexpr gfx2d::Colour kFadeColour = gfx2d::rgb(0, 90, 144);
constexpr int kMaxSlides = 64;

int iniInt(const std::string& file, const char* section, const char* key, int def) {
    return int(plat::ini::getInt(section, key, def, file.c_str()));
}

// Windows' MulDiv: rounded to the nearest.
int mulDiv(int a, int b, int c) { return c == 0 ? -1 : int((int64_t(a) * b + (c / 2)) / c); }
}  // namespace

CreditsWnd::~CreditsWnd() { destroy(); }

bool CreditsWnd::create(ui::Handle parent, const ui::Rect& rect) {
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = rect;
    p.parent = parent;
    p.id = kControlId;
    _window = ui::createWindow(p);
    _client = ui::Rect{0, 0, rect.width(), rect.height()};
    return _window != nullptr;
}

void CreditsWnd::destroy() {
    // The parent may already have destroyed its child window, so the handle is checked first.
    if (_window && ui::isWindow(_window)) ui::destroyWindow(_window);
    _window = nullptr;
}

bool CreditsWnd::prepare(const std::string& folderIn) {
    std::string folder = folderIn;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    // Without a created window the frames are still composed, at 800 by 600.
    if (_client.width() <= 0) _client = ui::Rect{0, 0, 800, 600};
    std::string why;
    std::shared_ptr<gfx2d::Bitmap> background = gfx2d::loadBitmapFile(folder + "CreditsBG.bmp", &why);
    if (!background) {
        plat::log::write(plat::log::Level::Warning, "credits: no background picture (" + why + "); skipped");
        return false;
    }
    // The off-screen picture has 24 bits too, which lets frame copy whole rows.
    _background = background->bitCount() == 24 ? background : gfx2d::toBitmap24(*background);

    const std::string ini = folder + "credits.ini";
    const int quantity = std::clamp(iniInt(ini, "Bitmaps", "Quantity", 0), 0, kMaxSlides);
    std::vector<std::string> files;
    for (int i = 1; i <= quantity; ++i) {
        char name[260] = {};
        plat::ini::getString("Bitmaps", ("Image" + std::to_string(i)).c_str(), "", name, sizeof name, ini.c_str());
        // The names come from a settings file: each stays inside the credits folder.
        const std::string path = resolveUnder(folder, name);
        files.push_back(path);
    }
    if (files.empty()) {
        plat::log::write(plat::log::Level::Warning, "credits: no slide pictures in " + ini + "; skipped");
        return false;
    }
    // The slides must be loaded before setTiming, which takes its starting position from their
    // number.
    _slides.load(files);
    // FadeFrameDelay is the pause on the solid colour; the time between fade steps is FadeTime /
    // FadeLoops, 5 ms by default.
    _slides.setTiming(iniInt(ini, "General", "FadeLoops", 100), iniInt(ini, "General", "FadeTime", 500),
                      iniInt(ini, "General", "FadeFrameDelay", 200), iniInt(ini, "General", "StaticPictureDelay", 1000),
                      kFadeColour);

    _reader.read(folder + "VEXACredits.rtf");
    _fonts.clear();
    // One font per style, in the same order, because runs refer to them by index. A size of 21
    // halves to 10, and 10 * 120 / 72 = 16.67 is rounded to a height of 17.
    for (const RtfTextReader::Style& s : _reader.styles())
        _fonts.push_back(gfx2d::Font::create(mulDiv(s.size / 2, 120, 72), s.bold ? 700 : 0, false, s.fontName, s.underline));

    // Lines: each run follows the last on its line; a line end moves down by that run's font.
    _placed.clear();
    int x = kTextIndent, y = 0;
    for (const RtfTextReader::Run& run : _reader.runs()) {
        const gfx2d::Font& font = *_fonts[size_t(run.style)];
        // One entry per run, so _placed and the reader's runs share an index in frame.
        _placed.push_back(Placed{x, y, run.style});
        x += font.textWidth(run.text);
        if (run.lineEnd) {
            x = kTextIndent;
            y += font.height() + 5;
        }
    }
    _lastY = _placed.empty() ? 0 : _placed.back().y;
    _offscreen = std::make_shared<gfx2d::Bitmap>(_client.width(), _client.height(), 24);
    _dc = gfx2d::DC::forBitmap(_offscreen);
    // 549 - 43 = 506, so the first line starts 43 pixels above the bottom edge of the text area.
    _scroll = kTextRect.height();
    _firstVisible = 0;
    _lastStep = plat::time::tickMs();
    return true;
}

bool CreditsWnd::frame(uint32_t now) {
    // With the last run at y = 1000 the credits end when _scroll reaches -1000, after 1506 pixels.
    // Without a successful prepare there is no _dc and no frame.
    if (!_dc || _lastY + _scroll < 1) return false;
    gfx2d::DC& dc = *_dc;
    // The background is laid down afresh each frame, which wipes the text's previous position.
    if (_background->width() == _offscreen->width() && _background->stride() == _offscreen->stride()) {
        for (int row = 0; row < std::min(_background->height(), _offscreen->height()); ++row)
            std::memcpy(_offscreen->row(row), _background->row(row), size_t(_offscreen->stride()));
    } else {
        dc.selectClipRect(nullptr);
        dc.drawBitmap(0, 0, _offscreen->width(), _offscreen->height(), *_background, 0, 0);
    }
    _slides.tick(dc, kSlideRect);

    dc.selectClipRect(&kTextRect);
    dc.setTextColour(kTextColour);
    dc.setBkMode(gfx2d::TRANSPARENT);
    const std::vector<RtfTextReader::Run>& runs = _reader.runs();
    for (size_t i = _firstVisible; i < _placed.size(); ++i) {
        const Placed& p = _placed[i];
        const gfx2d::FontPtr& font = _fonts[size_t(p.style)];
        const int top = _scroll + p.y;
        if (top + font->height() < kTextRect.top) {
            // Gone above the text: later frames start after it.
            if (i == _firstVisible) _firstVisible = i + 1;
            continue;
        }
        // y never decreases from run to run, so all later ones are below the area as well.
        if (top > kTextRect.bottom) break;
        dc.selectFont(font);
        dc.textOut(kTextRect.left + p.x, top, runs[i].text);
    }
    dc.selectClipRect(nullptr);
    // Tied to time, not to the frame rate: a slow frame moves the text as far as the time it took.
    const uint32_t elapsed = now - _lastStep;
    // 31 ms moves the text 1 pixel and 100 ms moves it 3; the 7 ms left over are dropped, as
    // _lastStep becomes now.
    if (elapsed > uint32_t(kScrollStepMs)) {
        _scroll -= int(std::max<uint32_t>(1, elapsed / uint32_t(kScrollStepMs + 1)));
        _lastStep = now;
    }
    return true;
}

void CreditsWnd::present() {
    if (!_window || !ui::isWindow(_window) || !_offscreen) return;
    std::unique_ptr<gfx2d::DC> dc = gfx2d::getWindowDC(_window);
    if (dc) dc->drawBitmap(0, 0, _offscreen->width(), _offscreen->height(), *_offscreen, 0, 0);
    ui::gdiChanged();
    ui::presentGdi();
}

CreditsWnd::End CreditsWnd::run() {
    if (_window) ui::setFocus(_window);
    if (!prepare(appPaths().dataPath + "\\Credits\\")) return End::Skipped;
    End end = End::ScrolledOut;
    ui::Message closing;
    bool closeAsked = false;
    for (bool going = true; going;) {
        ui::Message m;
        while (going && ui::peek(m)) {
            if (m.msg == ui::WM_KEYDOWN || m.msg == ui::WM_SYSKEYDOWN || m.msg == ui::WM_LBUTTONDOWN) {
                end = End::Key;
                going = false;
            } else if (m.msg == ui::WM_CLOSE) {
                // Kept rather than dispatched, so that it can be posted again once the fonts and
                // the drawing context are released.
                closing = m, closeAsked = true;
                end = End::Close;
                going = false;
            } else {
                ui::translate(m);
                ui::dispatch(m);
            }
        }
        if (!going) break;
        // Checked after the queue is emptied, since a dispatched message may have destroyed the
        // window.
        if (!_window || !ui::isWindow(_window)) {
            end = End::WindowGone;
            break;
        }
        if (!frame(plat::time::tickMs())) break;
        present();
        plat::time::sleepMs(5);
    }
    plat::log::write(plat::log::Level::Info, end == End::Key ? "credits: ended by key"
                                                : end == End::Close ? "credits: ended by close"
                                                                    : "credits: ended");
    _fonts.clear();
    _dc.reset();
    if (closeAsked) ui::post(closing.window, closing.msg, closing.wParam, closing.lParam);
    return end;
}
