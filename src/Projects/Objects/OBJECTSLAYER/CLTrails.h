#pragma once
// Smoke and vapour trails behind moving objects. Until trails are drawn no trail is made: the
// list stays empty, and the per-frame and per-mission operations have nothing to do.
#include <cstdint>

struct Trail;
struct LightEntry;

class CLTrails {
public:
    void setUpTrailTypes() {}
    Trail* createTrail(int type, float x, float y, float z);
    bool addPoint(Trail* trail, float x, float y, float z);
    // The trails left; null releases all of them.
    int releaseTrail(Trail* trail);
    bool getTrailOldestPointPos(Trail* trail, float* x, float* y, float* z, int n);
    void update() {}
    void emitTrailEvents() {}
    int addTrailLights(LightEntry* lights, int room);
    // False when there is no trail.
    bool drawTrails();
    bool isTrail(const Trail* trail) const;
    int count() const { return _count; }

private:
    int _count = 0;
};
