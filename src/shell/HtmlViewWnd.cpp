#include "shell/HtmlViewWnd.h"

#include <algorithm>
#include <cctype>

#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/gfx2d.h"
#include "ui/BitmapCache.h"
#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool startsWithNoCase(const std::string& s, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= s.size() || std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    return true;
}

}  // namespace

std::string HtmlViewWnd::localFile(const std::string& address) {
    std::string a = address;
    if (startsWithNoCase(a, 0, "file:")) {
        a = a.substr(5);
        while (a.size() > 1 && a[0] == '/' && a[1] == '/') a = a.substr(1);
        return a;
    }
    // Any other scheme (http:, javascript:, about: ...) is not loaded; a drive letter is a path.
    const size_t colon = a.find(':');
    if (colon != std::string::npos && colon > 1) {
        const std::string scheme = a.substr(0, colon);
        if (std::all_of(scheme.begin(), scheme.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }))
            return {};
    }
    return a;
}

std::string HtmlViewWnd::pageText(const std::string& html) {
    std::string out;
    size_t i = 0;
    bool blank = false;
    auto put = [&](char c) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty() && out.back() != '\n';
            return;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    };
    while (i < html.size()) {
        if (html[i] == '<') {
            // Whatever these hold is never shown nor run.
            for (const char* skip : {"script", "style", "object", "embed", "applet", "iframe"}) {
                if (startsWithNoCase(html, i + 1, skip)) {
                    const std::string close = std::string("</") + skip;
                    const size_t end = lower(html).find(close, i);
                    i = end == std::string::npos ? html.size() : end;
                    break;
                }
            }
            const size_t end = html.find('>', i);
            if (end == std::string::npos) break;
            const std::string tag = lower(html.substr(i + 1, std::min<size_t>(end - i - 1, 8)));
            for (const char* block : {"br", "p", "/p", "h1", "/h1", "h2", "/h2", "h3", "/h3", "li", "tr", "div", "/div"})
                if (tag == block || tag.rfind(std::string(block) + " ", 0) == 0 || tag.rfind(std::string(block) + "/", 0) == 0) {
                    if (!out.empty() && out.back() != '\n') out += '\n';
                    blank = false;
                    break;
                }
            i = end + 1;
            continue;
        }
        if (html[i] == '&') {
            static const struct {
                const char* name;
                char c;
            } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}, {"&#39;", '\''}};
            bool done = false;
            for (const auto& e : entities)
                if (startsWithNoCase(html, i, e.name)) {
                    put(e.c);
                    i += std::char_traits<char>::length(e.name);
                    done = true;
                    break;
                }
            if (done) continue;
        }
        put(html[i++]);
    }
    return out;
}

std::vector<std::string> HtmlViewWnd::imageSources(const std::string& html) {
    std::vector<std::string> out;
    const std::string l = lower(html);
    for (size_t i = l.find("<img"); i != std::string::npos && out.size() < 64; i = l.find("<img", i + 4)) {
        const size_t end = l.find('>', i);
        const size_t src = l.find("src", i);
        if (src == std::string::npos || (end != std::string::npos && src > end)) continue;
        size_t v = l.find('=', src);
        if (v == std::string::npos) break;
        ++v;
        while (v < l.size() && l[v] == ' ') ++v;
        const char q = v < l.size() && (l[v] == '"' || l[v] == '\'') ? l[v] : 0;
        if (q) ++v;
        size_t e = v;
        while (e < l.size() && (q ? l[e] != q : l[e] != ' ' && l[e] != '>')) ++e;
        out.push_back(html.substr(v, e - v));
    }
    return out;
}

bool HtmlViewWnd::create(ui::Handle parent, const ui::Rect& rect, int id) {
    destroy();
    ui::CreateParams p;
    p.title = "HtmlView";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = rect;
    p.parent = parent;
    p.id = id;
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_PAINT) paint();
        return 0;
    };
    _window = ui::createWindow(p);
    return _window != nullptr;
}

void HtmlViewWnd::destroy() {
    if (_window && ui::isWindow(_window)) ui::destroyWindow(_window);
    _window = nullptr;
    _pictures.clear();
}

bool HtmlViewWnd::navigate(const std::string& address) {
    const std::string file = localFile(address);
    if (file.empty()) {
        plat::log::warning("page view: \"%s\" is not a local page; not loaded", address.c_str());
        return false;
    }
    const int64_t size = plat::fs::fileLength(file);
    std::string html;
    if (size < 0 || size_t(size) > kMaxPage || !plat::fs::readFile(file, html)) {
        plat::log::warning("page view: \"%s\" cannot be read", file.c_str());
        return false;
    }
    _address = address;
    _text = pageText(html);
    _pictureFiles.clear();
    _pictures.clear();
    const size_t slash = file.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    for (const std::string& src : imageSources(html)) {
        const std::string path = resolveUnder(folder + "/", src);
        if (path.empty()) {
            plat::log::warning("page view: picture \"%s\" is outside the page's folder; not shown", src.c_str());
            continue;
        }
        _pictureFiles.push_back(path);
    }
    _pictures.resize(_pictureFiles.size());
    for (size_t i = 0; i < _pictureFiles.size(); ++i) _pictures[i].load(BitmapCache::shared(), _pictureFiles[i]);
    if (_window) ui::invalidate(_window);
    return true;
}

void HtmlViewWnd::paint() {
    auto dc = g2::getWindowDC(_window);
    if (!dc) return;
    const ui::Rect r = ui::getClientRect(_window);
    dc->fillRect(r, g2::Brush{g2::rgb(237, 237, 237)});
    int y = 10;
    for (const SkinBitmap& b : _pictures)
        if (b) {
            drawSlice(*dc, b, 10, y, b.width(), b.height());
            y += b.height() + 6;
        }
    static const g2::FontPtr font = g2::Font::create(-12, 400, false, "Arial");
    dc->selectFont(font);
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(g2::rgb(20, 20, 20));
    ui::Rect t{10, y, r.right - 10, r.bottom};
    dc->drawText(_text, t, g2::DT_WORDBREAK);
    ui::gdiChanged();
}
