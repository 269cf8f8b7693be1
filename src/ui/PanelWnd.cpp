/*
 * Creates a panel's child window with an optional background picture and paints it with the
 * panel's name on top. The name also selects the layout section, so _name and _id must be set
 * before create, and the data folder before that if pictures are to be found. Painting is driven
 * by onMessage, which passes what it does not handle to the default procedure.
 */
#include "ui/PanelWnd.h"

#include "platform/fs.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
std::string& folder() {
    static std::string f;
    return f;
}
const g2::FontPtr& panelFont() {
    // Made at first use and then shared by all panels; by GDI convention a negative height means
    // character height, not cell height.
    static const g2::FontPtr f = g2::Font::create(-11, 400, false, "System");
    return f;
}
}  // namespace

void PanelWnd::setDataFolder(const std::string& f) { folder() = f; }
const std::string& PanelWnd::dataFolder() { return folder(); }

PanelWnd::~PanelWnd() {
    // The window goes before the picture it paints from. In a destructor this call reaches
    // PanelWnd's own version, not a derived override.
    destroy();
    _background.release();
}

bool PanelWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    // Refused before anything changes, so an existing panel keeps its background.
    if (window()) return false;
    const std::string bmp = skin::readValue(iniFile, _name, "bmp", 260);
    if (bmp.empty()) _background.release();
    else _background.load(BitmapCache::shared(), folder() + bmp);
    ui::CreateParams p;
    // Without WS_VISIBLE the panel starts hidden; WS_CLIPCHILDREN keeps its painting off child
    // windows.
    p.style = ui::WS_CHILD | ui::WS_CLIPCHILDREN;
    p.rect = position;
    p.parent = parent;
    p.id = _id;
    p.classStyle = ui::CS_HREDRAW | ui::CS_VREDRAW;
    return createWindow(p);
}

bool PanelWnd::destroy() { return destroyWindow(); }

void PanelWnd::paint(g2::DC& dc) {
    const int w = _background.width(), h = _background.height();
    // The source starts at the corner of the picture's own rectangle, which need not be the
    // bitmap's origin.
    if (_background) dc.blit(0, 0, w, h, *_background.bitmap(), _background.getRect().left, _background.getRect().top,
                             g2::SRCCOPY);
    const ui::Rect c = ui::getClientRect(window());
    ui::Rect r{0, 0, c.width(), c.height()};
    dc.selectFont(panelFont());
    dc.setBkMode(g2::OPAQUE);
    dc.setTextColour(0);
    dc.setBkColour(g2::rgb(255, 255, 255));
    dc.drawText(_name, r, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_CENTER);
}

intptr_t PanelWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case int(ui::WM_PAINT): {
            if (auto dc = g2::getWindowDC(window())) paint(*dc);
            return 0;
        }
        // Skipping the erase avoids flicker, but what paint does not cover keeps its old pixels.
        case int(ui::WM_ERASEBKGND): return 0;
        default: return defaultProc(message, wParam, lParam);
    }
}

bool isRegularFile(const std::string& path) { return plat::fs::exists(path) && plat::fs::isRegularFile(path); }
