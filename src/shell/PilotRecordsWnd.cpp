/*
 * Reads the table's origin, cell size and three cell bitmaps from the layout file, and keeps the
 * player's mission results as one flat list. Painting turns that list into placed cells through
 * layoutCells, a pure function of its arguments, then draws a bitmap for each cell that has one.
 * The placed cells stay in _cells until the next paint.
 */
#include "shell/PilotRecordsWnd.h"

#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
std::vector<MissionResultEntry> fetchResults() {
    return fetchRecords<MissionResultEntry>(
        [](MissionResultEntry* r, int& n) { return recordServices().getMissionResults(r, n); });
}
}  // namespace

bool PilotRecordsWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    if (!readIniPoint(_leftTop, iniFile, _name, "LeftTopTablePoint")) return false;
    if (!readIniPoint(_cellSize, iniFile, _name, "TableCellSize")) return false;
    // Sizes or an origin out of range don't fail create; paint then draws no cells and leaves
    // _cells empty.
    _laidOut = isLayoutSize(_cellSize.x) && isLayoutSize(_cellSize.y) && isLayoutPoint(_leftTop);
    const std::string root = shellServices().dataRoot();
    for (auto [bmp, key] : {std::pair{&_pass, "bmpPass"}, {&_fail, "bmpFail"}, {&_none, "bmpNone"}}) {
        const std::string v = skin::readValue(iniFile, _name, key, 260);
        if (!v.empty()) bmp->load(BitmapCache::shared(), root + v);
    }
    _results = fetchResults();
    return true;
}

void PilotRecordsWnd::reload() { _results = fetchResults(); }

std::vector<PilotRecordsWnd::PlacedCell> PilotRecordsWnd::layoutCells(const std::vector<MissionResultEntry>& results,
                                                                      ui::Point leftTop, ui::Point cellSize) {
    std::vector<PlacedCell> out;
    std::string previous;
    int row = -1, x = leftTop.x;
    for (const MissionResultEntry& r : results) {
        // Only neighbouring records are compared, so the list must arrive grouped by set; a set
        // that comes back later opens another row. With origin (10, 20) and cells of 30 by 15,
        // sets A, A, B land at (10, 20), (40, 20) and (10, 35).
        if (row < 0 || r.missionSet != previous) {
            ++row;
            x = leftTop.x;
            previous = r.missionSet;
        } else {
            x += cellSize.x;
        }
        const bool future = r.missionSet == "Future - Grand Canyon" || r.missionSet == "Future - Germany";
        // The order matters: a pass wins over played, and the two "Future" sets give a blank cell
        // only for missions not yet flown.
        const Cell c = r.passed ? Pass : r.played ? Fail : future ? Empty : None;
        out.push_back({x, leftTop.y + row * cellSize.y, c});
    }
    return out;
}

void PilotRecordsWnd::paint(g2::DC& dc) {
    _cells.clear();
    if (!_laidOut) return;
    _cells = layoutCells(_results, _leftTop, _cellSize);
    for (const PlacedCell& c : _cells) {
        const SkinBitmap* b = c.cell == Pass ? &_pass : c.cell == Fail ? &_fail : c.cell == None ? &_none : nullptr;
        // The bitmap is drawn at its own size, since the cell size only spaces the table, and its
        // black points stay unpainted.
        if (b && *b)
            drawTransparentBitmap(dc, c.x, c.y, b->width(), b->height(), *b->bitmap(), b->getRect().left,
                                  b->getRect().top, 0);
    }
}
