/*
 * Moves a colour-keyed sprite over a surface by putting back the saved background, then saving and
 * drawing at the new place. With two buffers a move takes two updates, one for each buffer of the
 * chain: _restoreBPending and _skipSave carry that progress from one update to the next. setup
 * comes first, then an update with reset to capture the background, then one update for each frame
 * shown.
 */
#include "CockpitRender/CRAnimation.h"

#include <algorithm>

#include "CockpitRender/CRUtils.h"

namespace surf = plat::surf;

bool CRAnimation::setup(int height, int width, int frameCount, const SurfacePtr* frames, SurfacePtr saveA,
                        SurfacePtr saveB, bool twoBuffers) {
    // A second setup is refused until release. All frames are checked before any is stored, so a
    // refused call changes nothing.
    if (_setUp || frameCount < 0 || frameCount > kMaxFrames || !saveA || !saveB) return false;
    for (int i = 0; i < frameCount; ++i)
        if (!frames || !frames[i]) return false;
    for (int i = 0; i < frameCount; ++i) _frames[i] = frames[i];
    _frameCount = frameCount;
    _frame = 0;
    _saveA = std::move(saveA), _saveB = std::move(saveB);
    _height = height, _width = width;
    _twoBuffers = twoBuffers;
    _visible = true;
    _hidePending = _hideSecond = false;
    _restoreBPending = _skipSave = false;
    _setUp = true;
    return true;
}

void CRAnimation::release() {
    for (SurfacePtr& f : _frames)
        if (f) CRUtils::releaseSurface(f), f.reset();
    if (_saveA) CRUtils::releaseSurface(_saveA), _saveA.reset();
    if (_saveB) CRUtils::releaseSurface(_saveB), _saveB.reset();
    _frameCount = 0;
    _setUp = false;
}

void CRAnimation::show(bool visible, int frame) {
    _visible = visible;
    // A frame number out of range keeps the current frame.
    if (visible && frame >= 0 && frame < _frameCount) _frame = frame;
    if (!visible) _hidePending = true;
}

namespace {
// The sprite's rectangle at (x, y) cut to the screen and to the rows from clipRow down, with the
// matching rectangle in a sprite-sized surface; false when nothing is left.
bool spriteRects(int x, int y, int w, int h, int clipRow, CRRect& screen, CRRect& local) {
    // For example, a sprite 20 wide at x = -5 leaves screen columns 0 to 15 and local columns 5 to
    // 20.
    local = CRRect{0, 0, w, h};
    screen = CRRect{x, y, x + w, y + h};
    return CRUtils::clipBlit(local, screen, CRRect{0, std::max(0, clipRow), CRUtils::screenWidth, CRUtils::screenHeight});
}
}  // namespace

void CRAnimation::save(surf::Surface* target) {
    CRRect screen, local;
    if (spriteRects(_x, _y, _width, _height, 0, screen, local)) CRUtils::blitPlain(_saveA.get(), local, target, screen);
}

void CRAnimation::placeAt(int x, int y, surf::Surface* target) {
    _x = _bx = x, _y = _by = y;
    CRRect screen, local;
    // Both copies are taken from the target, which must not show the sprite here yet, or it would
    // be saved as background.
    if (target && spriteRects(x, y, _width, _height, 0, screen, local)) {
        CRUtils::blitPlain(_saveA.get(), local, target, screen);
        CRUtils::blitPlain(_saveB.get(), local, target, screen);
    }
    _restoreBPending = _skipSave = false;
}

void CRAnimation::restoreFrom(surf::Surface* target, surf::Surface* from, int x, int y, int clipRow) {
    CRRect screen, local;
    if (spriteRects(x, y, _width, _height, clipRow, screen, local)) CRUtils::blitPlain(target, screen, from, local);
}

void CRAnimation::restore(surf::Surface* target, int clipRow) {
    // Second half of a move: this buffer still shows the sprite at the old place, which only copy
    // B remembers.
    if (_restoreBPending) {
        restoreFrom(target, _saveB.get(), _bx, _by, clipRow);
        _restoreBPending = false;
        return;
    }
    if (_twoBuffers) {
        const CRRect all{0, 0, _width, _height};
        // First half of a move: the old background goes to B for the other buffer, because A will
        // be overwritten by the save at the new place.
        CRUtils::blitPlain(_saveB.get(), all, _saveA.get(), all);
        _bx = _x, _by = _y;
        _restoreBPending = true;
    }
    restoreFrom(target, _saveA.get(), _x, _y, clipRow);
}

void CRAnimation::drawFrame(surf::Surface* target) {
    if (_frame < 0 || _frame >= _frameCount || !_frames[_frame]) return;
    CRRect screen, local;
    if (spriteRects(_x, _y, _width, _height, 0, screen, local))
        CRUtils::blitKeyed(target, screen, _frames[_frame].get(), local);
}

void CRAnimation::drawStep(surf::Surface* target, int clipRow, bool wantSave) {
    // The sprite lies wholly above the clip row, so there is no background to keep: y 100 with
    // height 50 and clip row 150 ends here.
    if (_y + _height <= clipRow) {
        if (_visible) drawFrame(target);
        return;
    }
    // The other buffer has just been cleaned from B, so the background at the new place can now be
    // saved into A.
    if (_skipSave) {
        _skipSave = false;
        save(target);
        drawFrame(target);
    } else if (_restoreBPending) {
        // Saving waits for the next update, while B is still owed to the other buffer.
        _skipSave = true;
        drawFrame(target);
    } else if (!wantSave) {
        if (_visible) drawFrame(target);
    } else {
        save(target);
        drawFrame(target);
    }
}

int CRAnimation::update(int x, int y, surf::Surface* target, int clipRow, bool reset) {
    if (!_setUp || !target) return 0;
    if (reset) placeAt(x, y, target);
    if (_visible) {
        // A reset only captures the background; the sprite appears with the next update.
        if (reset) return 1;
        if (x == _x && y == _y && !_restoreBPending) {
            drawStep(target, clipRow, false);
        } else {
            restore(target, clipRow);
            // Between the two halves of a move the position is held, so both buffers get the
            // sprite at the same place; a newer position waits for the following update.
            if (!_skipSave) _x = x, _y = y;
            drawStep(target, clipRow, true);
        }
        return 1;
    }
    if (!_hidePending && !_hideSecond) return 1;
    // Both buffers of the flipping chain lose the sprite.
    restore(target, clipRow);
    // This step may blit the frame even while hidden, when a move's state is pending; the restore
    // after it takes the sprite off again.
    drawStep(target, clipRow, false);
    restore(target, clipRow);
    // Passes the request on once, so hiding runs in two updates, one for each buffer.
    _hideSecond = _hidePending;
    _hidePending = false;
    return 1;
}
