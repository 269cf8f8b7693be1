/*
 * Shows a window of skinned controls described by an ini file, plus two child windows that try out
 * the skinned frame and scroll bars. build creates the main window, sets up the shared bitmap
 * cache, data folder, feedback and hover tracking, and only then makes the controls, which rely on
 * that window as their parent. Messages in the notification range go from the main window to the
 * caller's sink, while the two child windows print theirs to standard output. Lists and combo
 * boxes are handed raw item pointers whose objects _items owns, so the destructor takes things
 * down in a fixed order.
 */
#include "ToolkitScreen.h"

#include <cstdio>

#include "ui/HoverTracker.h"
#include "ui/ScrollHook.h"
#include "ui/SkinComboBox.h"
#include "ui/SkinEdit.h"
#include "ui/SkinFrameUser.h"
#include "ui/SkinScrollUser.h"
#include "ui/SkinButton.h"
#include "ui/SkinListBox.h"
#include "ui/SkinPropertyTab.h"
#include "ui/SkinSlider.h"
#include "ui/SkinStatic.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

// Draws each row through ProgressItem. The cast is unchecked, so a list of this class may hold no
// other item type; build adds nothing else to it.
class ProgressList : public SkinListBox {
public:
    int drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool, bool) override {
        return static_cast<const ProgressItem&>(item).draw(dc, x, y, _smallFont);
    }

private:
    // Made once for each list and shared by its rows, not created anew on every draw.
    g2::FontPtr _smallFont = g2::Font::create(-9, 400, false, "Arial");
};

// Name and id are set in the constructor so that they are in place before create is called.
class DemoPanel : public PanelWnd {
public:
    DemoPanel() {
        _name = "DemoWnd";
        _id = 90;
    }
};

// Takes a closed range of message numbers and leaves out four of them. A new message numbered
// inside the range reaches the sink unless it is listed here too.
bool isNote(uint32_t msg) {
    return msg >= skin::kButtonNotify && msg <= skin::kRadioGroupClear && msg != skin::kMouseLeft &&
           msg != skin::kMouseLeftDescendant && msg != skin::kShowToolTip && msg != skin::kHideToolTip;
}

}  // namespace

ToolkitScreen::ToolkitScreen() = default;

// Controls go before _items, because lists and combo boxes were given pointers to those items, and
// before the window that is their parent. A null _top means build never got as far as installing
// the hover tracker.
ToolkitScreen::~ToolkitScreen() {
    if (_top) HoverTracker::instance().remove();
    _panel.reset();
    _controls.clear();
    _items.clear();
    // The shared pointer is cleared only while it is still this screen's own; another owner's
    // setting is left alone. The cache below follows the same rule.
    if (SkinControl::feedback() == &_feedback) SkinControl::setFeedback(nullptr);
    if (_top) ui::destroyWindow(_top);
    if (BitmapCache::shared() == &_cache) BitmapCache::setShared(nullptr);
}

bool ToolkitScreen::build(const std::string& root, NoteSink sink) {
    const std::string ini = root + "/Dat/Toolkit.ini";
    const std::string list = skin::readValue(ini, "Toolkit", "controls");
    // A second build on the same object is refused as well, since _top is already set. The sink is
    // taken only after this test, so a refused call leaves the earlier one in place.
    if (list.empty() || _top) {
        std::fprintf(stderr, "toolkit screen: %s has no [Toolkit] controls\n", ini.c_str());
        return false;
    }
    _sink = std::move(sink);
    ui::CreateParams p;
    p.title = "VEXA toolkit demo";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE;
    p.rect = {0, 0, 800, 600};
    // The procedure captures this, so the screen must outlive its window; the destructor sees to
    // that. Closing only posts the quit, and the window itself stays until the destructor.
    p.proc = [this](ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (isNote(msg) && _sink) _sink(msg, wParam, lParam);
        if (msg == ui::WM_PAINT)
            if (auto dc = g2::getWindowDC(w)) dc->fillRect({0, 0, 800, 600}, g2::Brush{g2::rgb(16, 20, 28)});
        if (msg == ui::WM_CLOSE) ui::postQuit(0);
        return 0;
    };
    _top = ui::createWindow(p);
    if (!_top) {
        std::fprintf(stderr, "toolkit screen: no window\n");
        return false;
    }
    // Paints the background at once, before any control exists.
    ui::send(_top, ui::WM_PAINT, 0, 0);
    BitmapCache::setShared(&_cache);
    PanelWnd::setDataFolder(root);
    SkinControl::setFeedback(&_feedback);
    HoverTracker::instance().install();

    int id = 0;
    for (const std::string& sec : skin::splitTokens(list, ",")) {
        // Each name in the controls list is used twice: as a key in [Toolkit] that gives the kind,
        // and as the section with the control's settings.
        const std::string kind = skin::readValue(ini, "Toolkit", sec);
        // Ids start at 1 and advance for panels and unknown kinds too, so the control with id n is
        // entry n - 1 of _byId.
        ++id;
        std::unique_ptr<SkinControl> c;
        if (kind == "button") {
            auto b = std::make_unique<SkinButton>();
            b->create(_top, id, &_cache, root, ini, sec);
            c = std::move(b);
        } else if (kind == "slider") {
            auto s = std::make_unique<SkinSlider>();
            s->create(_top, id, &_cache, root, ini, sec);
            c = std::move(s);
        } else if (kind == "list" || kind == "progress") {
            std::unique_ptr<SkinListBox> l =
                kind == "list" ? std::make_unique<SkinListBox>() : std::make_unique<ProgressList>();
            l->create(_top, id, &_cache, root, ini, sec);
            if (kind == "list") {
                // The look is loaded from the ini once and copied to each item with assign.
                SkinItem look;
                look.load(&_cache, root, ini, sec + "Item");
                const int n = skin::readInt(ini, sec + "Item", "items", 12);
                for (int i = 0; i < n && i < 1000; ++i) {
                    auto it = std::make_unique<SkinItem>();
                    it->assign(look);
                    it->text = "Mission " + std::to_string(i + 1);
                    // The list gets the bare pointer and _items the ownership. Moving the
                    // unique_ptr does not move the item, so the pointer stays good.
                    l->addItem(it.get());
                    _items.push_back(std::move(it));
                }
            } else {
                ProgressItem look;
                look.load(&_cache, root, ini, sec + "Item");
                int i = 0;
                for (const std::string& pc : skin::splitTokens(skin::readValue(ini, sec + "Item", "percents"), ",")) {
                    auto it = std::make_unique<ProgressItem>();
                    it->assign(look);
                    it->percent = skin::parseInt(pc.c_str());
                    // i goes up before use: the first item gets count 7 and "Supply 1", the second
                    // 14 and "Supply 2".
                    it->count = ++i * 7;
                    it->text = "Supply " + std::to_string(i);
                    l->addItem(it.get());
                    _items.push_back(std::move(it));
                }
            }
            c = std::move(l);
        } else if (kind == "tabs") {
            auto t = std::make_unique<SkinPropertyTab>();
            t->create(_top, id, &_cache, root, ini, sec);
            c = std::move(t);
        } else if (kind == "static") {
            auto s = std::make_unique<SkinStatic>();
            s->create(_top, id, &_cache, root, ini, sec);
            c = std::move(s);
        } else if (kind == "combo") {
            auto cb = std::make_unique<SkinComboBox>();
            cb->create(_top, id, &_cache, root, ini, sec);
            SkinItem look;
            look.load(&_cache, root, ini, sec + "ListItem");
            const int n = skin::readInt(ini, sec + "ListItem", "items", 12);
            for (int i = 0; i < n && i < 100; ++i) {
                auto it = std::make_unique<SkinItem>();
                it->assign(look);
                it->text = "Flight " + std::to_string(i + 1);
                cb->addItem(it.get());
                _items.push_back(std::move(it));
            }
            c = std::move(cb);
        } else if (kind == "edit") {
            auto e = std::make_unique<SkinEdit>();
            e->create(_top, id, &_cache, root, ini, sec);
            const int limit = skin::readInt(ini, sec, "limit", 0);
            // A limit of zero or less leaves the edit field's own setting alone.
            if (limit > 0) e->limitText(limit);
            c = std::move(e);
        } else if (kind == "panel") {
            ui::Rect r;
            readIniRect(r, ini, sec, "rect");
            // The panel is kept apart from _controls, so c stays null. There is one slot: a
            // further panel entry replaces the earlier panel.
            _panel = std::make_unique<DemoPanel>();
            if (_panel->create(_top, r, ini)) ui::show(_panel->window(), ui::SW_SHOW);
        }
        // A null is stored for a panel or an unknown kind, to keep ids and positions in step. The
        // pointer is read before c is moved from.
        _byId.push_back(c.get());
        if (c) _controls.push_back(std::move(c));
    }
    buildSkinnedWindows(root);
    ui::updateNow(_top, true);
    return true;
}

namespace {
// Flushed on every line so that a program reading the output through a pipe sees it at once.
void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}
}  // namespace

void ToolkitScreen::buildSkinnedWindows(const std::string& root) {
    // A window in a skinned frame: its caption drags it, its borders size it, its close box
    // says so (the demo keeps it).
    _framePainter = std::make_unique<SkinFrameUser>(root, &_cache);
    _framePainter->loadTitle(root + "/DAT/Menu.ini", "TitleBriefing");
    ui::CreateParams f;
    f.title = "Framed";
    f.style = ui::WS_CHILD | ui::WS_VISIBLE;
    f.rect = {20, 400, 290, 590};
    f.parent = _top;
    f.proc = [](ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        // Ends here without the default handling, so a command from the frame is printed but has
        // no further effect.
        if (msg == ui::WM_SYSCOMMAND) {
            char line[64];
            std::snprintf(line, sizeof line, "WM_SYSCOMMAND %04X", unsigned(wParam & 0xFFFF));
            say(line);
            return 0;
        }
        if (msg == ui::WM_SIZE) {
            char line[48];
            // Width is in the low word and height in the high one: 0x00BE010E prints "framed 270
            // 190".
            std::snprintf(line, sizeof line, "framed %d %d", int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF));
            say(line);
        }
        // A size change also repaints, so the size shown in the window keeps up with it.
        if (msg == ui::WM_PAINT || msg == ui::WM_SIZE) {
            if (auto dc = g2::getWindowDC(w)) {
                const ui::Rect c = ui::getClientRect(w);
                dc->fillRect(c, g2::Brush{g2::rgb(228, 228, 216)});
                char size[48];
                std::snprintf(size, sizeof size, "%d x %d", c.width(), c.height());
                dc->setBkMode(g2::TRANSPARENT);
                dc->selectFont(g2::Font::create(-12, 400, false, "Arial"));
                dc->textOut(8, 8, size);
            }
            return 0;
        }
        if (msg == ui::WM_MOVE || msg == ui::WM_CLOSE) return 0;
        return ui::defWindowProc(w, msg, wParam, lParam);
    };
    _framed = ui::createWindow(f);
    _frame.init(_framed, _framePainter.get());
    ui::send(_framed, ui::WM_NCACTIVATE, 1, 0);

    // A window of 30 lines under skinned scroll bars: the bars move its text.
    _scrollPainter = std::make_unique<SkinScrollUser>(root, &_cache);
    ui::CreateParams s;
    s.title = "Scrolled";
    s.style = ui::WS_CHILD | ui::WS_VISIBLE;
    s.rect = {380, 420, 600, 590};
    s.parent = _top;
    s.proc = [this](ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (msg == ui::WM_VSCROLL) {
            const int code = int(wParam & 0xFFFF);
            char line[64];
            // The position is a signed 16-bit value in the high word; without the int16_t cast,
            // 0xFFFF would print as 65535 instead of -1.
            std::snprintf(line, sizeof line, "WM_VSCROLL %d %d", code, int(int16_t((wParam >> 16) & 0xFFFF)));
            say(line);
            ui::ScrollInfo si{ui::SIF_ALL, 0, 0, 0, 0, 0};
            // The move starts from the bar's current state. With a page of 10, a page down at
            // position 5 asks for 15.
            _scroll.getInfo(ui::SB_VERT, &si);
            int pos = si.pos;
            if (code == ui::SB_LINEUP) --pos;
            if (code == ui::SB_LINEDOWN) ++pos;
            if (code == ui::SB_PAGEUP) pos -= int(si.page);
            if (code == ui::SB_PAGEDOWN) pos += int(si.page);
            if (code == ui::SB_THUMBTRACK) pos = int(int16_t((wParam >> 16) & 0xFFFF));
            // Only the position is written back; the range and page stay as they were. The bounds
            // are not applied here, and painting reads the position back from _scroll.
            si.mask = ui::SIF_POS;
            si.pos = pos;
            _scroll.setInfo(ui::SB_VERT, &si, 1);
            ui::invalidate(w);
            return 0;
        }
        // The horizontal bar only reports; the text does not move sideways.
        if (msg == ui::WM_HSCROLL) {
            char line[64];
            std::snprintf(line, sizeof line, "WM_HSCROLL %d %d", int(wParam & 0xFFFF), int(int16_t((wParam >> 16) & 0xFFFF)));
            say(line);
            return 0;
        }
        if (msg == ui::WM_PAINT || msg == ui::WM_SIZE) {
            if (auto dc = g2::getWindowDC(w)) {
                const ui::Rect c = ui::getClientRect(w);
                dc->fillRect(c, g2::Brush{g2::rgb(228, 228, 216)});
                ui::ScrollInfo si{ui::SIF_POS, 0, 0, 0, 0, 0};
                _scroll.getInfo(ui::SB_VERT, &si);
                dc->setBkMode(g2::TRANSPARENT);
                dc->selectFont(g2::Font::create(-12, 400, false, "Arial"));
                for (int i = 0; i < 10; ++i) dc->textOut(6, 2 + i * 16, "Line " + std::to_string(si.pos + i + 1));
            }
            return 0;
        }
        return ui::defWindowProc(w, msg, wParam, lParam);
    };
    _scrolled = ui::createWindow(s);
    _scroll.init(_scrolled, _scrollPainter.get());
    _scroll.showBar(ui::SB_BOTH, 1);
    // Range 0 to 29 stands for 30 lines. By the usual scroll bar rule the last position is 29 - 10
    // + 1 = 20, which puts the last line at the bottom.
    ui::ScrollInfo v{ui::SIF_ALL, 0, 29, 10, 0, 0};
    _scroll.setInfo(ui::SB_VERT, &v, 1);
    ui::ScrollInfo h{ui::SIF_ALL, 0, 100, 50, 0, 0};
    _scroll.setInfo(ui::SB_HORZ, &h, 1);
    // Sent after both bars have their ranges, so the frame is drawn with them; the client area
    // follows in updateNow.
    ui::send(_scrolled, ui::WM_NCPAINT, 1, 0);
    ui::updateNow(_scrolled, false);
}
