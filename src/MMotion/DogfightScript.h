#pragma once
// The timed manoeuvres of the chasing motions: an entry says how the speed, the height and the
// steering change and for how long; a script is ten entries. The smart chase flies one table of
// five scripts, the dogfight one table per dogfight state (attack, evade).
#include "kernel/Pose.h"

enum DogfightVelocityMode { DVM_CONSTVEL = 1, DVM_REACHVEL = 2, DVM_REACHTGTVEL = 3 };
enum DogfightAltitudeReference { DAHM_ALTMODE = 1, DAHM_HATMODE = 2 };
enum DogfightAltitudeMode { DAM_CONSTALT = 1, DAM_REACHALT = 2, DAM_REACHTGTALT = 3 };
enum DogfightSteerMode {
    DSM_CONSTAZIM = 1,
    DSM_REACHAZIM = 2,
    DSM_TURNTOPOINT = 3,
    DSM_CIRCLE = 4,
    DSM_DOGCHASE = 5,
    DSM_RUNAWAY = 6,  // the dogfight's own
};

struct DogfightScriptEntry {
    DogfightScriptEntry() = default;
    DogfightScriptEntry(int velocityMode, int altitudeReference, int altitudeMode, int steer, float speed,
                        float speedChangeTime, float altitude, float azimuth, float circleFactor, const Pose& point,
                        float duration)
        : _velMode(velocityMode), _altHatMode(altitudeReference), _altMode(altitudeMode), _steerMode(steer),
          speed(speed), speedChangeTime(speedChangeTime), altitude(altitude), azimuth(azimuth),
          circleFactor(circleFactor), point(point), duration(duration), valid(1) {}

    int _velMode = DVM_CONSTVEL;
    int _altHatMode = DAHM_ALTMODE;
    int _altMode = DAM_CONSTALT;
    int _steerMode = DSM_CONSTAZIM;
    float speed = 0.0f;
    float speedChangeTime = 0.0f;
    float altitude = 0.0f;
    float azimuth = 0.0f;       // radians from +y toward +x
    float circleFactor = 0.0f;  // in minimum turn radii; negative turns left
    Pose point;
    float duration = 0.0f;
    int valid = 0;
};

class DogfightScript {
public:
    static constexpr int kEntries = 10;

    // Indices outside 0..9 read (and write) the nearest entry.
    DogfightScriptEntry& entry(int i);
    void setEntryCount(int n) { _count = n; }
    int entryCount() const { return _count; }

private:
    DogfightScriptEntry _entries[kEntries];
    int _count = 0;
};

// The tables; each is filled on first use and never changes afterwards.
struct DogfightScriptTable {
    static constexpr int kScripts = 5;
    DogfightScript scripts[kScripts];
    bool filled = false;
    DogfightScript& operator[](int i);
};

DogfightScriptTable& chaseScripts();
DogfightScriptTable& attackScripts();
DogfightScriptTable& evadeScripts();
