#pragma once
// Every game message id with its wire layout as field widths (text fields as negative widths
// naming their character limit), and an object of the class that carries it, so the tests and
// the fuzz target run the real readers and writers over every id.
#include <memory>
#include <vector>

#include "MCockpit/CockpitMessages.h"
#include "MStatus/ControlMessage.h"
#include "multiplayer/ChannelControlMessage.h"
#include "multiplayer/EntityMessages.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MessageInfoTable.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/ScriptEntryMessage.h"
#include "multiplayer/WaypointEditMessage.h"
#include "multiplayer/WindowMessage.h"

namespace net_test {
// The field widths after the header; -n is a text of at most n characters, kFixed + v a 16-bit
// field holding v.
constexpr int kFixed = 0x10000;
inline std::vector<int> layoutOf(int id) {
    switch (id) {
    case 0: return {16, 16, 16, 16};
    case 1: return {16, 32, 16, 16};
    case 2: return {32};
    case 4: return {kFixed + 3, 31, 31, 31, 31};  // a clock set: the kinds 1 to 4 carry four values
    case 5: return {16, -118, 16};
    case 7: return {16, 16, 16, -109, 22, 22, 22};
    case 3: return {16, 16, 16, 16, 16};
    case 6: return {16, 16, -95, 32, 22, 22, 22, 15, 15, 15, 16, 16, 16};
    case 8: return {32, 32, 22, 22, 22};
    case 10: return {32, 1, 16};
    case 11: return {32, 32, 1};
    case 12: return {32, 1, 22, 22, 22};
    case 20: return {32, 16, 16, 16, 1};
    case 21: return {32, 16};
    case 23: return {32, 22, 22, 22, 10, 10, 10, 25};
    case 26: return {32, 22};
    case 28: return {32, 10, 16, 32};
    case 30: case 31: return {32, 1, 16, 22, 22, 22};
    case 32: return {32, 32, 1, 10};
    case 33: return {16};
    case 34: return {32, 32};
    case 35: case 36: return {32, 32, 16};
    case 38: return {32, 16, 32, 32};
    case 40: return {5};
    case 41: return {32, 32, 32, 5, 5, 1};
    case 42: case 44: return {16, -119, 16};
    case 43: return {16, -117, 16, 16};
    case 45: case 54: return {32, 1};
    case 46: return {-122};
    case 47: return {32, 32, 1, 1};
    case 48: return {32, 32, 10, 10};
    case 49: return {32, 16, 22, 22, 22, 32, 32};
    case 50: return {32, 16, 22, 22, 22, 32};
    case 52: return {32, 16};
    case 53: return {16, 16};
    case 55: return {32, 32, 1, 1, 32};
    default: return {32};  // 9, 29, 39, 51 and the ids that are not assigned: the entity alone
    }
}

// An object of the class that reads the id.
inline std::unique_ptr<NetMessage> messageFor(int id) {
    if (auto m = NetMessageRegistry::create(id)) return m;
    switch (id) {
    case 0: return std::make_unique<ControlMessage>(0, 0, 0, 0, 0);
    case 1: return std::make_unique<PredefinedChatMessage>();
    case 2: return std::make_unique<DataCheckMessage>();
    case 4: return std::make_unique<ChannelControlMessage>();
    case 5: return std::make_unique<GameTextMessage>();
    case 7: return std::make_unique<WaypointEditMessage>();
    case 3: return std::make_unique<WindowMessage>();
    case 10: return std::make_unique<WeaponArmMessage>();
    case 11: return std::make_unique<RadarLockMessage>();
    case 12: return std::make_unique<LaserSpotMessage>();
    case 20: return std::make_unique<RemoteCockpitCommandMessage>();
    case 26: return std::make_unique<MotionValueMessage>();
    case 30: case 31: return std::make_unique<ScenarioScriptMessage>(id);
    case 33: return std::make_unique<ScriptEntryMessage>();
    case 35: return std::make_unique<WingmanCommandMessage>();
    default: {
        auto m = std::make_unique<NetEntityEventMessage>();
        m->setMessageId(id);
        return m;
    }
    }
}
}  // namespace net_test
