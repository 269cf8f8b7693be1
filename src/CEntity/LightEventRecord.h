#pragma once
// The listener record of a light change (event 23) and of a blink start (event 24).
#include "SimUnit/GameEventRecord.h"

class LightEventRecord : public GameEventRecord {
public:
    static constexpr int kLightSwitched = 23;
    static constexpr int kBlinkStarted = 24;

    LightEventRecord(int eventId, CEntity* subject, int light) : GameEventRecord(eventId, subject), light(light) {}

    int light;
    int on = 0;        // event 23: the on value (or the forced flag)
    int flag = 0;      // event 23: 0 from a plain switch, 1 from a state switch
    float onTime = 0;  // event 24
    float offTime = 0;
};
