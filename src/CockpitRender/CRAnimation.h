#pragma once
// A sprite of up to four frames blitted with its colour key onto a surface, saving and
// restoring the background under it; in two-buffer mode a second copy of the background
// serves the other buffer of a flipping chain. Rows above the clip row are repainted by the
// 3D view every frame, so nothing is saved or restored there.
#include <memory>

#include "platform/video/surf.h"

class CRAnimation {
public:
    static constexpr int kMaxFrames = 4;
    using SurfacePtr = std::shared_ptr<plat::surf::Surface>;

    bool setup(int height, int width, int frameCount, const SurfacePtr* frames, SurfacePtr saveA, SurfacePtr saveB,
               bool twoBuffers);
    void placeAt(int x, int y, plat::surf::Surface* target);
    // 0 when not set up.
    int update(int x, int y, plat::surf::Surface* target, int clipRow, bool reset);
    void show(bool visible, int frame);
    void release();

    bool isSetUp() const { return _setUp; }
    bool visible() const { return _visible; }
    int frame() const { return _frame; }
    int x() const { return _x; }
    int y() const { return _y; }

private:
    void save(plat::surf::Surface* target);
    void restoreFrom(plat::surf::Surface* target, plat::surf::Surface* from, int x, int y, int clipRow);
    void restore(plat::surf::Surface* target, int clipRow);
    void drawFrame(plat::surf::Surface* target);
    void drawStep(plat::surf::Surface* target, int clipRow, bool wantSave);

    bool _setUp = false;
    bool _visible = true;
    bool _hidePending = false, _hideSecond = false;
    int _x = 0, _y = 0;
    SurfacePtr _frames[kMaxFrames];
    int _frame = 0;
    int _frameCount = 0;
    SurfacePtr _saveA, _saveB;
    int _height = 0, _width = 0;
    bool _twoBuffers = false;
    bool _restoreBPending = false, _skipSave = false;
    int _bx = 0, _by = 0;
};
