#pragma once
// The light entries of a scene as device point lights and as visible light sprites: halos of
// point lights, beams of searchlights, and a halo on every vertex of a frame marked as a light
// model. The display list collects the entries; the objects layer switches the point lights on
// and off around a scene and draws the sprites after each depth slice.
#include <cstdint>
#include <memory>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "platform/video/d3d.h"

class CLSprite;
class CLDeviceCamera;
struct SpriteAnimation;

struct LightEntry {
    int32_t type = 0;               // 7 point light, 8 beam
    float local[3] = {0, 0, 0};     // in the owning object's space (x, y, height)
    float world[3] = {0, 0, 0};     // x, y, height
    float beamAngles[3] = {0, 0, 0};  // radians
    uint32_t colour = 0;            // ARGB
    int32_t intensity = 0;          // point-light range, halo size, beam length
    uint8_t halo = 0;               // draw a halo or beam sprite
    uint8_t eventLight = 0;
    const DisplayObject* owner = nullptr;
    std::shared_ptr<plat::d3d::Light> light;  // while the lights are on
};

class CLLights : public CLDevice {
public:
    // worldOffset: the objects layer's camera offset (east, north), read at every draw.
    CLLights(CLSprite* sprites, CLDeviceCamera* camera, const float* worldOffset);
    ~CLLights() override;

    // For a layer that makes its camera after the lights.
    // The halo and beam animations (either may be null); the lights own them from here on.
    void setAnimations(SpriteAnimation* halo, SpriteAnimation* beam);
    SpriteAnimation* haloAnimation() const { return _halo; }
    SpriteAnimation* beamAnimation() const { return _beam; }

    // One entry per active light record (display-list children of kind 7 or 8: colour, local
    // position in x, y, z, beam angles in pitch, heading, roll, the halo byte in the 8-bit field
    // after `active`, the intensity in the gun-firing byte). Returns the entries written.
    int addObjectLights(LightEntry* entries, int count, const DisplayObject* object, const DisplayObject* records,
                        uint8_t eventFlag);
    bool lightsOn(int count, LightEntry* entries);
    bool lightsOff(int count, LightEntry* entries);
    bool drawLightSprites(int count, LightEntry* entries);
    bool drawBeam(const LightEntry& entry);
    bool drawLightModel(const DisplayObject& object);

    // The vertices of the last halo, lamp and cone pass drawn (for tests).
    const plat::d3d::TLVertex* quad() const { return _quad; }
    const plat::d3d::LVertex* lamp() const { return _lamp; }
    const plat::d3d::LVertex* cone() const { return _cone; }

private:
    bool drawHaloAt(float sx, float sy, float depth, float halfSize, uint32_t colour);

    CLSprite* _sprites;
    CLDeviceCamera* _camera;
    const float* _worldOffset;
    SpriteAnimation* _halo = nullptr;
    SpriteAnimation* _beam = nullptr;
    SpriteAnimation* _spare = nullptr;
    float _scroll = 0;
    plat::d3d::TLVertex _quad[4] = {};
    plat::d3d::LVertex _lamp[4] = {};
    plat::d3d::LVertex _cone[9] = {};
};
