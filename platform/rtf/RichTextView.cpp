/*
 * Shows a formatted text in a child window: it keeps the document, breaks it into lines that fit
 * the width, and paints them with selection and scrolling. Changes to the text, the window size or
 * the format rectangle set _dirty; doLayout clears it and rebuilds _lines, _charX and _charLine
 * together. The position queries, scrolling and painting call ensureLayout before they read those
 * tables. Scrolling goes by whole lines, with _firstLine as the top one, and positions are byte
 * offsets into the text.
 */
#include "platform/rtf/RichTextView.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace plat::rtf {

namespace g2 = gfx2d;

RichTextView::~RichTextView() { destroy(); }

// The hook sees each message first; when it returns true its result is the answer and defaultProc
// is skipped. The window procedure captures this, so the object must stay at its address while the
// window lives. A window from an earlier create is destroyed first.
bool RichTextView::create(ui::Handle parent, const ui::Rect& rect, int id, uint32_t style, Hook hook) {
    destroy();
    _hook = std::move(hook);
    ui::CreateParams p;
    p.title = "RichText";
    p.style = style | ui::WS_CHILD;
    p.rect = rect;
    p.parent = parent;
    p.id = id;
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        intptr_t result = 0;
        if (_hook && _hook(msg, wParam, lParam, result)) return result;
        return defaultProc(msg, wParam, lParam);
    };
    _window = ui::createWindow(p);
    if (!_window) return false;
    _dirty = true;
    return true;
}

// _window is emptied before the window goes, so messages that arrive during the destruction find
// none and paint nothing. The isWindow test covers a window that is already gone.
void RichTextView::destroy() {
    if (!_window) return;
    ui::Handle w = _window;
    _window = nullptr;
    if (ui::isWindow(w)) ui::destroyWindow(w);
}

intptr_t RichTextView::defaultProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case ui::WM_PAINT: paint(); return 0;
    // Claims the erase as done, since paint fills the whole client area itself.
    case ui::WM_ERASEBKGND: return 1;
    case ui::WM_SIZE:
        _dirty = true;
        paint();
        return 0;
    case ui::WM_LBUTTONDOWN:
        if (_window && ui::getFocus() != _window) ui::setFocus(_window);
        return 0;
    case ui::WM_MOUSEWHEEL: {
        // The wheel's turn is the signed high word. One notch is 120 and moves three lines: -240
        // goes six lines down, while 60 divides to 0 and does not move.
        const int delta = int16_t(uint16_t(wParam >> 16));
        scrollToLine(_firstLine - delta / 120 * 3);
        return 0;
    }
    case ui::WM_VSCROLL: {
        const int code = int(wParam & 0xFFFF);
        // A page is estimated at 20 pixels a line, as in updateScrollBar: a height of 300 scrolls
        // by 15 lines. The two must agree, or the thumb's size would not match the step.
        const int page = std::max(1, (ui::getClientRect(_window).height()) / 20);
        if (code == ui::SB_LINEUP) scrollToLine(_firstLine - 1);
        else if (code == ui::SB_LINEDOWN) scrollToLine(_firstLine + 1);
        else if (code == ui::SB_PAGEUP) scrollToLine(_firstLine - page);
        else if (code == ui::SB_PAGEDOWN) scrollToLine(_firstLine + page);
        else if (code == ui::SB_THUMBPOSITION || code == ui::SB_THUMBTRACK) scrollToLine(int(int16_t(uint16_t(wParam >> 16))));
        return 0;
    }
    default: return _window ? ui::defWindowProc(_window, msg, wParam, lParam) : 0;
    }
}

// A failed read does not keep the old text: the half-read document is cleared and installed, so
// the view ends up empty and the caller gets the code.
int RichTextView::streamIn(BlockReader read, void* cookie, std::string* why) {
    Document doc;
    const int rc = rtf::streamIn(read, cookie, doc, why);
    if (rc != 0) doc.clear();
    setDocument(std::move(doc));
    return rc;
}

// Restores what layout and painting index without a check: at least one format exists, and
// charFormat has an entry for each character, with format 0 for those added. The selection and
// scroll position return to the start, since old offsets may lie outside the new text.
void RichTextView::setDocument(Document doc) {
    _doc = std::move(doc);
    if (_doc.formats.empty()) _doc.formats.push_back(CharFormat{});
    _doc.charFormat.resize(_doc.text.size(), 0);
    _selStart = _selEnd = 0;
    _firstLine = 0;
    _dirty = true;
    if (_window) ui::invalidate(_window);
}

void RichTextView::setBackground(g2::Colour c) {
    _background = c;
    if (_window) ui::invalidate(_window);
}

void RichTextView::setFormatRect(const ui::Rect& r) {
    // Setting the same rectangle again costs no new layout. The flag is tested too, so the first
    // call takes effect even if it passes an empty rectangle.
    if (_formatRectSet && _formatRect == r) return;
    _formatRect = r;
    _formatRectSet = true;
    _dirty = true;
    if (_window) ui::invalidate(_window);
}

void RichTextView::hideSelection(bool hide) {
    _hideSelection = hide;
    if (_window) ui::invalidate(_window);
}

// Ignores case and answers a byte offset, or -1. from is clamped into the text, so a start past
// the end finds nothing. The casts are needed because tolower is undefined for negative char
// values.
int RichTextView::find(const std::string& what, int from) const {
    if (what.empty()) return -1;
    const std::string& t = _doc.text;
    auto eq = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
    const auto it = std::search(t.begin() + std::clamp(from, 0, int(t.size())), t.end(), what.begin(), what.end(), eq);
    return it == t.end() ? -1 : int(it - t.begin());
}

// A negative end means the end of the text, so (0, -1) selects everything. The ends are clamped
// and put in order, (5, 2) becoming 2 to 5; replaceSelection and selectedText rely on that when
// they subtract them.
void RichTextView::setSelection(int start, int end) {
    const int n = textLength();
    if (end < 0) end = n;
    _selStart = std::clamp(start, 0, n);
    _selEnd = std::clamp(end, 0, n);
    if (_selEnd < _selStart) std::swap(_selStart, _selEnd);
    if (_window && !_hideSelection) ui::invalidate(_window);
}

void RichTextView::replaceSelection(const std::string& with) {
    // The room is counted with the selected text already gone. If that leaves 10 characters below
    // kMaxText, an insertion of 15 is cut to its first 10, and the caret lands behind those.
    const size_t room = kMaxText - std::min(kMaxText, _doc.text.size() - size_t(_selEnd - _selStart));
    _doc.replace(size_t(_selStart), size_t(_selEnd), std::string_view(with).substr(0, room));
    _selStart = _selEnd = _selStart + int(std::min(with.size(), room));
    _dirty = true;
    if (_window) ui::invalidate(_window);
}

std::string RichTextView::selectedText(size_t maxChars) const {
    return _doc.text.substr(size_t(_selStart), std::min(size_t(_selEnd - _selStart), maxChars));
}

int RichTextView::lineIndex(int line) const {
    ensureLayout();
    return line >= 0 && line < lineCount() ? _lines[size_t(line)].start : -1;
}

// Counts up to the line's end, which leaves out a line break but includes the space a line was
// wrapped after.
int RichTextView::lineLength(int line) const {
    ensureLayout();
    return line >= 0 && line < lineCount() ? _lines[size_t(line)].end - _lines[size_t(line)].start : 0;
}

// Positions outside the text are clamped; the table has one entry more than the text, for the
// position behind the last character.
int RichTextView::lineFromChar(int pos) const {
    ensureLayout();
    if (_charLine.empty()) return 0;
    return _charLine[size_t(std::clamp(pos, 0, int(_charLine.size()) - 1))];
}

ui::Point RichTextView::posFromChar(int pos) const {
    ensureLayout();
    if (_charX.empty() || _lines.empty()) return {};
    const size_t p = size_t(std::clamp(pos, 0, int(_charX.size()) - 1));
    const int origin = _lines[size_t(std::clamp(_firstLine, 0, lineCount() - 1))].top - (_formatRectSet ? _formatRect.top : 0);
    return {_charX[p], _lines[size_t(_charLine[p])].top - origin};
}

void RichTextView::scrollToLine(int line) {
    ensureLayout();
    const int last = std::max(0, lineCount() - 1);
    const int to = std::clamp(line, 0, last);
    if (to == _firstLine) return;
    _firstLine = to;
    updateScrollBar();
    if (_window) {
        ui::invalidate(_window);
        // Painted at once as well as invalidated, so the text follows the thumb while it is
        // dragged.
        paint();
    }
}

// Keeps up to 64 fonts and drops the one added first when full. The reference points into _fonts,
// so use it before the next call, which may move or remove entries.
const g2::FontPtr& RichTextView::fontFor(const CharFormat& f) {
    for (const CachedFont& c : _fonts)
        if (c.key == f) return c.font;
    if (_fonts.size() >= 64) _fonts.erase(_fonts.begin());
    const std::string face = f.font < _doc.fonts.size() ? _doc.fonts[f.font] : std::string("Arial");
    // Half points at 96 dots per inch.
    const int em = std::max(1, int(f.halfPoints) * 96 / 144);
    // 24 half points, or 12 points, make an em of 24 * 96 / 144 = 16 pixels; the smallest sizes
    // would round to 0 and are raised to 1.
    _fonts.push_back({f, g2::Font::create(-em, f.bold ? 700 : 400, f.italic, face, f.underline)});
    return _fonts.back().font;
}

// Breaks the text greedily: each pass of the main loop measures characters until one no longer
// fits or a line break comes, then records one line and starts the next at its next offset. The
// tables have n + 1 entries so that the caret behind the last character also has a place.
void RichTextView::doLayout() {
    _dirty = false;
    const std::string& t = _doc.text;
    const int n = int(t.size());
    _lines.clear();
    _charX.assign(size_t(n) + 1, 0);
    _charLine.assign(size_t(n) + 1, 0);
    ui::Rect fr = _formatRectSet ? _formatRect : (_window ? ui::getClientRect(_window) : ui::Rect{});
    // The width is kept at 1 or more, so an empty window still gives a valid layout.
    const int left = fr.left, right = std::max(fr.right, fr.left + 1);
    int top = fr.top;
    // Widths per format and character, worked out once per layout.
    std::vector<std::array<int16_t, 256>> widths(_doc.formats.size());
    std::vector<bool> measured(_doc.formats.size(), false);
    auto widthOf = [&](int i) -> int {
        const uint16_t fi = i < int(_doc.charFormat.size()) ? _doc.charFormat[size_t(i)] : 0;
        const size_t k = fi < widths.size() ? fi : 0;
        // The first character of a format measures all 256 byte values, so later ones cost a table
        // look-up. Widths are capped at 2000 to fit the 16-bit entries.
        if (!measured[k]) {
            const g2::Font& f = *fontFor(_doc.formats[k]);
            for (int c = 0; c < 256; ++c) {
                const char ch = char(c);
                widths[k][size_t(c)] = int16_t(std::min(f.textWidth(&ch, 1), 2000));
            }
            measured[k] = true;
        }
        return widths[k][static_cast<unsigned char>(t[size_t(i)])];
    };
    auto metricsOf = [&](int from, int to, int& ascent, int& height) {
        ascent = height = 0;
        int last = -1;
        // Looks at one character even when the range is empty, so that a blank line gets a height.
        // A position behind the text takes the last character's format.
        for (int i = from; i < std::max(to, from + 1); ++i) {
            const uint16_t fi = i < int(_doc.charFormat.size()) ? _doc.charFormat[size_t(i)]
                                : !_doc.charFormat.empty() ? _doc.charFormat.back() : 0;
            if (int(fi) == last) continue;
            last = fi;
            const g2::Font& f = *fontFor(_doc.formats[fi < _doc.formats.size() ? fi : 0]);
            ascent = std::max(ascent, f.ascent());
            height = std::max(height, f.height());
        }
        // The rest below the baseline of the tallest.
    };
    int i = 0;
    for (;;) {
        const int start = i;
        int x = left, lastBreak = -1, j = i;
        bool wrapped = false;
        while (j < n && t[size_t(j)] != '\n') {
            // Tab stops lie 48 pixels apart from the left edge: at 50 the tab is 46 wide and ends
            // at 96, and exactly on a stop it takes a full 48.
            int w = t[size_t(j)] == '\t' ? 48 - (x - left) % 48 : widthOf(j);
            // The first character of a line is accepted even if it is too wide; without the j >
            // start test the loop would never get past it.
            if (x + w > right && j > start) {
                wrapped = true;
                break;
            }
            _charX[size_t(j)] = x;
            x += w;
            if (t[size_t(j)] == ' ') lastBreak = j + 1;
            ++j;
        }
        int end = j, next = j, endX = x;
        if (wrapped) {
            // Goes back to just behind the last space; a word with no space before it is cut where
            // it stopped fitting. With 10-pixel characters and a width of 40, "ab cd" stops at d,
            // lastBreak is 3, and the line becomes "ab " with endX 30.
            if (lastBreak > start) {
                end = next = lastBreak;
                endX = lastBreak < j ? _charX[size_t(lastBreak)] : x;
            }
        } else if (j < n) {
            _charX[size_t(j)] = x;  // the break itself
            next = j + 1;
        }
        Line line;
        line.start = start, line.end = end, line.next = next, line.top = top, line.endX = endX;
        metricsOf(start, end, line.ascent, line.height);
        const int index = int(_lines.size());
        // Runs to next, not end, so the line break itself belongs to the line it closes.
        for (int k = start; k < next; ++k) _charLine[size_t(k)] = index;
        _lines.push_back(line);
        top += line.height;
        if (next >= n) {
            if (!wrapped && j < n) {
                // A text ending with a break has an empty last line.
                Line empty;
                empty.start = empty.end = empty.next = n, empty.top = top, empty.endX = left;
                metricsOf(n > 0 ? n - 1 : 0, n > 0 ? n : 0, empty.ascent, empty.height);
                _lines.push_back(empty);
                _charX[size_t(n)] = left;
                _charLine[size_t(n)] = int(_lines.size()) - 1;
            } else {
                _charX[size_t(n)] = wrapped ? left : x;
                _charLine[size_t(n)] = index;
            }
            break;
        }
        i = next;
    }
    // The new layout may have fewer lines than the one _firstLine was set for.
    _firstLine = std::clamp(_firstLine, 0, std::max(0, lineCount() - 1));
    updateScrollBar();
}

void RichTextView::updateScrollBar() {
    if (!_window) return;
    ui::ScrollInfo si;
    si.mask = ui::SIF_ALL;
    si.min = 0;
    si.max = std::max(0, lineCount() - 1);
    si.page = uint32_t(std::max(1, ui::getClientRect(_window).height() / 20));
    si.pos = _firstLine;
    ui::setScrollInfo(_window, ui::SB_VERT, si, false);
}

// Fills the background, then draws from _firstLine down to the window's lower edge. Each line is
// cut into runs that share one format and one selection state, so a run needs a single font and
// colour.
void RichTextView::paint() {
    if (!_window) return;
    ensureLayout();
    auto dc = g2::getWindowDC(_window);
    if (!dc) return;
    const ui::Rect client = ui::getClientRect(_window);
    dc->fillRect(client, g2::Brush{_background});
    dc->setBkMode(g2::TRANSPARENT);
    const std::string& t = _doc.text;
    const bool showSel = !_hideSelection && _selEnd > _selStart;
    for (int l = _firstLine; l < lineCount(); ++l) {
        const Line& line = _lines[size_t(l)];
        const int y = posFromChar(line.start).y;
        if (y >= client.bottom) break;
        int k = line.start;
        while (k < line.end) {
            const uint16_t fi = _doc.charFormat[size_t(k)];
            const bool sel = showSel && k >= _selStart && k < _selEnd;
            int e = k + 1;
            // A tab is a run by itself: no glyph is drawn for it, but the selection bar still
            // covers its gap.
            while (e < line.end && _doc.charFormat[size_t(e)] == fi && t[size_t(e)] != '\t' && t[size_t(k)] != '\t' &&
                   (showSel && e >= _selStart && e < _selEnd) == sel)
                ++e;
            const CharFormat& f = _doc.formats[fi < _doc.formats.size() ? fi : 0];
            const g2::FontPtr& font = fontFor(f);
            const int x0 = _charX[size_t(k)], x1 = e < line.end ? _charX[size_t(e)] : line.endX;
            if (sel) dc->fillRect({x0, y, x1, y + line.height}, g2::Brush{g2::rgb(0, 0, 128)});
            if (t[size_t(k)] != '\t') {
                dc->selectFont(font);
                dc->setTextColour(sel ? g2::rgb(255, 255, 255) : f.colour);
                // Fonts of different size share the line's baseline: with a line ascent of 16, a
                // font whose ascent is 12 is drawn 4 pixels lower.
                dc->textOut(x0, y + line.ascent - font->ascent(), t.substr(size_t(k), size_t(e - k)));
            }
            k = e;
        }
    }
    ui::gdiChanged();
}

}  // namespace plat::rtf
