// vexa_netnode: one transport node on a loopback address, for tests and by hand.
//   vexa_netnode --bind A [--host N | --join H | --search --target H] [--game G] [--name T]
//                [--send N] [--players P] [--seconds S]
// Prints one line per session found, player added, join, mesh complete and unit received.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "CommTnet/CommTnet.h"
#include "CommTnet/PlayerChannelSet.h"
#include "platform/net.h"
#include "platform/time.h"

namespace {
// Gets each unit the channel set delivers to this node, and flushes after every line so that a
// test reading through a pipe sees it at once.
struct Printer : ChannelListener {
    int received = 0;
    void receive(const uint8_t* bytes, int length, int sender) override {
        ++received;
        // The first two bytes are the header that the send loop in main fills in, so the text
        // starts at the third. A unit of two bytes or fewer gives an empty string instead of a
        // negative length.
        std::string text(reinterpret_cast<const char*>(bytes + 2), size_t(length > 2 ? length - 2 : 0));
        std::printf("unit received from player %d: %s\n", sender, text.c_str());
        std::fflush(stdout);
    }
    void playerAdded(int player) override {
        std::printf("player added: %d\n", player);
        std::fflush(stdout);
    }
};

int usage() {
    std::fprintf(stderr, "usage: vexa_netnode --bind A [--host N | --join H | --search --target H] [--game G] [--name T] "
                         "[--send N] [--players P] [--seconds S]\n");
    return 2;
}

uint32_t hostOrder(const char* text) {
    uint32_t v = 0;
    return TcpIpDriver::parseDotted(text, v) ? v : 0;
}
}  // namespace

int main(int argc, char** argv) {
    const char *bind = nullptr, *host = nullptr, *join = nullptr, *target = nullptr, *game = nullptr, *name = nullptr;
    bool search = false;
    int send = 0, players = 0;
    double seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value matches only when another argument follows, so a trailing
        // "--bind" falls through to the usage text.
        const bool more = i + 1 < argc;
        if (a == "--bind" && more) bind = argv[++i];
        else if (a == "--host" && more) host = argv[++i];
        else if (a == "--join" && more) join = argv[++i];
        else if (a == "--target" && more) target = argv[++i];
        else if (a == "--game" && more) game = argv[++i];
        else if (a == "--name" && more) name = argv[++i];
        else if (a == "--send" && more) send = std::atoi(argv[++i]);
        else if (a == "--players" && more) players = std::atoi(argv[++i]);
        else if (a == "--seconds" && more) seconds = std::atof(argv[++i]);
        else if (a == "--search") search = true;
        else return usage();
    }
    // atoi and atof give 0 for text that is not a number, so "--seconds abc" is refused here. The
    // limit of 600 keeps the millisecond count in the main loop well inside 32 bits.
    if (!bind || !hostOrder(bind) || (host && join) || seconds <= 0 || seconds > 600) return usage();
    // The platform layer takes the address with its bytes swapped compared with what TcpIpDriver
    // takes below. Both come from the same --bind text and must stay in step.
    plat::net::setLocalAddress(__builtin_bswap32(hostOrder(bind)));

    CommSettings settings;  // defaults: a tool reads no settings file
    CommTnet comm(settings, std::make_unique<TransportLibrary>(std::make_unique<TcpIpDriver>(hostOrder(bind))));
    PlayerChannelSet channels;
    Printer printer;
    channels.setListener(&printer);
    // The two objects point at each other: units go out through comm and come back through
    // channels to the printer. Both links are in place before init starts the transport.
    channels.setComm(&comm);
    comm.setChannels(&channels);
    bool hosting = false;
    CommNotices notices;
    // comm tells the channel set about session and host changes only through these callbacks,
    // which capture channels by reference.
    notices.setInSession = [&](bool on) { channels.setInSession(on); };
    notices.setHost = [&](bool on) { channels.setHost(on); };
    notices.joinFailed = [] { std::printf("join failed\n"); std::fflush(stdout); };
    notices.sessionLost = [](bool) { std::printf("session lost\n"); std::fflush(stdout); };
    notices.playerLeft = [&](int p) {
        std::printf("player left: %d\n", p);
        std::fflush(stdout);
        channels.removePlayer(p);
    };
    comm.setNotices(notices);
    comm.onLog = [](const char* line) {
        int code = 0;
        // Only log lines that start with MPE_ERROR and carry a number are shown; "MPE_ERROR 5"
        // prints "refused 5".
        if (std::sscanf(line, "MPE_ERROR %d", &code) == 1) {
            std::printf("refused %d\n", code);
            std::fflush(stdout);
        }
    };
    if (!comm.init(3)) {
        std::fprintf(stderr, "vexa_netnode: the transport did not start\n");
        return 1;
    }
    if (game) comm.library().setJoinGameName(game);
    if (name) comm.library().setOwnName(name);
    if (host) {
        comm.setSessionName(host);
        if (!comm.hostSession()) {
            std::fprintf(stderr, "vexa_netnode: could not host %s\n", host);
            return 1;
        }
        hosting = true;
        std::printf("hosting %s\n", discoveryName(CommTnet::kGameName, host).c_str());
        std::fflush(stdout);
    } else if (join) {
        comm.update();
        // A true result only means that the attempt was accepted. The loop reports the join itself
        // once inSession holds.
        if (!comm.joinSessionDirect(join)) return usage();
        comm.setAutoJoin(true);
    } else if (search) {
        comm.update();
        NetAddress t;
        if (target && comm.library().parseAddressText(target, t)) comm.library().setQueryTarget(true, t);
    }

    // Names already printed, so a session is announced once even if its row empties and fills
    // again.
    std::set<std::string> found;
    bool joinedShown = false;
    int meshShown = 0, sent = 0;
    const uint32_t start = plat::time::tickMs();
    uint32_t lastUpdate = start;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms. Time is the only way out of the loop, so a failed join or lost session still runs to
    // the end and exits with 0.
    while (plat::time::tickMs() - start < uint32_t(seconds * 1000)) {
        comm.pump(10);
        channels.perFrame();
        if (plat::time::tickMs() - lastUpdate > 600) {
            lastUpdate = plat::time::tickMs();
            comm.update();
        }
        for (int i = 0; i < CommTnet::kRows; ++i) {
            const SessionRow& r = comm.row(i);
            if (r.inUse() && found.insert(r.name).second) {
                std::printf("found %s\n", discoveryName(CommTnet::kGameName, r.name).c_str());
                std::fflush(stdout);
            }
        }
        if (!hosting && comm.inSession() && !joinedShown) {
            joinedShown = true;
            std::printf("joined as player %d of %d\n", comm.localPlayerNumber(), comm.localPlayerCount());
            std::fflush(stdout);
        }
        // the mesh is complete when every known player's connection carries game data
        const TransportLibrary& lib = comm.library();
        int known = 0;
        // Starts from the session state and is cleared by any other player whose connection is not
        // in data mode. The node's own entry counts as known but needs no data mode.
        bool complete = comm.inSession();
        for (int i = 0; i < 16; ++i) {
            const PlayerConnection* p = lib.player(i);
            if (!p || !p->inUse) continue;
            ++known;
            if (!p->isSelf && !p->dataMode) complete = false;
        }
        // A lone node is no mesh. Remembering the last printed size gives one line for each
        // change, such as 2 and then 3.
        if (complete && known > 1 && known != meshShown) {
            meshShown = known;
            std::printf("mesh complete: %d players\n", known);
            std::fflush(stdout);
        }
        // Without --players two nodes are enough, this one included. All units go out in one
        // burst, and sent then equals send, so the burst is not repeated.
        if (send > sent && complete && known >= (players ? players : 2)) {
            for (; sent < send; ++sent) {
                uint8_t m[64];
                // n leaves out the terminator: "unit 1" gives 6, so 8 bytes are sent with the
                // header and the receiver rebuilds the text from the length.
                const int n = std::snprintf(reinterpret_cast<char*>(m + 2), sizeof m - 2, "unit %d", sent + 1);
                m[0] = 0;  // header: sender (stamped), no system flag, identifier 0
                m[1] = 0;
                channels.sendEncoded(m, n + 2, 17, 0);
            }
        }
    }
    comm.connectionShutdown();
    comm.callShutdown();
    return 0;
}
