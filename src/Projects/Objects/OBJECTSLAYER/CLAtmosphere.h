#pragma once
// The sky of the objects layer: background, sun and moon, stars, cloud dome, cloud puffs,
// precipitation and sun glare. Until the sky is drawn the background is the cleared viewport:
// every operation keeps what it is given and answers success.
#include <cstdint>

#include "platform/video/d3d.h"

struct SpriteAnimation;

class CLAtmosphere {
public:
    // Room for the horizon profile: two strip vertices per profile point, at most 100 points.
    static constexpr int kHorizonVertices = 202;

    void setLensFlareAnimation(SpriteAnimation* animation) { _lensFlare = animation; }
    bool setMoonAnimation(SpriteAnimation* animation) {
        _moon = animation;
        return true;
    }
    bool loadCloudTextures(const char* folder, const char* fileName, int id);
    bool selectCloudTexture(int coverage);
    void createPuffLayers() { _puffLayers = true; }
    bool hasPuffLayers() const { return _puffLayers; }
    void applyWeather() {}
    void applySkyColours() {}
    void setSunLight(float x, float y, float z, const uint8_t sunColour[3]);
    void setStarAlpha(int alpha) { _starAlpha = alpha; }
    bool renderSky(bool night, int horizonCount);
    bool drawCloudDome(bool aboveClouds);
    bool drawAfterTerrain(bool aboveClouds);
    void drawPuffs() {}
    void drawSunGlare() {}

    plat::d3d::TLVertex* horizonBuffer() { return _horizon; }
    int starAlpha() const { return _starAlpha; }
    const float* sunDirection() const { return _sun; }
    SpriteAnimation* lensFlareAnimation() const { return _lensFlare; }
    SpriteAnimation* moonAnimation() const { return _moon; }

private:
    SpriteAnimation* _lensFlare = nullptr;
    SpriteAnimation* _moon = nullptr;
    bool _puffLayers = false;
    int _starAlpha = 0;
    float _sun[3] = {0, 0, -1};
    uint8_t _sunColour[3] = {255, 255, 255};
    plat::d3d::TLVertex _horizon[kHorizonVertices] = {};
};
