#pragma once
// Smoke and vapour trails behind moving objects. A caller feeds a trail one world point per
// frame; the trail keeps them in a ring, ages and drops the old ones, and draws them as a
// ribbon (a flat and an upright band) that widens and fades with age. Some types add events at
// their newest point, give a light or show a flare at the head.
#include <cstdint>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "platform/video/d3d.h"

struct LightEntry;
struct SpriteAnimation;
class CLSprite;
class CLDeviceCamera;
class CLEventList;

struct TrailType {
    SpriteAnimation* animation = nullptr;
    float startWidth = 0;
    float pointLifetime = 0;
    uint8_t red = 0, green = 0, blue = 0, grey = 0;
    float endWidth = 0;
    uint8_t fade = 0;
};

struct TrailPoint {
    float x = 0, y = 0, z = 0;  // z is the height
    float age = 0;
};

struct Trail {
    int32_t type = 0;
    std::vector<TrailPoint> points;  // the ring: maximum points entries
    int32_t count = 0, oldest = 0, write = 0;
    float idle = 0;
    uint8_t active = 0;
    Trail* next = nullptr;
    Trail* previous = nullptr;
};

struct TrailSegment {
    int32_t frame = 0;
    float start[3] = {0, 0, 0};  // x, y shifted by the camera offset, height
    float end[3] = {0, 0, 0};
};

class CLTrails : public CLDevice {
public:
    static constexpr int kTypes = 25;
    static constexpr int kMaxTrails = 99;
    static constexpr int kDefaultMaxPoints = 256;
    static constexpr int kMaxMaxPoints = 4096;

    // Maximum points come from [Trails] "MaxPoints" of the settings file.
    explicit CLTrails(const std::string& settingsFile = "");
    ~CLTrails() override;
    // What the trails draw with and add their events to; the offset is read at every use.
    void setParts(CLSprite* sprites, CLDeviceCamera* camera, const float* worldOffset, CLEventList* events);

    void setUpTrailTypes();
    Trail* createTrail(int type, float x, float y, float z);
    bool addPoint(Trail* trail, float x, float y, float z);
    // The trails left; null releases all of them.
    int releaseTrail(Trail* trail);
    bool getTrailOldestPointPos(Trail* trail, float* x, float* y, float* z, int n);
    void update();
    void emitTrailEvents();
    int addTrailLights(LightEntry* lights, int room);
    // False when there is no trail.
    bool drawTrails();
    bool isTrail(const Trail* trail) const;
    int count() const { return _count; }
    int maxPoints() const { return _maxPoints; }
    const TrailType& type(int i) const { return _types[i]; }
    Trail* first() const { return _head; }
    // A power of two from 2 to 4096 for any setting.
    static int boundMaxPoints(long value);
    // Built from a trail's points, oldest first; −1 on failure (logged).
    int createTrailSegments(const Trail& trail);
    const TrailSegment* segments() const { return _segments.data(); }
    // The vertices of the last ribbon quad pair drawn.
    const plat::d3d::LVertex* vertices() const { return _vertices; }


private:
    void drawMissileSmokeTrail(const Trail& trail);
    bool drawTrailSegments(const Trail& trail, int n);
    const TrailPoint& newest(const Trail& t) const { return t.points[(t.write - 1) & (_maxPoints - 1)]; }

    TrailType _types[kTypes];
    Trail* _head = nullptr;
    int _count = 0;
    int _maxPoints = kDefaultMaxPoints;
    std::vector<TrailSegment> _segments;
    // A run of segments showing the same frame of the animation goes to the device as one draw.
    std::vector<plat::d3d::LVertex> _batch;  // 8 per segment
    std::vector<uint16_t> _batchIndices;     // 24 per segment
    uint16_t _indices[24] = {0, 1, 2, 2, 3, 0, 2, 1, 0, 0, 3, 2, 4, 5, 6, 6, 7, 4, 6, 5, 4, 4, 7, 6};
    plat::d3d::LVertex _vertices[8] = {};
    CLSprite* _sprites = nullptr;
    CLDeviceCamera* _camera = nullptr;
    const float* _offset = nullptr;
    CLEventList* _events = nullptr;
};
