/*
 * Shows the shell's navigation banner: for each command a background picture, a run of buttons and
 * at most one property tab. layoutOf() turns a command into that arrangement, while
 * buttonCommand() and tabCommand() turn a click back into a command. Clicks pass through
 * navigate(), which asks the owner when a message was given and otherwise calls select(). Resting
 * on a button swaps the tab for a highlight, and update() must be called regularly to undo this
 * once the cursor has left. _current holds the selected command that both the refusal of a click
 * and the end of a hover return to.
 */
#include "shell/BannerPanelWnd.h"

#include "shell/NavigationState.h"
#include "shell/ShellServices.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

// The values are the first and last button shown, the checked button, the tab and its page, with
// -1 for no tab. Command 13 shows buttons 8 to 13 with 11 checked, and tab 6 on page 1. The
// entries must stay in step with buttonCommand() and tabCommand().
BannerPanelWnd::Layout BannerPanelWnd::layoutOf(int c) {
    Layout l;
    switch (c) {
    case 1: return {0, 1, 0, 0, 0};
    case 2: return {2, 3, 2, 1, 1};
    case 3: return {4, 5, 5, 2, 0};
    case 4: return {6, 7, 7, 3, 1};
    case 6: return {8, 13, 9, 4, 0};
    case 7: return {8, 13, 9, 4, 1};
    case 8: return {8, 13, 10, 5, 1};
    case 9: return {8, 13, 10, 5, 0};
    case 10: return {8, 13, 13, -1, -1};
    case 11: return {8, 13, 12, -1, -1};
    case 12: return {8, 13, 8, -1, -1};
    case 13: return {8, 13, 11, 6, 1};
    case 14: return {8, 13, 11, 6, 4};
    case 15: return {8, 13, 11, 6, 2};
    case 16: return {8, 13, 11, 6, 3};
    case 17: return {8, 13, 11, 6, 0};
    case 20: return {14, 18, 14, -1, -1};
    case 21: return {14, 18, 18, -1, -1};
    case 22: return {14, 18, 16, -1, -1};
    case 23: return {14, 18, 17, -1, -1};
    case 24: return {14, 18, 15, -1, -1};
    case 25: case 26: case 27: return {19, 21, 19 + (c - 25), -1, -1};
    case 29: return {22, 23, 23, 8, 2};
    case 30: return {22, 23, 23, 8, 1};
    case 31: return {22, 23, 23, 8, 0};
    case 32: return {22, 23, 22, 7, 2};
    case 33: return {22, 23, 22, 7, 1};
    case 34: return {22, 23, 22, 7, 0};
    default: return l;
    }
}

// Some buttons have a fixed command, while others read a slot of lastCommand in the navigation
// state, so their target can change between clicks. Buttons 0, 2, 5 and 7 give -1: the layouts
// show them only as the checked button, with nowhere to go.
int BannerPanelWnd::buttonCommand(int b) {
    const auto& l = navigationState().lastCommand;
    switch (b) {
    case 1: case 3: return l[3];
    case 4: case 6: return l[2];
    case 8: return 12;
    case 9: return l[5];
    case 10: return l[6];
    case 11: return l[7];
    case 12: return 11;
    case 13: return 10;
    case 14: return 20;
    case 15: return 24;
    case 16: return 22;
    case 17: return 23;
    case 18: return 21;
    case 19: case 20: case 21: return 25 + (b - 19);
    case 22: return l[11];
    case 23: return l[12];
    default: return -1;
    }
}

// The inverse of the tab and page in layoutOf(): tab 6, page 4 gives 14, and layoutOf(14) gives
// tab 6, page 4. Tabs 0 and 1 share the same row because command 1 shows the one and command 2 the
// other; tabs 2 and 3 do the same for 3 and 4. Unused pages hold -1.
int BannerPanelWnd::tabCommand(int tab, int page) {
    static const int table[9][5] = {{1, 2, -1, -1, -1},   {1, 2, -1, -1, -1},   {3, 4, -1, -1, -1},
                                    {3, 4, -1, -1, -1},   {6, 7, -1, -1, -1},   {9, 8, -1, -1, -1},
                                    {17, 13, 15, 16, 14}, {34, 33, 32, -1, -1}, {31, 30, 29, -1, -1}};
    if (tab < 0 || tab > 8 || page < 0 || page > 4) return -1;
    return table[tab][page];
}

// Just the buttons whose command comes from lastCommand have a highlight; -1 leaves the plain
// banner.
int BannerPanelWnd::highlightOf(int b) {
    switch (b) {
    case 1: return 0;
    case 3: return 1;
    case 4: return 2;
    case 6: return 3;
    case 9: return 4;
    case 10: return 5;
    case 11: return 6;
    case 22: return 7;
    case 23: return 8;
    default: return -1;
    }
}

BannerPanelWnd::~BannerPanelWnd() { destroy(); }

bool BannerPanelWnd::create(ui::Handle owner, const std::string& ini, int message) {
    if (window()) return false;
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    ui::Point at;
    readIniPoint(at, ini, "NavigationWnd", "BannerPoint");
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_CLIPCHILDREN;
    p.parent = owner;
    // Empty at first: select() gives the window its size from the banner and shows it.
    p.rect = ui::Rect{at.x, at.y, at.x, at.y};
    if (!createWindow(p)) return false;
    _owner = owner;
    _message = message;
    for (int i = 0; i < kCommands; ++i) {
        // The keys count from 1 but the array is indexed by command, so command 12 takes its
        // picture from "banner13". Buttons and tabs follow the same rule, and their zero-based
        // index is also the control id that onMessage() reads back.
        const std::string spec = skin::readValue(ini, "Banners", "banner" + std::to_string(i + 1), 260);
        if (!spec.empty()) _banners[size_t(i)].load(cache, root + spec);
    }
    for (int i = 0; i < kHighlights; ++i) {
        const std::string spec = skin::readValue(ini, "Highlights", "highlight" + std::to_string(i + 1), 260);
        if (!spec.empty()) _highlights[size_t(i)].load(cache, root + spec);
    }
    for (int i = 0; i < kButtons; ++i) {
        SkinButton& b = _buttons[size_t(i)];
        if (b.create(window(), i, cache, root, ini, "button" + std::to_string(i + 1))) ui::show(b.window(), ui::SW_HIDE);
    }
    for (int i = 0; i < kTabs; ++i) {
        SkinPropertyTab& t = _tabs[size_t(i)];
        if (t.create(window(), i, cache, root, ini, "tab" + std::to_string(i + 1))) ui::show(t.window(), ui::SW_HIDE);
    }
    return true;
}

bool BannerPanelWnd::destroy() {
    if (!window()) return false;
    for (SkinBitmap& b : _banners) b.release();
    for (SkinBitmap& b : _highlights) b.release();
    for (SkinButton& b : _buttons) b.destroy();
    for (SkinPropertyTab& t : _tabs) t.destroy();
    _composeDC.reset();
    _composed.reset();
    destroyWindow();
    return true;
}

// False only for a player in a multiplayer game who is not its host.
bool BannerPanelWnd::enabledForUser() const {
    ShellServices& s = shellServices();
    return !(s.isMultiplayer() && !s.isMultiplayerHost());
}

void BannerPanelWnd::select(int command) {
    if (!window() || command < 0 || command >= kCommands) return;
    const Layout l = layoutOf(command);
    _current = command;
    const bool enabled = enabledForUser();
    for (int i = 0; i < kButtons; ++i) {
        SkinButton& b = _buttons[size_t(i)];
        if (!b.window()) continue;
        const bool shown = i >= l.first && i <= l.last;
        ui::show(b.window(), shown ? ui::SW_SHOW : ui::SW_HIDE);
        if (shown) b.enable(!enabled);
        b.setCheck(i == l.checked ? 1 : 0, false);
    }
    for (int i = 0; i < kTabs; ++i) {
        SkinPropertyTab& t = _tabs[size_t(i)];
        if (!t.window()) continue;
        const bool shown = i == l.tab;
        ui::show(t.window(), shown ? ui::SW_SHOW : ui::SW_HIDE);
        if (shown) {
            ui::enable(t.window(), enabled);
            t.setCurTab(l.page, false);
        }
    }
    // A hover still open ends here, otherwise update() would later restore the banner a second
    // time.
    _hoverPending = false;
    compose(command, -1);
    const SkinBitmap& banner = _banners[size_t(command)];
    ui::setPos(window(), nullptr, 0, 0, banner.width(), banner.height(), ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    ui::show(window(), ui::SW_SHOW);
    navigationState().remember(command);
    repaint();
}

void BannerPanelWnd::hide() {
    if (window()) ui::show(window(), ui::SW_HIDE);
}

void BannerPanelWnd::compose(int command, int highlight) {
    if (command < 0 || command >= kCommands) return;
    const SkinBitmap& banner = _banners[size_t(command)];
    if (!banner) return;
    if (!_composed) {
        _composed = std::make_shared<g2::Bitmap>(banner.width(), banner.height(), 24);
        _composeDC = g2::DC::forBitmap(_composed);
    }
    drawSlice(*_composeDC, banner, 0, 0, banner.width(), banner.height());
    if (highlight >= 0 && highlight < kHighlights && _highlights[size_t(highlight)]) {
        const SkinBitmap& h = _highlights[size_t(highlight)];
        // The highlight sits at the left on the banner's bottom edge: 30 rows high on a banner of
        // 120, it starts at row 90.
        drawSlice(*_composeDC, h, 0, banner.height() - h.height(), h.width(), h.height());
    }
}

void BannerPanelWnd::repaint() {
    if (!window() || !_composed) return;
    if (auto dc = g2::getWindowDC(window())) {
        const ui::Rect r = ui::getClientRect(window());
        dc->drawBitmap(0, 0, std::min(r.width(), _composed->width()), std::min(r.height(), _composed->height()), *_composed,
                       0, 0);
    }
    ui::gdiChanged();
}

void BannerPanelWnd::navigate(int command) {
    if (command < 0 || command > 38) return;
    if (_message) {
        const intptr_t answer = ui::send(_owner, uint32_t(_message), 1, command);
        // An answer of 0 refuses the command. Selecting the current one again puts back the check
        // mark and tab page that the click has changed. After any other answer the panel does
        // nothing more itself.
        if (answer == 0) select(_current);
        return;
    }
    select(command);
}

// Ends a hover once the cursor is over no visible, unchecked button; a cursor position that cannot
// be read counts as away. The right and bottom edges lie outside a button, so adjoining buttons do
// not both claim a point.
void BannerPanelWnd::update() {
    if (!window() || !_hoverPending) return;
    ui::Point cursor;
    if (ui::getCursorPos(cursor)) {
        for (SkinButton& b : _buttons) {
            if (!b.window() || !ui::isVisible(b.window()) || b.isChecked()) continue;
            const ui::Rect r = ui::getWindowRect(b.window());
            if (cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom) return;
        }
    }
    const Layout l = layoutOf(_current);
    if (l.tab >= 0 && _tabs[size_t(l.tab)].window()) ui::show(_tabs[size_t(l.tab)].window(), ui::SW_SHOW);
    _hoverPending = false;
    compose(_current, -1);
    repaint();
}

intptr_t BannerPanelWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): repaint(); return 0;
    case int(ui::WM_ERASEBKGND): return 1;
    case int(skin::kButtonNotify): {
        const int id = ui::getId(ui::Handle(lParam));
        const int code = int(uintptr_t(wParam) & 0xFFFF);
        if (code == skin::kChecked) {
            const int command = buttonCommand(id);
            if (command >= 0) navigate(command);
        } else if (code == skin::kRested) {
            _hoverPending = true;
            compose(_current, highlightOf(id));
            // The tabs give way to the highlight; update() shows the current one again.
            for (SkinPropertyTab& t : _tabs)
                if (t.window()) ui::show(t.window(), ui::SW_HIDE);
            repaint();
        }
        return 0;
    }
    case int(skin::kTabNotify): {
        // The low word is the code, of which only 0 is handled, and the high word is the page:
        // 0x00020000 from tab 6 means page 2 and so command 15.
        if ((uintptr_t(wParam) & 0xFFFF) != 0) return 0;
        const int command = tabCommand(ui::getId(ui::Handle(lParam)), int((uintptr_t(wParam) >> 16) & 0xFFFF));
        if (command >= 0) navigate(command);
        return 0;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
