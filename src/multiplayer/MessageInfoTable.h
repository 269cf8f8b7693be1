#pragma once
// How the router and the player channels treat each of the 56 game message identifiers.
#include <cstdint>

enum MessageRouting : uint8_t { RouteGame = 0, RouteNone = 1, RouteEntity = 2, RouteScript = 3, RouteWindow = 4 };

struct MessageInfo {
    uint8_t id;
    MessageRouting routing;
    uint8_t transportClass;
    uint8_t priorityClass;
};

class MessageInfoTable {
public:
    static constexpr int kCount = 56;
    // The row of an assigned identifier; null for 56..63 and anything else.
    static const MessageInfo* row(int id);
    // Whether a class of this program carries the identifier (the others are not assigned).
    static bool isAssigned(int id);
};
