#pragma once
// The exhaust of an engine nozzle, drawn inside the nozzle's world transform (x along the
// exhaust): a glowing disc whose colour follows the throttle and, in afterburner, two
// translucent cones. With the frame time 0 (paused) every random value takes a fixed one, so
// the flame stands still.
#include <cstdint>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "platform/video/d3d.h"

struct SpriteAnimation;
struct DisplayObject;
class CLSprite;

class CLAfterBurner : public CLDevice {
public:
    explicit CLAfterBurner(CLSprite* sprites);
    ~CLAfterBurner() override;
    void setAfterBurnAnimation(SpriteAnimation* animation);
    void setEngineAnimation(SpriteAnimation* animation);
    SpriteAnimation* afterBurnAnimation() const { return _afterBurn; }
    // A child record of kind 9: the throttle (0 to 255) in the 8-bit field after `active`, the
    // nozzle radius in the float after it. The length scale is the parent frame's. True unless
    // a device call or a missing animation stops it.
    bool renderAfterBurn(const DisplayObject& child, float lengthScale = 1.0f);
    const plat::d3d::LVertex* disc() const { return _disc; }
    const plat::d3d::LVertex* cone() const { return _cone; }

private:
    CLSprite* _sprites;
    SpriteAnimation* _afterBurn = nullptr;
    SpriteAnimation* _engine = nullptr;
    uint16_t _coneIndices[144] = {};
    float _sin[13] = {}, _cos[13] = {};
    plat::d3d::LVertex _disc[14] = {};
    plat::d3d::LVertex _cone[26] = {};
};
