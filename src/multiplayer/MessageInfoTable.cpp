/*
 * Gives a game message identifier its routing and its transport and priority classes from a table
 * built at compile time, and tells separately whether the identifier is assigned.
 */
#include "multiplayer/MessageInfoTable.h"

#include <array>
#include <cstddef>

namespace {
constexpr MessageInfo rowFor(int id) {
    MessageRouting r = RouteEntity;
    uint8_t p = 1;
    if ((id >= 0 && id <= 2) || (id >= 5 && id <= 7)) r = RouteGame;
    else if (id == 3) r = RouteWindow;
    else if (id == 4) { r = RouteNone; p = 0; }
    else if (id == 33) r = RouteScript;
    else if (id == 42 || id == 43) { r = RouteGame; p = 4; }
    else if (id == 15) p = 5;
    else if (id == 17 || (id >= 20 && id <= 24)) p = 2;
    else if (id == 25 || id == 26) p = 3;
    else if ((id >= 37 && id <= 41) || (id >= 44 && id <= 54)) p = 4;
    return MessageInfo{uint8_t(id), r, 1, p};
}

constexpr auto kRows = [] {
    std::array<MessageInfo, MessageInfoTable::kCount> rows{};
    for (int i = 0; i < MessageInfoTable::kCount; ++i) rows[std::size_t(i)] = rowFor(i);
    return rows;
}();
}  // namespace

const MessageInfo* MessageInfoTable::row(int id) {
    return id >= 0 && id < kCount ? &kRows[std::size_t(id)] : nullptr;
}

// A row does not prove this: row(22) returns an entity row of priority class 2, yet 22 is not
// assigned, so a caller that cares must ask here as well.
bool MessageInfoTable::isAssigned(int id) {
    return id >= 0 && id < kCount && !(id >= 13 && id <= 19) && id != 22 && id != 24 && id != 25 && id != 27 && id != 37;
}
