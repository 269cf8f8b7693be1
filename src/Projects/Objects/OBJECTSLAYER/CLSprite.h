#pragma once
// The objects layer's store of sprite animations and its billboard painter. An animation is an
// image strip cut into square (or given) frames, each a texture of the texture cache under the
// strip's name and the frame index. Forty-nine association slots bind the effect kinds to an
// animation with a size and a time; the effects find their animations through them. Every
// flat effect facing the camera is drawn by drawSprite as one screen-space quad.
#include <cstdint>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "platform/video/d3d.h"

struct TextureCacheEntry;

struct SpriteAnimation {
    static constexpr int kMaxFrames = 30;
    TextureCacheEntry* frames[kMaxFrames] = {};
    float size = 0;  // as an object of the display list
    int16_t id = 0;
    int16_t frameCount = 0;  // 1 to 29
    int32_t frameWidth = 0, frameHeight = 0;
    SpriteAnimation* next = nullptr;
};

struct AnimAssociation {
    SpriteAnimation* animation = nullptr;
    float time = 0;
    float size = 0;
};

// The animations the objects layer loads besides the association table, to hand on to its
// parts; null where the file did not load.
struct BuiltInAnimations {
    SpriteAnimation* lensFlare = nullptr;  // atmosphere and render events
    SpriteAnimation* moon = nullptr;
    SpriteAnimation* afterBurn = nullptr;
    SpriteAnimation* engine = nullptr;
    SpriteAnimation* gunFire = nullptr;
    SpriteAnimation* gunBullet = nullptr;
    SpriteAnimation* gunHaze = nullptr;
    SpriteAnimation* lightHalo = nullptr;  // the light sprites' halo
    SpriteAnimation* lightBeam = nullptr;  // and beam
};

class CLSprite : public CLTextureLoader {
public:
    static constexpr int kSlots = 49;

    explicit CLSprite(const std::string& objectsDirectory);
    ~CLSprite() override;

    // Null on failure (logged). An id already loaded answers its animation and loads nothing.
    SpriteAnimation* loadAnimation(const char* subDirectory, const char* fileName, int id, float size,
                                   int frameCount);
    bool removeAnimation(SpriteAnimation* animation);
    void removeAllAnimations();
    bool isAnimation(const SpriteAnimation* animation) const;
    SpriteAnimation* findAnimation(int id) const;
    bool associate(SpriteAnimation* animation, int slot, float time, float size);
    // The slot, or null outside 0..48.
    const AnimAssociation* association(int slot) const;
    float longestTime() const { return _longestTime; }
    SpriteAnimation* firstAnimation() const { return _animations; }

    // The built-in effect animations of the settings file's [3DModels] section, bound to their
    // slots, then the others of `out`. False, with nothing loaded, when [Render]
    // "LoadAnimations" is 0.
    bool loadBuiltInAnimations(const std::string& settingsFile, BuiltInAnimations& out);

    // The camera roll of every camera placement.
    void setRoll(float radians);
    float rollSin() const { return _rollSin; }
    float rollCos() const { return _rollCos; }
    const std::string& objectsDirectory() const { return _objectsDirectory; }
    // Screen position in screen units, camera-space depth, size in world units, ARGB colour,
    // frame index, angle in radians (0: the camera roll alone turns the quad). True when drawn.
    bool drawSprite(const SpriteAnimation* animation, float screenX, float screenY, float depth, float size,
                    uint32_t colour, int frame, float angle);
    // A display-list entry of the animation kind: `object` is the animation, the 8-bit field
    // after `active` the frame number.
    bool drawAnimationObject(const DisplayObject& entry);

    // Inside the class (and its tests).
    bool divideToFrames(SpriteAnimation& animation, plat::surf::Surface& image, const std::string& fileName,
                        bool alpha);
    static bool copySurfaceRows(plat::surf::Surface& destination, int x, int y, plat::surf::Surface& source,
                                const plat::ui::Rect& sourceRect);
    // The fog factor of a depth (0 fully fogged, 255 clear) as the sprites and halos use it.
    static int fogFactor(float depth);
    // The colour under the night-vision view: a single green intensity.
    static uint32_t nightVisionColour(uint32_t colour);
    // The vertices of the last sprite drawn.
    const plat::d3d::TLVertex* quad() const { return _quad; }

private:
    void releaseFrames(SpriteAnimation& animation);

    SpriteAnimation* _animations = nullptr;
    float _rollSin = 0, _rollCos = 1, _roll = 0;
    std::string _objectsDirectory;
    AnimAssociation _slots[kSlots];
    float _longestTime = 0;
    plat::d3d::TLVertex _quad[4] = {};
};
