/*
 * Draws a panel off screen and shows it in one copy. paintNow lays the background into a memory
 * bitmap, has paint put the content over it and copies the finished frame to the window. Strings
 * drawn through text are also logged with rectangle and colour; paintNow empties that log first,
 * so textAt and drew answer for the latest drawing. The remaining helpers read strings from the
 * cached profile, draw a bitmap with one transparent colour and format short texts.
 */
#include "shell/PilotRecordPanel.h"

#include <cstdarg>
#include <cstdio>

#include "kernel/CachedProfile.h"
#include "shell/ShellServices.h"
#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

PilotRecordPanel::PilotRecordPanel(std::string section, int id) {
    _name = std::move(section);
    _id = id;
}

PilotRecordPanel::~PilotRecordPanel() { PilotRecordPanel::destroy(); }

bool PilotRecordPanel::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    _layoutFile = iniFile;
    // The panels' pictures are named from the shell's data root.
    PanelWnd::setDataFolder(shellServices().dataRoot());
    return PanelWnd::create(parent, position, iniFile);
}

bool PilotRecordPanel::destroy() { return PanelWnd::destroy(); }

void PilotRecordPanel::refresh() {
    ++_refreshes;
    reload();
}

void PilotRecordPanel::show(bool on) {
    if (!window()) return;
    // show returns whether the window was visible before, so a panel already on screen is not
    // painted a second time.
    const bool was = ui::show(window(), on ? ui::SW_SHOW : ui::SW_HIDE);
    // A panel made hidden has never painted: shown, it paints (and its controls with it), or
    // its place keeps the shell's picture.
    if (on && !was) ui::updateNow(window(), true);
}

bool PilotRecordPanel::visible() const { return window() && ui::isVisible(window()); }

void PilotRecordPanel::paintNow() {
    if (!window()) return;
    const ui::Rect c = ui::getClientRect(window());
    // The frame has the background's size, whatever the window's; the client area counts only when
    // there is no background.
    const int w = _background ? _background.width() : c.width(), h = _background ? _background.height() : c.height();
    if (w <= 0 || h <= 0) return;
    auto mem = g2::createMemoryDC(w, h);
    if (!mem) return;
    if (_background) drawSlice(*mem, _background, 0, 0, w, h);
    mem->setBkMode(g2::TRANSPARENT);
    _drawLog.clear();
    paint(*mem);
    _frame = mem->selectedBitmap();
    if (auto dc = g2::getWindowDC(window())) dc->drawBitmap(0, 0, w, h, *_frame, 0, 0);
    ui::gdiChanged();
}

intptr_t PilotRecordPanel::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(ui::WM_PAINT)) {
        paintNow();
        return 0;
    }
    return PanelWnd::onMessage(message, wParam, lParam);
}

void PilotRecordPanel::text(g2::DC& dc, const std::string& s, ui::Rect r, uint32_t flags, g2::Colour colour,
                            bool shadow) {
    dc.setBkMode(g2::TRANSPARENT);
    // The shadow goes first, one pixel right and down, so the text itself covers it. It is not
    // logged.
    if (shadow) {
        ui::Rect sr{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        dc.setTextColour(kShadow);
        dc.drawText(s, sr, flags);
    }
    dc.setTextColour(colour);
    // drawText gets a copy, so the log holds the rectangle the caller passed, which textAt
    // compares.
    ui::Rect copy = r;
    dc.drawText(s, copy, flags);
    _drawLog.push_back({s, r, colour});
}

// Only the top-left corner has to match, and the earliest text drawn there wins. The pointer leads
// into the log, so it must not be kept past the next text or paintNow call.
const DrawnText* PilotRecordPanel::textAt(const ui::Rect& r) const {
    for (const DrawnText& t : _drawLog)
        if (t.rect.left == r.left && t.rect.top == r.top) return &t;
    return nullptr;
}

bool PilotRecordPanel::drew(const std::string& s) const {
    for (const DrawnText& t : _drawLog)
        if (t.text == s) return true;
    return false;
}

std::string PilotRecordPanel::stringsFile() { return shellServices().dataRoot() + "/DAT/strings.ini"; }

std::string PilotRecordPanel::readString(const char* section, const char* key, size_t maxChars) {
    // One byte more than maxChars, for the terminator: 4 characters need a buffer of 5.
    std::string buf(maxChars + 1, '\0');
    getCachedProfileString(section, key, "", buf.data(), int(buf.size()), stringsFile().c_str());
    // Cuts the string at the first null, so its length is the value's and not the buffer's.
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

void drawTransparentBitmap(g2::DC& dc, int x, int y, int width, int height, const g2::Bitmap& bitmap, int sourceX,
                           int sourceY, g2::Colour transparent) {
    if (width <= 0 || height <= 0) return;
    // The mask: white where the colour is transparent, black elsewhere; the image: black where
    // transparent. AND keeps the destination under the mask's white, OR lays the image in.
    auto mask = std::make_shared<g2::Bitmap>(width, height, 24);
    auto image = std::make_shared<g2::Bitmap>(width, height, 24);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const int sx = sourceX + i, sy = sourceY + j;
            const bool inside = sx >= 0 && sy >= 0 && sx < bitmap.width() && sy < bitmap.height();
            // A source pixel outside the bitmap counts as transparent, so a rectangle reaching
            // past the edge leaves the destination there unchanged.
            const uint32_t c = inside ? bitmap.colourAt(sx, sy) : transparent;
            const bool clear = c == transparent;
            mask->setColourAt(i, j, clear ? 0xFFFFFF : 0);
            image->setColourAt(i, j, clear ? 0 : c);
        }
    // The AND must come first, to blacken the places the image will fill. An opaque 0x204060 over
    // white goes to 0 and then to 0x204060; a transparent pixel is ANDed with white and ORed with
    // 0, and so keeps the destination.
    dc.blit(x, y, width, height, *mask, 0, 0, g2::SRCAND);
    dc.blit(x, y, width, height, *image, 0, 0, g2::SRCPAINT);
}

std::string formatText(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    // Writes at most 256 bytes with the terminator, so a longer text is cut to 255 characters.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}
