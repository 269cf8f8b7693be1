#pragma once
// Muzzle flashes, bullets and flares. The animations are checked and kept; until they are drawn
// nothing is drawn.
struct SpriteAnimation;
struct DisplayObject;
class CLSprite;

class CLGun {
public:
    explicit CLGun(const CLSprite* sprites) : _sprites(sprites) {}
    void setFireAnimation(SpriteAnimation* animation);
    void setBulletAnimation(SpriteAnimation* animation);
    void setHazeAnimation(SpriteAnimation* animation);
    SpriteAnimation* fireAnimation() const { return _fire; }
    // True when drawn.
    bool drawMuzzleFlash(float x, float y, float z, float size);
    bool drawBullet(const DisplayObject& entry, bool tracer);
    void drawFlare(const DisplayObject& entry);

private:
    bool keep(SpriteAnimation* animation, SpriteAnimation*& slot, const char* message, int line);

    const CLSprite* _sprites;
    SpriteAnimation* _fire = nullptr;
    SpriteAnimation* _bullet = nullptr;
    SpriteAnimation* _haze = nullptr;
};
