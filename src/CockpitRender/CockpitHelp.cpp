/*
 * Turns the bytes of the help file into a map from id to text and paints the chosen text as a box
 * at the cursor. Loading fills the map and the font once; show then copies one entry into the
 * current text and raises the shown flag, and draw converts the cursor to client coordinates
 * before drawAt measures, places and paints. Both drawing methods do nothing unless the help is
 * loaded and shown, so loading comes first and show after it.
 */
#include "CockpitRender/CockpitHelp.h"

#include <algorithm>

#include "app/AppValues.h"
#include "app/SurfaceHelpers.h"
#include "platform/fs.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

void parseLine(const std::string& line, std::map<std::string, std::string>& out) {
    // The id may start anywhere in the line, and what precedes it is dropped: "12 IDHelpGear
    // Landing gear" stores "Landing gear" under "IDHelpGear".
    const size_t start = line.find("IDHelp");
    if (start == std::string::npos) return;
    size_t end = start;
    while (end < line.size() && !blank(line[end]) && line[end] != '\r' && line[end] != '\n') ++end;
    // An id not followed by a blank or tab is no entry.
    if (end >= line.size() || !blank(line[end])) return;
    size_t text = end;
    while (text < line.size() && blank(line[text])) ++text;
    size_t stop = text;
    while (stop < line.size() && line[stop] != '\r' && line[stop] != '\n') ++stop;
    out[line.substr(start, end - start)] = line.substr(text, stop - text);
}

}  // namespace

std::map<std::string, std::string> CockpitHelp::parse(const std::string& bytes) {
    std::map<std::string, std::string> out;
    // As a line buffer of 1023 characters reads it: a longer line comes in 1022-character pieces.
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = pos;
        while (end < bytes.size() && end - pos < kLinePiece && bytes[end] != '\n') ++end;
        // A newline goes with its piece only if there is room: a line of exactly 1022 characters
        // leaves its newline to a piece of its own, which holds no entry. An empty line advances
        // by one here, so the loop cannot stall.
        if (end < bytes.size() && bytes[end] == '\n' && end - pos < kLinePiece) ++end;
        parseLine(bytes.substr(pos, end - pos), out);
        pos = end;
    }
    return out;
}

bool CockpitHelp::load() { return loadFile(appPaths().dataPath + "/Txt/CockpitHelp.trx"); }

bool CockpitHelp::loadFile(const std::string& path) {
    if (_loaded) return false;
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) return false;
    return loadBytes(bytes);
}

bool CockpitHelp::loadBytes(const std::string& bytes) {
    if (_loaded) return false;
    _font = createScaledFont(10, 400, false, "Arial");
    _texts = parse(bytes);
    _loaded = true;
    _shown = false;
    return true;
}

bool CockpitHelp::unload() {
    if (!_loaded) return false;
    _font.reset();
    _texts.clear();
    _loaded = _shown = false;
    return true;
}

void CockpitHelp::show(const std::string& id) {
    const auto it = _texts.find(id);
    if (it == _texts.end()) {
        _shown = false;
        _currentText.clear();
        return;
    }
    _shown = true;
    _currentText = it->second;
}

void CockpitHelp::draw(ui::Handle window, g2::DC& dc) {
    if (!_loaded || !_shown || !window) return;
    ui::Point cursor{0, 0};
    ui::getCursorPos(cursor);
    const ui::Point origin = ui::clientToScreen(window, {0, 0});
    cursor.x -= origin.x, cursor.y -= origin.y;
    const ui::Rect client = ui::getClientRect(window);
    drawAt(dc, cursor, client.width(), client.height());
}

void CockpitHelp::drawAt(g2::DC& dc, ui::Point cursor, int clientWidth, int clientHeight) {
    if (!_loaded || !_shown) return;
    const g2::Pen pen{0, 1, false};
    const g2::Brush brush{g2::rgb(255, 255, 255)};
    dc.selectPen(&pen);
    dc.selectBrush(&brush);
    dc.selectFont(_font);
    dc.setTextColour(0);
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextAlign(g2::TA_LEFT | g2::TA_TOP);
    ui::Rect r{0, 0, 200, 200};
    // This call only measures: the text wraps at a width of 200 and r takes the size it needs.
    dc.drawText(_currentText, r, g2::DT_CALCRECT | g2::DT_NOPREFIX | g2::DT_WORDBREAK);
    const int w = r.width(), h = r.height();
    r = ui::Rect{cursor.x, cursor.y, cursor.x + w, cursor.y + h};
    // Past an edge the text is pushed back by its own size: at cursor x 700 with w 150 in a width
    // of 800, it spans 650 to 800.
    if (r.right > clientWidth) r.left = clientWidth - w, r.right = clientWidth;
    if (r.bottom > clientHeight) r.top = clientHeight - h, r.bottom = clientHeight;
    dc.rectangle(ui::Rect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2});
    dc.drawText(_currentText, r, g2::DT_NOPREFIX | g2::DT_WORDBREAK);
    _lastRect = r;
}
