#pragma once
// Muzzle flashes of firing frames, gun bullets as glowing streaks with a sprite at their tips,
// decoy flares as flare sprites; the flak shells of the render events draw as tracers here.
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "platform/video/d3d.h"

struct SpriteAnimation;
struct DisplayObject;
class CLSprite;
class CLDeviceCamera;

class CLGun : public CLDevice {
public:
    explicit CLGun(CLSprite* sprites) : _sprites(sprites) {}
    ~CLGun() override;
    // The camera projects bullets and flares; the offset is read at every draw.
    void setCamera(CLDeviceCamera* camera, const float* worldOffset) { _camera = camera, _offset = worldOffset; }
    void setFireAnimation(SpriteAnimation* animation);
    void setBulletAnimation(SpriteAnimation* animation);
    void setHazeAnimation(SpriteAnimation* animation);
    SpriteAnimation* fireAnimation() const { return _fire; }
    // Inside the firing frame's world transform: the muzzle point in the frame's axes and the
    // flash size. True when drawn.
    bool drawMuzzleFlash(float x, float y, float z, float size);
    // A bullet entry: position x, y, height, pitch and heading. True when drawn.
    bool drawBullet(const DisplayObject& entry, bool tracer);
    void drawFlare(const DisplayObject& entry);
    // The vertices of the last flash and of the last streak drawn.
    const plat::d3d::LVertex* flash() const { return _flash; }
    const plat::d3d::TLVertex* streak() const { return _streak; }

private:
    bool keep(SpriteAnimation* animation, SpriteAnimation*& slot, const char* message, int line);

    CLSprite* _sprites;
    CLDeviceCamera* _camera = nullptr;
    const float* _offset = nullptr;
    SpriteAnimation* _fire = nullptr;
    SpriteAnimation* _bullet = nullptr;
    SpriteAnimation* _haze = nullptr;
    plat::d3d::LVertex _flash[8] = {};
    uint16_t _flashIndices[24] = {};
    plat::d3d::TLVertex _streak[4] = {};
};
