// vexa_uidemo: the toolkit's controls from "Resource\Menu\Dat\Toolkit.ini" in an 800 x 600
// window, one printed line per notification ("notify 1325 id=4 code=7 value=0").
//   vexa_uidemo [data root]      (default Resource/Menu, under the working folder)
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/ui.h"
#include "ui/HoverTracker.h"
#include "ui/PanelWnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinListBox.h"
#include "ui/SkinPropertyTab.h"
#include "ui/SkinSlider.h"
#include "ui/SkinStatic.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

constexpr const char* kTitle = "VEXA toolkit demo";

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

void printNote(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // 1379 carries the sender's id itself; the others its window.
    const int id = msg == skin::kRadioGroupClear ? int(lParam) : ui::getId(ui::Handle(lParam));
    std::printf("notify %u id=%d code=%d value=%d\n", msg, id, int(wParam & 0xFFFF), int(int16_t((wParam >> 16) & 0xFFFF)));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "Resource/Menu";
    const std::string ini = root + "/Dat/Toolkit.ini";
    if (skin::readValue(ini, "Toolkit", "controls").empty()) {
        std::fprintf(stderr, "vexa_uidemo: %s has no [Toolkit] controls\n", ini.c_str());
        return 1;
    }
    ui::CreateParams p;
    p.title = kTitle;
    p.style = ui::WS_POPUP | ui::WS_VISIBLE;
    p.rect = {0, 0, 800, 600};
    p.proc = [](ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (msg >= skin::kButtonNotify && msg <= skin::kRadioGroupClear && msg != skin::kMouseLeft &&
            msg != skin::kMouseLeftDescendant && msg != skin::kShowToolTip && msg != skin::kHideToolTip)
            printNote(msg, wParam, lParam);
        if (msg == ui::WM_PAINT) {
            if (auto dc = g2::getWindowDC(w)) dc->fillRect({0, 0, 800, 600}, g2::Brush{g2::rgb(16, 20, 28)});
        }
        if (msg == ui::WM_CLOSE) ui::postQuit(0);
        return 0;
    };
    ui::Handle top = ui::createWindow(p);
    if (!top) {
        std::fprintf(stderr, "vexa_uidemo: no window\n");
        return 1;
    }
    ui::send(top, ui::WM_PAINT, 0, 0);

    BitmapCache cache;
    BitmapCache::setShared(&cache);
    PanelWnd::setDataFolder(root);
    DefaultSkinFeedback feedback;
    SkinControl::setFeedback(&feedback);
    HoverTracker::instance().install();

    std::vector<std::unique_ptr<SkinControl>> controls;
    std::vector<std::unique_ptr<SkinItem>> items;
    DemoPanel panel;
    int id = 0;
    for (const std::string& sec : skin::splitTokens(skin::readValue(ini, "Toolkit", "controls"), ",")) {
        const std::string kind = skin::readValue(ini, "Toolkit", sec);
        ++id;
        if (kind == "button") {
            auto b = std::make_unique<SkinButton>();
            b->create(top, id, &cache, root, ini, sec);
            controls.push_back(std::move(b));
        } else if (kind == "slider") {
            auto s = std::make_unique<SkinSlider>();
            s->create(top, id, &cache, root, ini, sec);
            controls.push_back(std::move(s));
        } else if (kind == "list" || kind == "progress") {
            std::unique_ptr<SkinListBox> l = kind == "list" ? std::make_unique<SkinListBox>() : std::make_unique<ProgressList>();
            l->create(top, id, &cache, root, ini, sec);
            if (kind == "list") {
                SkinItem look;
                look.load(&cache, root, ini, sec + "Item");
                const int n = skin::readInt(ini, sec + "Item", "items", 12);
                for (int i = 0; i < n && i < 1000; ++i) {
                    auto it = std::make_unique<SkinItem>();
                    it->assign(look);
                    it->text = "Mission " + std::to_string(i + 1);
                    l->addItem(it.get());
                    items.push_back(std::move(it));
                }
            } else {
                ProgressItem look;
                look.load(&cache, root, ini, sec + "Item");
                int i = 0;
                for (const std::string& pc : skin::splitTokens(skin::readValue(ini, sec + "Item", "percents"), ",")) {
                    auto it = std::make_unique<ProgressItem>();
                    it->assign(look);
                    it->percent = skin::parseInt(pc.c_str());
                    it->count = ++i * 7;
                    it->text = "Supply " + std::to_string(i);
                    l->addItem(it.get());
                    items.push_back(std::move(it));
                }
            }
            controls.push_back(std::move(l));
        } else if (kind == "tabs") {
            auto t = std::make_unique<SkinPropertyTab>();
            t->create(top, id, &cache, root, ini, sec);
            controls.push_back(std::move(t));
        } else if (kind == "static") {
            auto s = std::make_unique<SkinStatic>();
            s->create(top, id, &cache, root, ini, sec);
            controls.push_back(std::move(s));
        } else if (kind == "panel") {
            ui::Rect r;
            readIniRect(r, ini, sec, "rect");
            if (panel.create(top, r, ini)) ui::show(panel.window(), ui::SW_SHOW);
        }
    }
    ui::updateNow(top, true);
    std::printf("ready %zu controls\n", controls.size());
    std::fflush(stdout);
    const int code = ui::run(nullptr);
    HoverTracker::instance().remove();
    items.clear();
    controls.clear();
    SkinControl::setFeedback(nullptr);
    ui::destroyWindow(top);
    BitmapCache::setShared(nullptr);
    return code;
}
