#pragma once
// The render events: short-lived effects at a world position (explosions, fire, smoke,
// splashes, flashes). Until their components are drawn the list keeps no event: requests are
// taken and answered, nothing is aged, handed to the display list or drawn.
#include <cstdint>

class CLClumps;
struct ModelFrame;
struct SpriteAnimation;
struct LightEntry;
struct DisplayListEntry;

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

class CLEventList {
public:
    // The frame store is where the dome goes back to when the list ends.
    explicit CLEventList(CLClumps* frames = nullptr) : _frames(frames) {}
    ~CLEventList();
    CLEventList(const CLEventList&) = delete;
    CLEventList& operator=(const CLEventList&) = delete;
    // False only when the event cannot be kept.
    bool addEvent(const RenderEventRequest& request);
    void ageEvents() {}
    void removeAllEvents() { _count = 0; }
    void removeEventsOf(const ModelFrame* frame);
    // Entries written into the display list's room.
    int addEventsToDisplayList(DisplayListEntry* entries, int room);
    int addEventLights(LightEntry* lights, int room);
    void drawEvent(const DisplayListEntry& entry);
    void setFlashAnimation(SpriteAnimation* animation) { _flash = animation; }
    void setDome(ModelFrame* dome) { _dome = dome; }
    ModelFrame* dome() const { return _dome; }
    int count() const { return _count; }
    // Requests taken since the list was made.
    int requests() const { return _requests; }

private:
    CLClumps* _frames;
    SpriteAnimation* _flash = nullptr;
    ModelFrame* _dome = nullptr;
    int _count = 0;
    int _requests = 0;
};
