/*
 * Shows one local HTML page in a scrollable child window. Two windows are stacked: the outer one
 * handles sizing and closing, the inner control paints the page and takes clicks and the wheel. An
 * address, whether from navigate or a click, passes beforeNavigate, is turned into a local file
 * and ends in load, which replaces the document, its texts and its pictures. relayout then
 * rebuilds the layout that painting, scrolling and click tests share, so it must follow a change
 * of page or width.
 */
#include "shell/HtmlViewWnd.h"

#include <algorithm>

#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "platform/log.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

// Turns "%20" into a blank; other escapes stay as written. The search resumes behind the inserted
// blank: "a%20b" matches at 1, becomes "a b" and is searched on from 2.
std::string blanksForEscapes(std::string a) {
    for (size_t p = a.find("%20"); p != std::string::npos; p = a.find("%20", p + 1)) a.replace(p, 3, " ");
    return a;
}

// Keeps the trailing separator, so a name can be appended directly: "pages/a.html" gives "pages/",
// and a bare "a.html" gives "./".
std::string folderOf(const std::string& file) {
    const size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

}  // namespace

bool HtmlViewWnd::create(const ui::Rect& rect, ui::Handle owner, int id, uint32_t style) {
    // An earlier view goes first, while _owner and _closingSent still belong to it; its closing
    // message therefore reaches the owner it had.
    destroy();
    ui::CreateParams p;
    p.title = "HtmlView";
    p.style = style;
    p.rect = rect;
    p.parent = owner;
    p.id = id;
    p.classStyle = ui::CS_HREDRAW | ui::CS_VREDRAW;
    p.proc = [this](ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        switch (msg) {
        case ui::WM_SIZE:
            // The outer window can be sized before the control exists; create lays the page out
            // itself once both are there.
            if (_control) {
                const ui::Rect c = ui::getClientRect(w);
                ui::setPos(_control, nullptr, 0, 0, c.width(), c.height(), ui::SWP_NOZORDER | ui::SWP_SHOWWINDOW);
                relayout();
            }
            return 0;
        case ui::WM_ERASEBKGND: return 1;
        // Covers a view that is destroyed without destroy(), for instance together with its
        // parent. After destroy() the flag in notify suppresses the repeat.
        case ui::WM_DESTROY:
            notify(kClosing, {});
            return 0;
        default: return ui::defWindowProc(w, msg, wParam, lParam);
        }
    };
    _closingSent = false;
    _owner = owner;
    _followLinks = true;
    _window = ui::createWindow(p);
    if (!_window) return false;
    const ui::Rect c = ui::getClientRect(_window);
    ui::CreateParams cp;
    cp.title = "CHtmlControlWindow";
    cp.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    cp.rect = {0, 0, c.width(), c.height()};
    cp.parent = _window;
    cp.id = kControlId;
    cp.proc = [this](ui::Handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) { return controlProc(msg, wParam, lParam); };
    _control = ui::createWindow(cp);
    if (!_control) {
        // The owner hears kClosing on this path too, although create returns false.
        destroy();
        return false;
    }
    relayout();
    return true;
}

bool HtmlViewWnd::create(ui::Handle parent, const ui::Rect& rect, int id) {
    return create(rect, parent, id, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN);
}

void HtmlViewWnd::destroy() {
    // The handle may have outlived its window, so it is tested before use. The notice goes out
    // first, while the window passed with it still exists.
    if (_window && ui::isWindow(_window)) {
        notify(kClosing, {});
        ui::destroyWindow(_window);
    }
    _window = _control = nullptr;
    _pictures.clear();
}

// The link lives on the stack and the send is synchronous, so a receiver that needs the text later
// must copy it. kClosing passes once per create; its flag is set even when there is no owner to
// tell.
void HtmlViewWnd::notify(int kind, const std::string& text) {
    if (kind == kClosing) {
        if (_closingSent) return;
        _closingSent = true;
    }
    if (!_owner || !ui::isWindow(_owner)) return;
    HtmlLink link{kind, text};
    ui::send(_owner, kNotifyMessage, uintptr_t(&link), reinterpret_cast<intptr_t>(_window));
}

// The request prefixes are tested before the following switch, so they reach the owner even when
// links are followed. Both are 11 characters long: "showtarget:Old%20Mill" sends kind 0 with "Old
// Mill".
bool HtmlViewWnd::beforeNavigate(const std::string& target) {
    const std::string a = blanksForEscapes(target);
    if (_briefingPage) {
        if (a.rfind("showtarget:", 0) == 0) {
            notify(kShowTarget, a.substr(11));
            return false;
        }
        if (a.rfind("showobject:", 0) == 0) {
            notify(kShowObject, a.substr(11));
            return false;
        }
    }
    if (_followLinks) return true;
    notify(kOtherLink, a);
    return false;
}

bool HtmlViewWnd::navigate(const std::string& address) {
    // A link handed to the owner counts as success, though the page stays as it is.
    if (!beforeNavigate(address)) return true;
    const std::string file = localFile(address);
    if (file.empty()) {
        plat::log::warning("page view: \"%s\" is not a local page; not loaded", address.c_str());
        return false;
    }
    return load(file, address);
}

// The layout counts y from the top of the page, so the scroll offset is added: a click at 30 with
// the page scrolled by 200 looks up 230. The result tells whether a link was hit, not whether its
// page loaded.
bool HtmlViewWnd::clickAt(int x, int y) {
    const int link = _layout.linkAt(x, y + _scrollY);
    if (link < 0 || size_t(link) >= _doc.links.size()) return false;
    const std::string href = _doc.links[size_t(link)];
    if (!beforeNavigate(href)) return true;
    // A followed link stays inside the page's folder.
    const std::string local = localFile(href);
    const std::string file = local.empty() ? std::string() : resolveUnder(_folder, local);
    if (file.empty()) {
        plat::log::warning("page view: the link \"%s\" is not a page of this folder; not followed", href.c_str());
        return true;
    }
    load(file, href);
    return true;
}

// Reads and parses into locals first, so a failure leaves the shown page whole. The length is
// checked before reading, which keeps an oversized file out of memory.
bool HtmlViewWnd::load(const std::string& file, const std::string& address) {
    const int64_t size = plat::fs::fileLength(file);
    std::string html, why;
    plat::web::Document doc;
    if (size < 0 || size_t(size) > kMaxPage || !plat::fs::readFile(file, html) || !plat::web::parseHtml(html, doc, &why)) {
        plat::log::warning("page view: \"%s\" cannot be read%s%s", file.c_str(), why.empty() ? "" : ": ", why.c_str());
        return false;
    }
    _address = address;
    _folder = folderOf(file);
    _doc = std::move(doc);
    _text = _doc.plainText();
    _pictureFiles.clear();
    _pictures.clear();
    const std::vector<std::string> sources = _doc.imageSources();
    // Maps the page's image numbers to loaded pictures. With three images and the second refused
    // it holds 0, -1, 1. A picture that fails to load still takes a slot, as a null pointer, so
    // the indices keep matching.
    _pictureOfImage.assign(sources.size(), -1);
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string local = localFile(sources[i]);
        const std::string path = local.empty() ? std::string() : resolveUnder(_folder, local);
        if (path.empty()) {
            plat::log::warning("page view: picture \"%s\" is outside the page's folder; not shown", sources[i].c_str());
            continue;
        }
        _pictureOfImage[i] = int(_pictureFiles.size());
        _pictureFiles.push_back(path);
        _pictures.push_back(g2::loadBitmapFile(path));
    }
    // Reset before relayout, which otherwise keeps the current scroll position.
    _scrollY = 0;
    relayout();
    return true;
}

void HtmlViewWnd::print() { plat::log::info("page view: print \"%s\" (printing is not available)", _address.c_str()); }

void HtmlViewWnd::relayout() {
    const int width = _control ? ui::getClientRect(_control).width() : 0;
    // The layout asks for each picture's size; a missing one counts as 0 by 0.
    _layout.build(_doc, width, [this](int image) {
        const int k = size_t(image) < _pictureOfImage.size() ? _pictureOfImage[size_t(image)] : -1;
        const g2::Bitmap* b = k >= 0 ? _pictures[size_t(k)].get() : nullptr;
        return b ? g2::Size{b->width(), b->height()} : g2::Size{};
    });
    // The new layout may be shorter, so the old offset is clamped again.
    scrollTo(_scrollY);
    if (_control) ui::invalidate(_control);
}

void HtmlViewWnd::scrollTo(int y) {
    const int view = _control ? ui::getClientRect(_control).height() : 0;
    // A page of 1000 in a view of 400 scrolls to 600 at most. The inner max keeps the upper bound
    // from going negative for a short page, which std::clamp does not allow. Repainting is left to
    // the caller.
    _scrollY = std::clamp(y, 0, std::max(0, _layout.height() - view));
}

intptr_t HtmlViewWnd::controlProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case ui::WM_PAINT: paint(); return 0;
    case ui::WM_ERASEBKGND: return 1;
    case ui::WM_SIZE:
        // The page is laid out to the control's width, which its owner may set apart from the view.
        relayout();
        return 0;
    case ui::WM_LBUTTONDOWN:
        clickAt(int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF)));
        return 0;
    case ui::WM_MOUSEWHEEL:
        // The division comes first and works in whole steps of 120: a turn of -240 gives -2 * 40,
        // moving the page 80 pixels further down.
        scrollTo(_scrollY - int(int16_t(uint16_t(wParam >> 16))) / 120 * 40);
        if (_control) ui::invalidate(_control);
        return 0;
    // Messages that arrive before create has stored the handle get 0.
    default: return _control ? ui::defWindowProc(_control, msg, wParam, lParam) : 0;
    }
}

void HtmlViewWnd::paint() {
    if (!_control) return;
    auto dc = g2::getWindowDC(_control);
    if (!dc) return;
    const ui::Rect r = ui::getClientRect(_control);
    // The whole area is filled here, which is why WM_ERASEBKGND is answered with 1 and erases
    // nothing.
    dc->fillRect(r, g2::Brush{g2::rgb(255, 255, 255)});
    _layout.paint(*dc, 0, 0, _scrollY, r.height(), [this](int image) -> const g2::Bitmap* {
        const int k = size_t(image) < _pictureOfImage.size() ? _pictureOfImage[size_t(image)] : -1;
        return k >= 0 ? _pictures[size_t(k)].get() : nullptr;
    });
    ui::gdiChanged();
}
