// Fuzz target: byte 0 picks the type id (0, 1, 2, 5, 7 or the byte itself), byte 1 the sender
// (0..31); up to 128 further bytes are the message, received by a host and by a client of a
// four-player session. Nothing may crash, and nothing but the host may change what only the
// host decides on the client.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/BitPackBuffer.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "SimUnit/NetMessage.h"
#include "platform/log.h"

namespace {
struct Node {
    explicit Node(int player) {
        m.setSender([](NetMessage&) {});
        m.setNotifier([](int, const std::string&, int) {});
        m.setMissionSelector([](const std::string&) { return true; });
        m.setVersionSource([] { return std::string("1.0"); });
        m.setDataCheckSource([] { return 7u; });
        m.setReceivedMissionPath("/dev/null");
        m.setClock([] { return int64_t(0); });
        m.setInSession(true);
        m.setHost(player == 1);
        m.setLocalPlayer(player);
        for (int p = 1; p <= 4; ++p)
            if (p != player) m.onPlayerJoined(p);
    }
    MultiplayerGameManager m;
};

// What only the host decides, as the client holds it.
std::string hostState(const MultiplayerGameManager& m) {
    uint32_t s[4];
    m.getGameSettings(s);
    std::string out;
    for (uint32_t v : s) out += std::to_string(v) + ",";
    out += std::to_string(m.blueLimit()) + "," + std::to_string(m.greenLimit()) + "," + std::to_string(m.gameLaunched()) +
           std::to_string(m.joiningInProgress()) + std::to_string(m.flightStarted()) +
           std::to_string(m.getHostMissionCount()) + "," + std::to_string(m.blueCount()) + "," +
           std::to_string(m.greenCount()) + std::to_string(m.isInSession()) + std::to_string(m.playerCount());
    for (int p = 1; p <= 4; ++p) out += "," + std::to_string(m.getPlayerSide(p));
    for (int p = 1; p <= 4; ++p) out += "," + m.getPlayerName(p);
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (plat::log::setCapture([](plat::log::Level, const std::string&) {}), true);
    (void)quiet;
    if (size < 2) return 0;
    static constexpr int kIds[] = {0, 1, 2, 5, 7};
    const int typeId = data[0] < 5 ? kIds[data[0]] : data[0] & 63;
    const int sender = data[1] & 31;
    const size_t n = size - 2 > 128 ? 128 : size - 2;
    // Fresh machines each time: what one input leaves must not hide the next one's effect.
    Node host(1), client(2);
    for (Node* node : {&host, &client}) {
        BitPackBuffer b;
        b.loadBytes(data + 2, int(n));
        b.rewind();
        const std::string before = hostState(client.m);
        node->m.receive(b, typeId, sender);
        if (node == &client && sender != 1 && hostState(client.m) != before) std::abort();
    }
    return 0;
}
