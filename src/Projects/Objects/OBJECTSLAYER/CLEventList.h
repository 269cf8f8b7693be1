#pragma once
// The render events: short-lived effects at a world position (explosions, fire, smoke,
// splashes, flashes). A request names its components by bits; the list prepares each once,
// ages the events every frame, hands the visible ones to the display list and draws their
// components when the display list reaches them. A component ends by clearing its bit; an
// event ends when its lifetime is over or only modifier bits are left.
#include <cstdint>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "platform/video/d3d.h"

class CLClumps;
class CLDeviceCamera;
class CLGun;
class CLSprite;
struct ModelFrame;
struct SpriteAnimation;
struct AnimAssociation;
struct LightEntry;
struct DisplayListEntry;

// Component bits of a request.
enum RenderEventFlags : uint32_t {
    TG_EV_SPRAY_RING = 0x1,
    TG_EV_POLYGONAL_EXPLOSION = 0x2,
    TG_EV_POLYGONAL_DEBRIS = 0x4,
    TG_EV_EXPLOSION_SMOKE_TRAIL = 0x8,
    TG_EV_FIRE_BALL = 0x10,
    TG_EV_BURNING_PIECES = 0x20,
    TG_EV_PIECES_AT_ONCE = 0x40,
    TG_EV_GROUND = 0x80,
    TG_EV_WATER = 0x100,
    TG_EV_SMOKE_PUFF = 0x200,
    TG_EV_LARGE_SMOKE_PUFF = 0x400,
    TG_EV_LIT_SMOKE = 0x800,
    TG_EV_SMOKE_COLUMN = 0x1000,
    TG_EV_SMALL_SMOKE_PUFF = 0x2000,
    TG_EV_DRIFTING_SMOKE = 0x4000,
    TG_EV_SPREADING_SMOKE_PUFF = 0x8000,
    TG_EV_PIECES_LAND = 0x10000,
    TG_EV_CLUSTER_EXPLOSION = 0x20000,
    TG_EV_FLASH = 0x40000,
    TG_EV_LARGE_DEBRIS = 0x80000,
    TG_EV_SPLASH = 0x100000,
    TG_EV_SHOCK_RING = 0x200000,
    TG_EV_FLAK = 0x400000,
    TG_EV_GROUND_FLAME = 0x800000,
    TG_EV_RISING_SMOKE = 0x1000000,
    TG_EV_NAPALM = 0x2000000,
    TG_EV_SMOKE_SEGMENT_1 = 0x4000000,
    TG_EV_SMOKE_SEGMENT_2 = 0x8000000,
    TG_EV_FIRE = 0x10000000,
    TG_EV_DUST_RING = 0x20000000,
    TG_EV_FLAME_FLICKER = 0x40000000,
    TG_EV_SHOCK_DOME = 0x80000000u,
};

// What a caller asks for: a bit set of components and their parameters.
struct RenderEventRequest {
    uint32_t flags = 0;
    float x = 0, y = 0, z = 0;  // z is the height
    float extent = 0;
    ModelFrame* object = nullptr;
    float lifetime = 0;  // seconds; below 0.001 the longest animation time
    float scale = 0;
    float orientation[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
};

// A thrown polygon of an exploding frame, or a debris triangle (positions x, height, y).
struct EventPiece {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float spin[3] = {0, 0, 0};
    float life = 0;
    float delay = 0;
    int32_t burning = 0;
    uint8_t landed = 0;
    float landingTime = 0;
};

// One record of a component buffer. Each component uses the fields it needs: directions in
// `position`, velocities and drifts in `velocity`, a grey or alpha base, a done mark.
struct EventParticle {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float delay = 0;
    uint32_t grey = 0;
    uint8_t done = 0;
    float pitch = 0, heading = 0;
};

struct RenderEvent {
    int32_t displayKind = 3;  // first: the display list reads its kind there
    uint32_t flags = 0;
    float x = 0, y = 0, z = 0;
    float extent = 0;
    ModelFrame* object = nullptr;
    float lifetime = 0;
    float scale = 0;
    float orientation[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float spinOffset = 0;
    // The pieces of a polygonal explosion, of debris or of an explosion smoke trail.
    std::vector<EventPiece> pieces;
    int32_t pieceColumns = 0;  // the trails of an explosion smoke trail
    // The one component buffer: a request keeps at most one component that needs it.
    std::vector<EventParticle> buffer;
    float age = 0;
    uint16_t drawCount = 0;
    float depth = 0, screenX = 0, screenY = 0;
    uint8_t visible = 0;
    RenderEvent* next = nullptr;
    RenderEvent* previous = nullptr;
};

class CLEventList : public CLDevice {
public:
    // Bits whose components keep the component buffer, and the ones that keep pieces.
    static constexpr uint32_t kBufferBits = 0x1u | 0x200u | 0x400u | 0x1000u | 0x2000u | 0x4000u | 0x8000u |
                                            0x20000u | 0x400000u | 0x1000000u | 0x4000000u | 0x8000000u |
                                            0x20000000u;
    static constexpr int kColumnParticles = 27;

    // The frame store is where the dome goes back to when the list ends.
    explicit CLEventList(CLClumps* frames = nullptr);
    ~CLEventList() override;
    // What the components draw with; the wind and the offset are read at every use.
    void setParts(CLSprite* sprites, CLDeviceCamera* camera, const float* worldOffset, CLGun* gun,
                  const float* wind);

    // False when the event cannot be kept or the request is refused (logged).
    bool addEvent(const RenderEventRequest& request);
    void ageEvents();
    void removeAllEvents();
    void removeEventsOf(const ModelFrame* frame);
    // Entries written into the display list's room.
    int addEventsToDisplayList(DisplayListEntry* entries, int room);
    int addEventLights(LightEntry* lights, int room);
    bool drawEvent(const DisplayListEntry& entry);
    bool findRecentEvent(const RenderEvent& event, uint32_t bit, float age) const;

    void setFlashAnimation(SpriteAnimation* animation) { _flash = animation; }
    void setDome(ModelFrame* dome) { _dome = dome; }
    ModelFrame* dome() const { return _dome; }
    int count() const { return _count; }
    // Requests taken since the list was made.
    int requests() const { return _requests; }
    RenderEvent* first() const { return _head; }
    // Tests: the next n allocations of pieces or buffers, or of event records, fail.
    static void failAllocations(int n) { _failAllocations = n; }
    static void failRecords(int n) { _failRecords = n; }
    // Tests: the drifting-smoke counter starts again.
    static void resetDriftCounter() { _driftCounter = 0; }
    // The cross template after the last crossed-quad drawing.
    const plat::d3d::LVertex* cross() const { return _cross; }

private:
    template <class T>
    bool allocate(std::vector<T>& v, size_t n);
    void unlink(RenderEvent* e);
    const AnimAssociation* slot(int n) const;
    SpriteAnimation* slotAnimation(int n) const;
    bool projectParticle(float x, float y, float z, float& sx, float& sy, float& depth) const;
    bool projectParticleWithRadius(float radius, float x, float y, float z, float& sx, float& sy,
                                   float& depth) const;
    bool sprite(const SpriteAnimation* a, float sx, float sy, float depth, float size, uint32_t colour, int frame,
                float angle);
    bool drawLit(const plat::d3d::LVertex* v, int vertices, const uint16_t* indices, int count, int line);

    // Polygonal components.
    void preparePolygonalExplosion(RenderEvent& e);
    void preparePolygonalDebris(RenderEvent& e);
    void drawPolygonalExplosion(RenderEvent& e);
    void drawPolygonalDebris(RenderEvent& e);
    // Fire and smoke.
    void prepareSmokePuff(RenderEvent& e);
    void prepareSmokeSegment(RenderEvent& e, uint32_t bit, int slotIndex);
    void prepareRisingSmoke(RenderEvent& e);
    void prepareDriftingSmoke(RenderEvent& e);
    void prepareSmokeColumn(RenderEvent& e);
    void prepareDustRing(RenderEvent& e);
    void prepareSprayRing(RenderEvent& e);
    void prepareExplosionSmokeTrail(RenderEvent& e);
    void drawFireBall(RenderEvent& e);
    void drawFlash(RenderEvent& e);
    void drawFlameFlicker(RenderEvent& e);
    void drawSmokePuff(RenderEvent& e);
    void drawSmokeSegment(RenderEvent& e, uint32_t bit, int slotIndex);
    void drawRisingSmoke(RenderEvent& e);
    void drawDriftingSmoke(RenderEvent& e);
    void drawSmokeColumn(RenderEvent& e);
    void drawDustRing(RenderEvent& e);
    void drawSprayRing(RenderEvent& e);
    void drawExplosionSmokeTrail(RenderEvent& e);
    // Ground and area.
    void prepareSplash(RenderEvent& e);
    void prepareShockRing(RenderEvent& e);
    void prepareGroundFlame(RenderEvent& e);
    void prepareNapalm(RenderEvent& e);
    void prepareShockDome(RenderEvent& e);
    void prepareClusterExplosion(RenderEvent& e);
    void prepareFlak(RenderEvent& e);
    void drawSplash(RenderEvent& e);
    void drawShockRing(RenderEvent& e);
    void drawGroundFlame(RenderEvent& e);
    void drawNapalm(RenderEvent& e);
    void drawShockDome(RenderEvent& e);
    void drawClusterExplosion(RenderEvent& e);
    void drawFlak(RenderEvent& e);
    bool drawDome(const RenderEvent& e, float angle, float across, float up, SpriteAnimation* texture, int frame,
                  uint32_t colour);
    void addChild(uint32_t flags, float x, float y, float z, float scale, float lifetime, float extent = 0);

    CLClumps* _frames;
    CLSprite* _sprites = nullptr;
    CLDeviceCamera* _camera = nullptr;
    const float* _offset = nullptr;
    CLGun* _gun = nullptr;
    const float* _wind = nullptr;
    SpriteAnimation* _flash = nullptr;
    ModelFrame* _dome = nullptr;
    RenderEvent* _head = nullptr;
    int _count = 0;
    int _requests = 0;
    plat::d3d::LVertex _piece[3] = {};
    uint16_t _pieceIndices[6] = {0, 1, 2, 2, 1, 0};
    plat::d3d::LVertex _cross[8] = {};
    uint16_t _crossIndices[24] = {0, 1, 2, 2, 3, 0, 2, 1, 0, 0, 3, 2, 4, 5, 6, 6, 7, 4, 6, 5, 4, 4, 7, 6};
    static inline int _failAllocations = 0;
    static inline int _failRecords = 0;
    static inline int _driftCounter = 0;
};
