#pragma once
// Afterburner flames and engine glow of the display list's afterburner children. The animations
// are checked and kept; until they are drawn a child is answered without drawing.
struct SpriteAnimation;
struct DisplayObject;
class CLSprite;

class CLAfterBurner {
public:
    explicit CLAfterBurner(const CLSprite* sprites) : _sprites(sprites) {}
    void setAfterBurnAnimation(SpriteAnimation* animation);
    void setEngineAnimation(SpriteAnimation* animation);
    SpriteAnimation* afterBurnAnimation() const { return _afterBurn; }
    bool renderAfterBurn(const DisplayObject& child);

private:
    const CLSprite* _sprites;
    SpriteAnimation* _afterBurn = nullptr;
    SpriteAnimation* _engine = nullptr;
};
