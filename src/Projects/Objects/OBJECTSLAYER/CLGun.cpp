#include "Projects/Objects/OBJECTSLAYER/CLGun.h"

#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Gun";
}

bool CLGun::keep(SpriteAnimation* animation, SpriteAnimation*& slot, const char* message, int line) {
    if (!_sprites || !_sprites->isAnimation(animation)) {
        logError(theErrorLog(), kSource, line, "%s", message);
        return false;
    }
    slot = animation;
    return true;
}

void CLGun::setFireAnimation(SpriteAnimation* a) { keep(a, _fire, "gunFire OLI corrupt", __LINE__); }
void CLGun::setBulletAnimation(SpriteAnimation* a) { keep(a, _bullet, "gunBullet OLI corrupt", __LINE__); }
void CLGun::setHazeAnimation(SpriteAnimation* a) { keep(a, _haze, "gunHaze OLI corrupt", __LINE__); }
bool CLGun::drawMuzzleFlash(float, float, float, float) { return false; }
bool CLGun::drawBullet(const DisplayObject&, bool) { return false; }
void CLGun::drawFlare(const DisplayObject&) {}
