#include "ToolkitScreen.h"

#include <cstdio>

#include "ui/HoverTracker.h"
#include "ui/SkinButton.h"
#include "ui/SkinListBox.h"
#include "ui/SkinPropertyTab.h"
#include "ui/SkinSlider.h"
#include "ui/SkinStatic.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

class ProgressList : public SkinListBox {
public:
    int drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool, bool) override {
        return static_cast<const ProgressItem&>(item).draw(dc, x, y, _smallFont);
    }

private:
    g2::FontPtr _smallFont = g2::Font::create(-9, 400, false, "Arial");
};

class DemoPanel : public PanelWnd {
public:
    DemoPanel() {
        _name = "DemoWnd";
        _id = 90;
    }
};

bool isNote(uint32_t msg) {
    return msg >= skin::kButtonNotify && msg <= skin::kRadioGroupClear && msg != skin::kMouseLeft &&
           msg != skin::kMouseLeftDescendant && msg != skin::kShowToolTip && msg != skin::kHideToolTip;
}

}  // namespace

ToolkitScreen::ToolkitScreen() = default;

ToolkitScreen::~ToolkitScreen() {
    if (_top) HoverTracker::instance().remove();
    _panel.reset();
    _controls.clear();
    _items.clear();
    if (SkinControl::feedback() == &_feedback) SkinControl::setFeedback(nullptr);
    if (_top) ui::destroyWindow(_top);
    if (BitmapCache::shared() == &_cache) BitmapCache::setShared(nullptr);
}

bool ToolkitScreen::build(const std::string& root, NoteSink sink) {
    const std::string ini = root + "/Dat/Toolkit.ini";
    const std::string list = skin::readValue(ini, "Toolkit", "controls");
    if (list.empty() || _top) {
        std::fprintf(stderr, "toolkit screen: %s has no [Toolkit] controls\n", ini.c_str());
        return false;
    }
    _sink = std::move(sink);
    ui::CreateParams p;
    p.title = "VEXA toolkit demo";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE;
    p.rect = {0, 0, 800, 600};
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
    ui::send(_top, ui::WM_PAINT, 0, 0);
    BitmapCache::setShared(&_cache);
    PanelWnd::setDataFolder(root);
    SkinControl::setFeedback(&_feedback);
    HoverTracker::instance().install();

    int id = 0;
    for (const std::string& sec : skin::splitTokens(list, ",")) {
        const std::string kind = skin::readValue(ini, "Toolkit", sec);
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
                SkinItem look;
                look.load(&_cache, root, ini, sec + "Item");
                const int n = skin::readInt(ini, sec + "Item", "items", 12);
                for (int i = 0; i < n && i < 1000; ++i) {
                    auto it = std::make_unique<SkinItem>();
                    it->assign(look);
                    it->text = "Mission " + std::to_string(i + 1);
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
        } else if (kind == "panel") {
            ui::Rect r;
            readIniRect(r, ini, sec, "rect");
            _panel = std::make_unique<DemoPanel>();
            if (_panel->create(_top, r, ini)) ui::show(_panel->window(), ui::SW_SHOW);
        }
        _byId.push_back(c.get());
        if (c) _controls.push_back(std::move(c));
    }
    ui::updateNow(_top, true);
    return true;
}
