/*
 * Keeps one current area and one cursor kind for the cockpit. A load must come first, because a
 * move is ignored until then; each move to a new position picks the current area, and a click or
 * help lookup then uses that stored choice without testing the position again. The areas are
 * borrowed pointers, so each one must stay alive until it is removed or the mouse is unloaded.
 */
#include "CockpitRender/CRMouse.h"

#include <algorithm>

#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "platform/log.h"

CRMouse::CRMouse() {
    // The first object built becomes the shared instance; later ones leave it alone, and only the
    // registered object clears it on destruction.
    if (!_instance) _instance = this;
}

CRMouse::~CRMouse() {
    unload();
    _animation.release();
    if (_instance == this) _instance = nullptr;
}

bool CRMouse::load(const CockpitPanelConfig& config, bool softwareCursor) { return load(config.cockpitFolder, softwareCursor); }

bool CRMouse::load(const std::string& folder, bool softwareCursor) {
    // The lock is dropped first, since a locked mouse would ignore the change to the normal cursor
    // below.
    _locked = false;
    // File names are appended as they are, so a non-empty folder must end with its separator.
    for (int i = 0; i < kKinds; ++i) _cursors[i] = folder.empty() ? nullptr : plat::ui::loadCursorFile(folder + kCursorFiles[i]);
    _softwareCursor = softwareCursor;
    setCursorKind(kNormal);
    if (softwareCursor && !_animation.isSetUp()) {
        int w = 0, h = 0;
        CRAnimation::SurfacePtr frames[2] = {
            CRUtils::loadBitmapSurface(folder + "NormalCur.bmp", w, h, 0xFFFF00u, false),
            CRUtils::loadBitmapSurface(folder + "PointCur.bmp", w, h, 0xFFFF00u, false)};
        // A missing picture leaves its frame empty.
        for (auto& f : frames)
            if (!f) f = CRUtils::createOffscreenSurface(32, 32, 0xFFFF00u, false);
        auto a = CRUtils::createOffscreenSurface(32, 32, 0xFFFF00u, false);
        auto b = CRUtils::createOffscreenSurface(32, 32, 0xFFFF00u, false);
        _animation.setup(32, 32, 2, frames, a, b, true);
    }
    _loaded = true;
    return true;
}

void CRMouse::unload() {
    for (auto& c : _cursors) c.reset();
    _animation.release();
    _current = nullptr;
    _areas.clear();
    _loaded = false;
    _fullLogged = false;
}

bool CRMouse::addArea(ClickArea* area) {
    if (!area || std::find(_areas.begin(), _areas.end(), area) != _areas.end()) return false;
    if (_areas.size() >= kMaxAreas) {
        if (!_fullLogged)
            plat::log::warning("cockpit mouse: more than %zu clickable areas; the further ones do not answer the mouse",
                               kMaxAreas);
        _fullLogged = true;
        return false;
    }
    _areas.push_back(area);
    return true;
}

bool CRMouse::removeArea(ClickArea* area) {
    auto it = std::find(_areas.begin(), _areas.end(), area);
    if (it == _areas.end()) return false;
    _areas.erase(it);
    // Without this, a later click would call through an area that its owner may already have
    // destroyed.
    if (_current == area) _current = nullptr;
    return true;
}

bool CRMouse::mouseMove(int x, int y) {
    if (!_loaded) return false;
    // An unchanged position skips the hit test, so an area added under a resting cursor takes
    // effect at the next real move.
    if (x == _x && y == _y) return true;
    _x = x, _y = y;
    _current = nullptr;
    int kind = kNormal;
    // The first match in the order of registration wins where areas overlap.
    for (ClickArea* a : _areas)
        if (a->contains(x, y)) {
            _current = a;
            kind = a->cursorKind;
            break;
        }
    setCursorKind(kind);
    return true;
}

void CRMouse::click() {
    if (_current && _current->callback) _current->callback(0, _current->userData, _current->value);
}

void CRMouse::setCursorKind(int kind) {
    if (_locked || kind == _kind) return;
    _kind = kind;
    if (_softwareCursor) {
        if (kind == kHidden) _animation.show(false, 5);
        else if (kind == kNormal || kind == kPoint) _animation.show(true, kind - 1);
        return;
    }
    if (kind == kHidden) {
        if (plat::ui::cursorShown()) plat::ui::showCursor(false);
    } else if (kind >= 1 && kind <= kKinds) {
        if (!plat::ui::cursorShown()) plat::ui::showCursor(true);
        // A kind whose file is missing sets no cursor.
        if (_cursors[kind - 1]) plat::ui::setCursor(_cursors[kind - 1]);
    }
}

void CRMouse::setLocked(bool locked) {
    if (locked == _locked) return;
    // The normal cursor is set before the flag, which would block it. While locked, moves still
    // update the current area, so clicks keep working.
    if (locked) setCursorKind(kNormal);
    _locked = locked;
}

void CRMouse::drawSoftwareCursor(plat::surf::Surface* target, int clipRow, bool reset) {
    _animation.update((_x - 16) & ~1, _y - 16, target, clipRow, reset);
}

const char* CRMouse::helpId() const { return _current ? _current->helpId : ""; }
