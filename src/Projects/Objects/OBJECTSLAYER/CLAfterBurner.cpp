#include "Projects/Objects/OBJECTSLAYER/CLAfterBurner.h"

#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/AfterBurner";
}

void CLAfterBurner::setAfterBurnAnimation(SpriteAnimation* a) {
    if (_sprites && _sprites->isAnimation(a)) _afterBurn = a;
    else logError(theErrorLog(), kSource, __LINE__, "afterBurner OLI corrupt");
}

void CLAfterBurner::setEngineAnimation(SpriteAnimation* a) {
    if (_sprites && _sprites->isAnimation(a)) _engine = a;
    else logError(theErrorLog(), kSource, __LINE__, "engine OLI corrupt");
}

bool CLAfterBurner::renderAfterBurn(const DisplayObject&) { return true; }
