/*
 * Finds the character under the mouse by measuring the laid-out text, tells from its format
 * whether it belongs to a link, and on a click looks up the link's words in the loaded records to
 * notify the owner. Hovering and clicking share one hit test, which also moves the control's
 * selection. Positions of links are not stored: underline and colour mark a link in the document,
 * and the records only supply its request.
 */
#include "shell/BriefingLinkView.h"

#include <cctype>
#include <cstdlib>

#include "shell/ShellServices.h"

namespace ui = plat::ui;

namespace {

// Compares byte by byte; the casts matter because tolower is undefined for a negative char.
bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

BriefingLinkView::BriefingLinkView() {
    const std::string root = shellServices().dataRoot();
    _point = ui::loadCursorFile(root + "/Cur/point.cur");
    _normal = ui::loadCursorFile(root + "/Cur/normal.cur");
    _current = _normal;
}

// Call after create, which sets the plain background and would undo this one. The link records are
// replaced even when the text then fails to load.
bool BriefingLinkView::loadWithLinks(const std::string& path) {
    _links = BriefingLink::readFor(path);
    _control.setBackground(kLinkBackground);
    return load(path);
}

bool BriefingLinkView::isLinkChar(int pos) const {
    if (pos < 0 || pos >= _control.textLength()) return false;
    const plat::rtf::CharFormat& f = _control.document().formatAt(size_t(pos));
    return f.underline && f.colour == kLinkColour;
}

bool BriefingLinkView::hitTestLink(int x, int y, int& position) {
    position = -1;
    const int lines = _control.lineCount();
    for (int l = _control.firstVisibleLine(); l < lines; ++l) {
        const int first = _control.lineIndex(l);
        const int top = _control.posFromChar(first).y;
        const int height = l + 1 < lines ? _control.posFromChar(_control.lineIndex(l + 1)).y - top : kLastLineHeight;
        // A y on the border of two lines belongs to the upper one: with top 20 and height 16, y
        // from 21 to 36 hits.
        if (!(top < y && y <= top + height)) continue;
        const int n = _control.lineLength(l);
        for (int c = first; c < first + n; ++c) {
            const int left = _control.posFromChar(c).x;
            const int w = c + 1 < first + n ? _control.posFromChar(c + 1).x - left : kLastCharWidth;
            // The next character can lie to the left, making w negative, so the edges are sorted
            // first.
            const int lo = std::min(left, left + w), hi = std::max(left, left + w);
            // The scan goes on after a match, so on a shared edge the later character wins: with
            // characters at 10 and 18, x = 18 picks the second.
            if (x >= lo && x <= hi && std::abs(w) < 10000) position = c;
        }
        break;
    }
    if (position < 0) return false;
    _control.setSelection(position, position + 1);
    return isLinkChar(position);
}

void BriefingLinkView::onMouseMove(int x, int y) {
    int pos = 0;
    _current = hitTestLink(x, y, pos) ? _point : _normal;
    ui::setCursor(_current);
}

void BriefingLinkView::onLeftButtonDown(int x, int y) {
    if (window() && ui::getFocus() != window()) ui::setFocus(window());
    int p = 0;
    if (!hitTestLink(x, y, p)) return;
    // The run grows both ways from the clicked character, with end exclusive. Links that touch
    // without other text between them count as one run.
    int start = p, end = p;
    while (start > 0 && isLinkChar(start - 1)) --start;
    while (end < _control.textLength() && isLinkChar(end)) ++end;
    _control.setSelection(start, end);
    // One character more than a record holds: a longer link matches none.
    const std::string text = _control.selectedText(BriefingLink::kMaxText + 1);
    if (!_owner || _links.empty()) return;
    for (const BriefingLink& l : _links)
        if (equalNoCase(l.text, text)) {
            // The first record with matching words wins. Returning straight after the send means
            // the loop never touches the records again, even if the receiver loads another
            // briefing.
            ui::send(_owner, kLinkMessage, uintptr_t(intptr_t(l.kind)), reinterpret_cast<intptr_t>(l.target.c_str()));
            return;
        }
}

bool BriefingLinkView::onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
    // Each half is a signed 16-bit coordinate: 0x0010FFFF gives x = -1 and y = 16. Both mouse
    // messages end here, as the base would set the arrow cursor again on a move.
    const int x = int(int16_t(lParam & 0xFFFF)), y = int(int16_t((lParam >> 16) & 0xFFFF));
    switch (msg) {
    case ui::WM_MOUSEMOVE:
        result = 0;
        onMouseMove(x, y);
        return true;
    case ui::WM_LBUTTONDOWN:
        result = 0;
        onLeftButtonDown(x, y);
        return true;
    default: return BriefingTextView::onMessage(msg, wParam, lParam, result);
    }
}
