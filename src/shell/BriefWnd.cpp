/*
 * Opens and owns the windows that a briefing's links ask for. A link message reaches onMessage,
 * onLink chooses the window by the link's kind, and BriefCascade gives its right edge and top.
 * File links pass through linkFile before a place is taken, while targets share one reusable
 * window through showTargetIn. The opened windows last no longer than the briefing: closeAll drops
 * them on WM_DESTROY and in the destructor.
 */
#include "shell/BriefWnd.h"

#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "shell/BriefObjectWnd.h"
#include "shell/BriefPictureWnd.h"
#include "shell/ShellServices.h"

namespace ui = plat::ui;

// Started at (700, 120), six calls give (700, 120), (680, 140) and so on to (600, 220). The sixth
// call finds count at 5 and resets, so the seventh gives (700, 120) again.
void BriefCascade::next(int& right, int& top) {
    right = x, top = y;
    if (count < 5) {
        x -= 20, y += 20, ++count;
    } else {
        // The cycle starts again where the first window went.
        x = originRight, y = originTop, count = 0;
    }
}

namespace {

// The file a link names, kept under its root; empty (and logged) when it would leave it.
std::string linkFile(const std::string& root, const std::string& link) {
    // An empty result stands for a refused link, so callers must test for it before using the
    // path.
    const std::string path = resolveUnder(root, link);
    if (path.empty()) plat::log::warning("briefing: the link \"%s\" leaves \"%s\"; nothing opened", link.c_str(), root.c_str());
    return path;
}

// Reuses the target window while it is open. Once it has been closed, the old object is replaced
// by a new one, which takes the next cascade place.
template <class W>
void showTargetIn(std::unique_ptr<BriefTargetWnd>& target, ui::Handle owner, const std::string& layout,
                  BriefCascade& cascade, const std::string& name) {
    if (target && target->window()) {
        // Neither moves nor resizes; without SWP_NOZORDER the call brings the window to the top.
        ui::setPos(target->window(), nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        target->showTarget(name);
        return;
    }
    int x = 0, y = 0;
    cascade.next(x, y);
    target = std::make_unique<BriefTargetWnd>();
    target->create(owner, "BriefWnd", layout, name, x, y);
}

}  // namespace

// --- HTML briefings ---------------------------------------------------------------------------

BriefWnd::~BriefWnd() {
    // Runs before the window goes; if WM_DESTROY then calls closeAll again, it finds nothing left
    // to close.
    closeAll();
    destroyWindow();
}

bool BriefWnd::create(ui::Handle owner, const std::string& layoutFile, const std::string& file, int x, int y,
                      int width, int height) {
    if (!BriefHtmlWnd::create(owner, layoutFile, "BriefWnd", file, x, y, width, height)) return false;
    // Keeps the trailing separator: "docs/a.htm" gives "docs/", and a bare "a.htm" gives "./".
    const size_t slash = file.find_last_of("/\\");
    _folder = slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
    // A page at x = 10 and 545 wide starts the cascade with a right edge of 555.
    _cascade.start(x + width, y + 20);
    return true;
}

void BriefWnd::showTarget(const std::string& name) { showTargetIn<BriefWnd>(_target, _owner, _layoutFile, _cascade, name); }

void BriefWnd::onLink(int kind, const std::string& text) {
    int x = 0, y = 0;
    switch (kind) {
    case 0: showTarget(text); break;
    case 1: {
        // The object window opens whether or not the model is there; it shows what it finds.
        const std::string path = linkFile(shellServices().resourcePrefix(), text);
        // Leaves before next(), so a refused link uses up no cascade place.
        if (path.empty()) return;
        _cascade.next(x, y);
        auto w = std::make_unique<BriefObjectWnd>();
        w->create(_owner, _layoutFile, path, x, y);
        _children.push_back(std::move(w));
        break;
    }
    case 2: {
        // Only the name after the last separator counts: "../other/b.htm" opens "b.htm" from this
        // briefing's own folder.
        const size_t slash = text.find_last_of("/\\");
        const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
        const std::string path = linkFile(_folder, name);
        if (path.empty() || !plat::fs::exists(path)) return;
        _cascade.next(x, y);
        auto w = std::make_unique<BriefHtmlWnd>();
        // The cascade gives a right edge, so the width is taken off to get the left one.
        w->create(_owner, _layoutFile, "BriefWnd", path, x - kChildWidth, y, kChildWidth, kChildHeight);
        // Links clicked in the child come back to this window, which opens and owns those pages
        // too, in the same cascade.
        w->setLinkWindow(window());
        _children.push_back(std::move(w));
        break;
    }
    default: break;
    }
}

void BriefWnd::closeAll() {
    // The name is cleared after the deletion, so a second closeAll does not touch the disk again.
    if (!_generated.empty()) {
        if (plat::fs::exists(_generated)) plat::fs::deleteFile(_generated);
        _generated.clear();
    }
    _children.clear();
    _target.reset();
}

intptr_t BriefWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(kLinkMessage)) {
        // wParam carries a pointer to the link; a null one is ignored, but the message still
        // counts as handled.
        if (const auto* link = reinterpret_cast<const HtmlLink*>(wParam)) onLink(link->kind, link->text);
        return 0;
    }
    if (message == int(ui::WM_DESTROY)) {
        closeAll();
        return 0;
    }
    return BriefHtmlWnd::onMessage(message, wParam, lParam);
}

// --- Rich-text briefings --------------------------------------------------------------------------

BriefRtfWnd::~BriefRtfWnd() {
    closeAll();
    destroyWindow();
}

bool BriefRtfWnd::create(ui::Handle owner, int controlId, const std::string& layoutFile, const std::string& file,
                         const ui::Rect& placement) {
    // Only the left and top place the window, whose size is fixed at 450 x 350; the right edge
    // serves as the start of the cascade.
    _placement = placement;
    if (!BriefTextWnd::create(owner, controlId, layoutFile, file, placement.left, placement.top, kWidth, kHeight))
        return false;
    setLinkWindow(window());
    _cascade.start(placement.right, placement.top + 20);
    ui::show(window(), ui::SW_SHOW);
    return true;
}

void BriefRtfWnd::showTarget(const std::string& name) {
    showTargetIn<BriefRtfWnd>(_target, _owner, _layoutFile, _cascade, name);
}

// Kind 5 names a target, 0 a text, 2 an object and 3 a picture. Other kinds are dropped before any
// path is resolved. Unlike in BriefWnd, an object's file must exist too.
void BriefRtfWnd::onLink(int kind, const std::string& text) {
    if (kind == 5) return showTarget(text);
    if (kind != 0 && kind != 2 && kind != 3) return;
    const std::string path = linkFile(shellServices().resourcePrefix(), text);
    if (path.empty() || !plat::fs::exists(path)) return;
    int x = 0, y = 0;
    _cascade.next(x, y);
    if (kind == 0) {
        auto w = std::make_unique<BriefTextWnd>();
        w->create(_owner, 0, _layoutFile, path, x - kChildWidth, y, kChildWidth, kChildHeight);
        w->setLinkWindow(window());
        _children.push_back(std::move(w));
    } else if (kind == 2) {
        auto w = std::make_unique<BriefObjectWnd>();
        w->create(_owner, _layoutFile, path, x, y);
        _children.push_back(std::move(w));
    } else {
        auto w = std::make_unique<BriefPictureWnd>();
        // Takes the right edge as it is, since the picture window works out its own width.
        w->create(_owner, x, y, path);
        _children.push_back(std::move(w));
    }
}

void BriefRtfWnd::closeAll() {
    _children.clear();
    _target.reset();
}

intptr_t BriefRtfWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(kLinkMessage)) {
        // The kind comes in wParam and the link's text as a C string in lParam; null becomes an
        // empty string.
        const char* text = reinterpret_cast<const char*>(lParam);
        onLink(int(wParam), text ? std::string(text) : std::string());
        return 0;
    }
    if (message == int(ui::WM_DESTROY)) {
        closeAll();
        return 0;
    }
    return BriefTextWnd::onMessage(message, wParam, lParam);
}
