#include "shell/BriefingTextView.h"

#include <cctype>

#include "platform/fs.h"
#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

BriefingTextView::~BriefingTextView() { destroyWindow(); }

bool BriefingTextView::create(ui::Handle parent, const ui::Rect& rect, int controlId) {
    destroyWindow();
    ui::CreateParams p;
    p.title = "BriefingTextView";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = rect;
    p.parent = parent;
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_PAINT) paint();
        return 0;
    };
    _window = ui::createWindow(p);
    _id = controlId;
    return _window != nullptr;
}

void BriefingTextView::destroyWindow() {
    if (!_window) return;
    ui::Handle w = _window;
    _window = nullptr;
    ui::destroyWindow(w);
}

void BriefingTextView::resize(int width, int height) {
    if (!_window) return;
    const ui::Rect r = ui::getWindowRect(_window);
    ui::setPos(_window, nullptr, r.left, r.top, width, height, ui::SWP_NOZORDER | ui::SWP_NOMOVE);
    paint();
}

std::string BriefingTextView::stripRtf(const std::string& rtf) {
    std::string out;
    int depth = 0, skipDepth = -1;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            // Font and colour tables, and any "\*" destination, are no text.
            if (skipDepth < 0 && (rtf.compare(i, 3, "{\\*") == 0 || rtf.compare(i, 9, "{\\fonttbl") == 0 ||
                                  rtf.compare(i, 10, "{\\colortbl") == 0 || rtf.compare(i, 12, "{\\stylesheet") == 0))
                skipDepth = depth;
            continue;
        }
        if (c == '}') {
            if (depth == skipDepth) skipDepth = -1;
            if (depth > 0) --depth;
            continue;
        }
        if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (n == '\\' || n == '{' || n == '}') {
                if (skipDepth < 0) out += n;
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
            const std::string word = rtf.substr(i + 1, j - i - 1);
            if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
                ++j;
                while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
            }
            if (j < rtf.size() && rtf[j] == ' ') ++j;
            if (word.empty()) j = i + 2;  // a control symbol
            if (skipDepth < 0 && (word == "par" || word == "line")) out += '\n';
            else if (skipDepth < 0 && word == "tab") out += '\t';
            i = j - 1;
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        if (skipDepth < 0) out += c;
    }
    return out;
}

bool BriefingTextView::load(const std::string& path) {
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) return false;
    _text = bytes.compare(0, 5, "{\\rtf") == 0 ? stripRtf(bytes) : bytes;
    paint();
    return true;
}

void BriefingTextView::paint() {
    if (!_window) return;
    auto dc = g2::getWindowDC(_window);
    if (!dc) return;
    ui::Rect r = ui::getClientRect(_window);
    dc->fillRect(r, g2::Brush{0});
    dc->selectFont(g2::Font::create(-12, 400, false, "Arial"));
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(g2::rgb(255, 255, 255));
    r.left += 4, r.top += 2, r.right -= 4;
    dc->drawText(_text, r, g2::DT_WORDBREAK | g2::DT_NOPREFIX);
}
