/*
 * Composes the current pilot's insignia, photo and score into an off-screen picture, which paint
 * then only copies to the window. Two bitmaps of the background's size are made in create: one
 * holds the clean background, the other is redrawn from it on each refresh. The rank and name go
 * to a label placed on the opener button instead. Call refresh again whenever the pilot's data
 * changes, as paint never asks for it.
 */
#include "shell/PilotWnd.h"

#include "kernel/FileHelpers.h"
#include "shell/ShellFontCache.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

bool PilotWnd::create(ShellWnd& owner, const char* layoutFile, const char* section) {
    if (!PopupPanelWnd::create(owner.window(), layoutFile, section)) return false;
    const int w = _background.width(), h = _background.height();
    // A negative background size is raised to 0 before the bitmaps are made.
    _pristine = std::make_shared<g2::Bitmap>(std::max(0, w), std::max(0, h), 24);
    if (_background) drawSlice(*g2::DC::forBitmap(_pristine), _background, 0, 0, w, h);
    _picture = std::make_shared<g2::Bitmap>(std::max(0, w), std::max(0, h), 24);
    if (_opener.window()) {
        // Clipping children keeps the button's own drawing from covering the label, which is its
        // child window.
        ui::setStyle(_opener.window(), ui::getStyle(_opener.window()) | ui::WS_CLIPCHILDREN);
        _nameLabel.create(_opener.window(), layoutFile, section);
    }
    _layoutFile = layoutFile;
    _section = section;
    refresh();
    return true;
}

bool PilotWnd::destroy() {
    // The label goes before the base class destroys the button that is its parent.
    _nameLabel.destroy();
    _pristine.reset();
    _picture.reset();
    return PopupPanelWnd::destroy();
}

int PilotWnd::refresh() {
    // Without both bitmaps, before create or after destroy, there is nothing to draw on.
    if (!_picture || !_pristine) return 0;
    ShellServices& s = shellServices();
    ShellPilot pilot;
    s.currentPilot(pilot);
    auto dc = g2::DC::forBitmap(_picture);
    // Copying the clean background first wipes the previous pilot's insignia, photo and score,
    // which would otherwise show through.
    dc->drawBitmap(0, 0, _pristine->width(), _pristine->height(), *_pristine, 0, 0);
    dc->setBkMode(g2::TRANSPARENT);
    dc->selectFont(ShellFontCache::get(10));
    const std::string& ini = _layoutFile;
    ui::Rect rankRect, pictRect, scoreRect;
    readIniRect(rankRect, ini, _section, "RankPictRect");
    readIniRect(pictRect, ini, _section, "PictRect");
    readIniRect(scoreRect, ini, _section, "ScoreRect");
    // The rank's picture name comes from the career records: one file name, in the resource
    // folder, with the ".bm1" extension.
    std::string rankName = safeComponent(pilot.rankPicture);
    if (!rankName.empty()) {
        // Only the last extension is cut, so "major.v2.bmp" becomes "major.v2" and is loaded as
        // "major.v2.bm1".
        const size_t dot = rankName.find_last_of('.');
        if (dot != std::string::npos) rankName.resize(dot);
        if (g2::BitmapPtr rank = g2::loadBitmapFile(s.resourceDir() + "/" + rankName + ".bm1"))
            dc->drawBitmap(rankRect.left, rankRect.top, rankRect.width(), rankRect.height(), *rank, 0, 0);
    }
    if (_nameLabel.window()) _nameLabel.setText((pilot.rank + " " + pilot.name).c_str());
    // The dossier keeps the photo as the path it shows it from: one of the layout's pictures
    // under the data root, or the file the pilot imported.
    if (!pilot.photoFile.empty() && pilot.photoFile != "[None]") {
        // The whole photo is scaled to fill its rectangle, while the insignia above is copied
        // unscaled. A picture that can't be loaded leaves the background visible.
        if (g2::BitmapPtr p = g2::loadBitmapFile(pilot.photoFile))
            dc->stretchBitmap(pictRect.left, pictRect.top, pictRect.width(), pictRect.height(), *p, 0, 0, p->width(),
                              p->height());
    }
    const std::string score = "Score : " + std::to_string(pilot.score);
    const uint32_t flags = g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER | g2::DT_NOPREFIX;
    // The dark copy is drawn first, one unit right and down, so the light text lies over it.
    ui::Rect shadow{scoreRect.left + 1, scoreRect.top + 1, scoreRect.right + 1, scoreRect.bottom + 1};
    dc->setTextColour(g2::rgb(20, 20, 20));
    dc->drawText(score, shadow, flags);
    ui::Rect text = scoreRect;
    dc->setTextColour(g2::rgb(200, 200, 200));
    dc->drawText(score, text, flags);
    repaint();
    return 1;
}

void PilotWnd::paint(g2::DC& dc) {
    if (_picture) dc.drawBitmap(0, 0, _picture->width(), _picture->height(), *_picture, 0, 0);
}
