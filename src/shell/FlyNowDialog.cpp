/*
 * Shows a loading picture over the shell window, with a tip drawn into it, and blocks the shell
 * until it is closed. The window is made first, then filled with its picture and child controls,
 * and only then sized and placed, because its size is that of the picture. Closing undoes this:
 * the blocked windows are enabled again, the children and pictures go and the wait cursor ends.
 * The position in the tips file is kept by the shell services, so it carries over from one dialog
 * to the next.
 */
#include "shell/FlyNowDialog.h"

#include <cstdio>
#include <cstdlib>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/cursor.h"
#include "shell/ResourcesDialog.h"
#include "shell/ShellFontCache.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
constexpr size_t kTipLength = 3998;

// The next line from [at, size), at most max characters kept; false at the end.
bool nextLine(const char* data, size_t size, size_t& at, std::string& line, size_t max) {
    if (at >= size) return false;
    size_t end = at;
    while (end < size && data[end] != '\n') ++end;
    // The carriage return is taken off before the cut to max, and the position moves past the
    // whole line, so the rest of an overlong line is not read as the next one.
    size_t len = end - at;
    if (len && data[at + len - 1] == '\r') --len;
    line.assign(data + at, std::min(len, max));
    at = end < size ? end + 1 : end;
    return true;
}
}  // namespace

// With a count of 3 and index 4 the pick is 4 % 3 = 1: the loop reads two lines after the count
// and keeps the second. If the file ends before that, found stays false although index and count
// are already filled in.
TipPick pickTip(const char* data, size_t size, int index) {
    TipPick pick;
    size_t at = 0;
    std::string line;
    if (!data || !nextLine(data, size, at, line, 9)) return pick;
    pick.count = int(std::strtol(line.c_str(), nullptr, 10));
    if (pick.count <= 0) {
        pick.count = 0;
        return pick;
    }
    pick.index = (index < 0 ? 0 : index) % pick.count;
    for (int i = 0; i <= pick.index; ++i)
        if (!nextLine(data, size, at, line, kTipLength)) return pick;
    pick.text = line;
    pick.found = true;
    return pick;
}

bool FlyNowDialog::readNextTip(std::string& out) {
    ShellServices& s = shellServices();
    FILE* f = plat::fs::open(s.dataRoot() + "\\Txt\\tips.trx", "rb");
    if (!f) return false;
    std::string bytes(kMaxTipsFile, '\0');
    // Cut to the bytes really read, so pickTip does not see the zero padding. A file longer than
    // kMaxTipsFile is used only up to that size.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    const TipPick pick = pickTip(bytes.data(), bytes.size(), s.readTipIndex());
    if (!pick.found) return false;
    // The stored index wraps: after tip 2 of 3 comes (2 + 1) % 3 = 0. It moves on only when a tip
    // was found.
    s.writeTipIndex((pick.index + 1) % pick.count);
    plat::log::info("tip %d of %d", pick.index, pick.count);
    out = pick.text;
    return true;
}

bool FlyNowDialog::create(ShellWnd& owner, bool restart) {
    if (window() || !owner.window()) return false;
    _owner = &owner;
    _restart = restart;
    ui::CreateParams p;
    p.style = ui::WS_POPUP | ui::WS_VISIBLE;
    p.parent = owner.window();
    if (!createWindow(p)) return false;
    // Needs the window, since the bar and the button become its children, and must come before the
    // placing below, which takes its size from the picture.
    initialise();
    const int w = _picture ? _picture->width() : 0, h = _picture ? _picture->height() : 0;
    ui::Point at;
    if (shellServices().isFullScreen() && restart) {
        at = ui::Point{0, 0};
    } else {
        const ui::Rect r = ui::getWindowRect(owner.window());
        // Centred on the owner: an owner 800 wide at left 100 and a picture 400 wide give 100 +
        // (800 - 400) / 2 = 300. A picture larger than the owner sticks out equally on both sides.
        at = ui::Point{r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2};
    }
    ui::setPos(window(), nullptr, at.x, at.y, w, h, ui::SWP_NOZORDER);
    paint();
    ui::updateNow(window(), true);
    return true;
}

void FlyNowDialog::initialise() {
    ui::setWaitCursor(true);
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    const std::string ini = root + "/DAT/dlgProgBar.ini";
    // Added to the key and section names, so a restart reads its own set, such as BmpBackFlyNow
    // and ProgressBarFlyNow.
    const char* suffix = _restart ? "FlyNow" : "";
    BitmapCache* cache = BitmapCache::shared();
    const std::string back = skin::readValue(ini, "General", std::string("BmpBack") + suffix, 260);
    if (!back.empty()) _background.load(cache, root + back);
    if (_background) {
        // The tip is drawn into this copy because the loaded background comes through the shared
        // cache. Without a background no tip is read, and the stored tip index stays where it is.
        _picture = std::make_shared<g2::Bitmap>(_background.width(), _background.height(), 24);
        auto dc = g2::DC::forBitmap(_picture);
        drawSlice(*dc, _background, 0, 0, _background.width(), _background.height());
        if (readNextTip(_tip)) {
            ui::Rect r;
            readIniRect(r, ini, "General", std::string("TipRect") + suffix);
            dc->setBkMode(g2::TRANSPARENT);
            dc->setTextColour(g2::rgb(255, 255, 255));
            dc->selectFont(ShellFontCache::get(8));
            dc->drawText(_tip, r, g2::DT_WORDBREAK | g2::DT_NOPREFIX);
        }
    }
    _progress.create(window(), kProgressId, cache, root, ini, std::string("ProgressBar") + suffix);
    if (!s.isMultiplayer()) _cancel.create(window(), kCancelId, cache, root, ini, std::string("CancelButton") + suffix);
    if (_owner) {
        // Keeps the user out of the shell while the mission loads; close must run to lift this
        // again.
        ui::enable(_owner->window(), false);
        if (_owner->resourcesDialog().exists()) ui::enable(_owner->resourcesDialog().window(), false);
    }
}

bool FlyNowDialog::close() {
    if (!window()) return false;
    if (_owner && _owner->window()) {
        ui::enable(_owner->window(), true);
        if (_owner->resourcesDialog().exists()) ui::enable(_owner->resourcesDialog().window(), true);
    }
    // The bar's window goes before its style, which it needs for painting.
    _progress.destroy();
    // The bar's pictures go with the dialog; the next load reads its look afresh.
    _progress.setStyle(nullptr, false);
    _cancel.destroy();
    _background.release();
    _picture.reset();
    destroyWindow();
    ui::setWaitCursor(false);
    return true;
}

void FlyNowDialog::paint() {
    if (!window() || !_picture) return;
    if (auto dc = g2::getWindowDC(window())) dc->drawBitmap(0, 0, _picture->width(), _picture->height(), *_picture, 0, 0);
    ui::gdiChanged();
}

intptr_t FlyNowDialog::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): paint(); return 0;
    case int(ui::WM_ERASEBKGND): return 1;
    case int(skin::kButtonNotify): {
        // lParam carries the handle of the sending button; a notice from another control is
        // swallowed.
        if (ui::getId(ui::Handle(lParam)) != kCancelId) return 0;
        const int code = int(uintptr_t(wParam) & 0xFFFF);
        // The dialog does not close itself on a click, it only asks for the abort. The other two
        // codes lift the wait cursor while the button is highlighted and bring it back afterwards.
        if (code == skin::kClicked) shellServices().abortMission();
        else if (code == skin::kHighlighted) ui::setWaitCursor(false);
        else if (code == skin::kHighlightEnded) ui::setWaitCursor(true);
        return 0;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
