// The player's flight controls: stick, throttle and pedal commands of the input object become
// motion inputs. A least form of the cockpit's command rows 1, 4, 5, 6, 9 and 10, so that the
// player flies while the rest of the dispatcher is built.
#include "MCockpit/MCockpit.h"

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"

bool MCockpit::handlePlayerFlightCommand(int id, const GameEventPayload* payload) {
    MMotion* motion = _owner ? _owner->motion() : nullptr;
    if (!motion) return false;
    const float first = payload ? float(payload->word0) : 0.0f, second = payload ? float(payload->word1) : 0.0f;
    MotionInput in;
    switch (id) {
    case 1: in = MotionInput::joystick(second * 0.01f, first * 0.01f); break;
    case 4:
    case 9: in = MotionInput::throttle(first * 0.01f); break;
    case 5: in.type = MotionInput::ThrottleUp; break;
    case 6: in.type = MotionInput::ThrottleDown; break;
    case 10: in = MotionInput::pedals(first * 0.01f); break;
    default: return false;
    }
    in.setTime(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
    motion->handleMotionInput(in);
    return true;
}
