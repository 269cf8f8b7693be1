/*
 * Builds a popup from one section of a layout file, copies its background into a picture, lets the
 * derived chart do its part and closes on either button. The derived initChart comes after the
 * window, inner rectangle, buttons and picture, so it can use whatever of these could be made. The
 * modal loop starts only once all this is done. The result and the closed flag live here, so
 * closing also works with no loop running.
 */
#include "shell/ChartDialog.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "shell/PilotRecordPanel.h"
#include "shell/ShellServices.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

ChartDialog::ChartDialog(std::string section, std::string layoutFile, bool mission)
    : _section(std::move(section)), _layoutFile(std::move(layoutFile)), _mission(mission) {}

// The buttons go before the window that holds them.
ChartDialog::~ChartDialog() {
    _closeButton.destroy();
    _okButton.destroy();
    destroyWindow();
}

// The step is rounded so that the axis ends above the largest value. Height 200, 5 lines and a
// maximum of 12 give step 3, axis maximum 15, 40 pixels per line and 13.33 per unit. A maximum of
// 10 also gives step 3, so an exact multiple does not touch the top.
ChartScale ChartDialog::verticalScale(int height, int lines, double start, const std::vector<double>& values) {
    ChartScale s;
    if (lines < 1 || lines > 1000 || height <= 0) {
        plat::log::warning("chart: %d grid lines over a height of %d, no chart drawn", lines, height);
        return s;
    }
    double m = start;
    for (double v : values) m = std::max(m, v);
    s.lines = lines;
    s.unitsPerLine = height / lines;
    s.step = int(m / lines + 1.0);
    // A negative start can push the step below 1, which would leave no positive axis to divide by.
    if (s.step < 1) s.step = 1;
    s.axisMax = lines * s.step;
    s.unitsPerValue = double(height) / s.axisMax;
    s.valid = true;
    return s;
}

// ok is only ever cleared, so several reads can share one flag and be checked once. Blanks and a
// sign may lead, but at least one digit must follow, which tells a missing value from a real 0.
int ChartDialog::readInteger(const char* key, bool& ok) const {
    const std::string v = skin::readValue(_layoutFile, _section, key, 20);
    size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    const size_t digits = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    if (i == digits) {
        ok = false;
        return 0;
    }
    return skin::parseInt(v.c_str());
}

bool ChartDialog::create() {
    if (window()) return false;
    ui::CreateParams p;
    p.title = _section;
    p.style = ui::WS_POPUP | ui::WS_VISIBLE;
    p.parent = shellServices().mainWindow();
    if (!createWindow(p)) return false;
    // Without a usable inner rectangle the window gets no background or buttons, but initChart
    // still runs and has to check _hasInner itself.
    _hasInner = readIniRect(_inner, _layoutFile, _section, "RectInner") && isLayoutRect(_inner);
    if (_hasInner) {
        const std::string root = shellServices().dataRoot();
        const std::string back = skin::readValue(_layoutFile, _section, "bmpBack", 260);
        if (!back.empty()) _background.load(BitmapCache::shared(), root + back);
        const int w = _background.width(), h = _background.height();
        // Centres over the owner window, or over the screen without one: a width of 600 over an
        // owner 1024 wide starts 212 from its left.
        ui::Rect over{0, 0, ui::screenSize().x, ui::screenSize().y};
        if (p.parent) over = ui::getWindowRect(p.parent);
        ui::setPos(window(), nullptr, over.left + (over.width() - w) / 2, over.top + (over.height() - h) / 2, w, h,
                   ui::SWP_NOZORDER);
        _closeButton.create(window(), kClose, BitmapCache::shared(), root, _layoutFile, "ChartClsButton");
        _okButton.create(window(), kOk, BitmapCache::shared(), root, _layoutFile, "ChartOkButton");
        if (_background) {
            auto dc = g2::createMemoryDC(w, h);
            if (dc) {
                drawSlice(*dc, _background, 0, 0, w, h);
                _picture = dc->selectedBitmap();
            }
        }
    }
    initChart();
    // The window came up before its chart was drawn: it shows the chart at once, not when some
    // later change asks it to paint.
    ui::updateNow(window(), true);
    return true;
}

int ChartDialog::doModal() {
    if (!create()) return 0;
    // A close that came during create had no loop to end, so none may be started now.
    if (!_closed) ui::runModal(window(), [] { shellServices().pollInput(); });
    return _result;
}

void ChartDialog::close(int result) {
    _result = result;
    _closed = true;
    if (window() && ui::inModal(window())) ui::endModal(window(), result);
}

void ChartDialog::paint() {
    if (!_picture) return;
    if (auto dc = g2::getWindowDC(window())) dc->drawBitmap(0, 0, _picture->width(), _picture->height(), *_picture, 0, 0);
    ui::gdiChanged();
}

// Charts draw their text through here so that texts() matches what is on the picture.
void ChartDialog::drawLabel(g2::DC& dc, const std::string& s, ui::Rect r, uint32_t flags) {
    dc.drawText(s, r, flags);
    _texts.push_back(s);
}

intptr_t ChartDialog::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_PAINT): paint(); return 0;
    case int(skin::kButtonNotify): {
        // lParam carries the button's window and the low word of wParam the event. A null window
        // gives id 0, which matches neither button.
        const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
        if ((id == kClose || id == kOk) && int(uintptr_t(wParam) & 0xFFFF) == skin::kClicked) {
            close(0);
            return 0;
        }
        return 1;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
