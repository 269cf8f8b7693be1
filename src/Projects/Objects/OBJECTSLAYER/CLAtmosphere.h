#pragma once
// The sky of the objects layer: everything beyond the terrain and the objects. Two screen-space
// colour bands above the horizon line, the star field, the moon, the sun with its lens flare and
// glare, the clouds and the precipitation. It keeps no time of its own: the objects layer feeds it
// the time-of-day results and the weather and calls its drawing at fixed points of each frame.
// Everything goes straight to the device; nothing enters the display list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CloudPuffLayers.h"
#include "platform/video/d3d.h"

struct SpriteAnimation;
class CLSprite;
class CLDeviceCamera;

class CLAtmosphere : public CLDevice {
public:
    // Room for the horizon profile: two strip vertices per profile point, at most 100 points.
    static constexpr int kHorizonVertices = 202;
    static constexpr int kStars = 350;
    static constexpr int kFlareElements = 13;

    struct FlareElement {
        float position;  // times the sun's offset from the viewport centre
        float size;
        int frame;
        float uv[4][2];  // top-left, top-right, bottom-right, bottom-left
    };
    static const FlareElement kFlare[kFlareElements];

    struct Star {
        float height;
        uint8_t brightness;
    };

    // The stars are drawn from the shared random generator, so their placement follows the calls
    // made before. Either pointer may be null (no roll, no projection: sun, moon and default
    // horizon are not drawn).
    explicit CLAtmosphere(CLSprite* sprites = nullptr, CLDeviceCamera* camera = nullptr);
    ~CLAtmosphere() override;

    void setLensFlareAnimation(SpriteAnimation* animation);
    bool setMoonAnimation(SpriteAnimation* animation);
    bool loadCloudTextures(const char* folder, const char* fileName, int id);
    bool selectCloudTexture(int coverage);
    void createPuffLayers();
    bool hasPuffLayers() const { return _puffs != nullptr; }
    CloudPuffLayers* puffLayers() const { return _puffs.get(); }
    const CloudPuffRenderer& puffRenderer() const { return _puffRenderer; }
    void applyWeather();
    void applySkyColours();
    // Light direction (east, north, up; from the light to the scene) and the sun's colour.
    void setSunLight(float x, float z, float y, const uint8_t sunColour[3]);
    void setStarAlpha(int alpha);
    bool renderSky(bool night, int horizonCount);
    bool drawCloudDome(bool aboveClouds);
    bool drawAfterTerrain(bool aboveClouds);
    void drawPuffs();
    bool drawSunGlare();

    plat::d3d::TLVertex* horizonBuffer() { return _horizon; }
    int horizonCount() const { return _horizonCount; }
    int starAlpha() const { return _starAlpha; }
    const Star* stars() const { return _stars; }
    const plat::d3d::LVertex* starVertices(bool green) const { return green ? _starsGreen : _starsWhite; }
    SpriteAnimation* lensFlareAnimation() const { return _lensFlare; }
    SpriteAnimation* moonAnimation() const { return _moon; }
    uint32_t skyColour() const { return _skyColour; }
    uint32_t fogColour() const { return _fogColour; }
    uint32_t cloudColour() const { return _cloudColour; }
    const float* windVector() const { return _wind; }
    const float* cloudDrift() const { return _drift; }
    // Sun position (east, north, up) and its state of the last frame.
    const float* sunPosition() const { return _sunPos; }
    bool sunVisible() const { return _sunVisible; }
    bool sunDrawn() const { return _sunDrawn; }
    bool sunOnScreen() const { return _sunOnScreen; }
    float sunOffsetX() const { return _sunDx; }
    float sunOffsetY() const { return _sunDy; }
    // The back buffer's brightness (0..1) at the sun.
    float sampleSunBrightness();

    // Clouds and precipitation.
    static constexpr int kMaxParticles = 6000;
    int coverageIndex() const { return _coverage; }
    int variantCount(int coverage) const { return coverage >= 1 && coverage <= 5 ? _variants[coverage - 1] : 0; }
    SpriteAnimation* cloudAnimation() const { return _cloud; }
    int veilAlpha() const { return _veilAlpha; }
    // The density map's byte at cloud texture coordinates (any value: they wrap).
    int densityAt(double u, double v) const;
    int densityWidth() const { return _densityW; }
    int particleCount() const { return _particleCount; }
    const float* particle(int i) const { return _particles[i]; }

private:
    bool drawSkyBands();
    void defaultHorizon();
    bool drawStars();
    bool drawMoon();
    bool drawSun();
    bool drawSunDisc(float cx, float cy);
    bool drawFlareElement(int i, int alpha);
    bool drawFailed(int32_t result, int line);
    void generateStars();
    void initClouds();
    bool drawVeil();
    void drawRain(double level);
    void drawParticles(int kind, double level);

    CLSprite* _sprites;
    CLDeviceCamera* _camera;
    // Clouds.
    int _coverage = 0;
    int _veilAlpha = 0, _veilSpare = 0;
    plat::d3d::TLVertex _veil[4] = {};
    plat::d3d::LVertex _ring[64] = {};
    uint16_t _indicesBelow[66] = {}, _indicesAbove[66] = {};
    SpriteAnimation* _cloud = nullptr;
    std::string _cloudFolder, _cloudBase, _cloudExtension;
    int _cloudId = 0;
    int _variants[5] = {};
    std::vector<uint8_t> _density;  // column by column
    int _densityW = 0, _densityH = 0;
    int _particleCount = kMaxParticles;
    float _particles[kMaxParticles][3] = {};
    plat::d3d::LVertex _rain[50] = {};
    float _streak[3] = {0, 0, 0};
    float _velocity[3] = {0, 0, 0};
    std::unique_ptr<CloudPuffLayers> _puffs;
    CloudPuffRenderer _puffRenderer;
    float _wind[2] = {0, 0};   // east, north; m/s
    float _drift[2] = {0, 0};  // cloud drift, east and north
    double _circle[33][2] = {};  // sin, cos of j pi / 16
    uint32_t _cloudColour = 0xFF0A0A0A;

    SpriteAnimation* _lensFlare = nullptr;
    float _sunPos[3] = {0, 0, 0};
    int _sunColour[3] = {255, 255, 255};
    bool _sunVisible = false, _sunDrawn = false, _sunOnScreen = false;
    float _sunDx = 0, _sunDy = 0;
    float _centreX = 0, _centreY = 0;
    bool _lensLoaded = false;

    plat::d3d::TLVertex _horizon[kHorizonVertices] = {};
    int _horizonCount = 0;
    uint32_t _skyColour = 0xFF4646FF, _fogColour = 0xFFB4F0FF;
    int _starAlpha = 0;
    SpriteAnimation* _moon = nullptr;
    float _moonPos[3] = {0, 0, 0};
    Star _stars[kStars] = {};
    plat::d3d::LVertex _starsWhite[kStars] = {}, _starsGreen[kStars] = {};
    plat::d3d::TLVertex _quad[4] = {};
    plat::d3d::TLVertex _disc[66] = {};
};
