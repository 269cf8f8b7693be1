// vexa_mpnode: one player of a multiplayer game without a window, on a loopback address.
//   vexa_mpnode --bind A (--host NAME | --join ADDR) [--name N] [--side Blue|Green]
//               [--mission M] [--players P] [--limits L] [--minutes X] [--dump FILE]
//               [--hostile MIN]
// The host launches once P players are in, sets both side limits to L and selects the mission
// once every side is granted; every node "loads" it at once, reports ready and starts with
// the others. The node prints "flight started", and its dump holds, every 10 s, each player's
// number, name, side and the game's flags, and once more ("t=end") when it leaves. A hostile node sends forgeries from minute MIN of
// its flight. The host ends the game after X minutes of flight; everyone then leaves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommTnet/CommTnet.h"
#include "CommTnet/PlayerChannelSet.h"
#include "MStatus/ControlMessage.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "multiplayer/WindowMessage.h"
#include "platform/log.h"
#include "platform/net.h"
#include "platform/time.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: vexa_mpnode --bind A (--host NAME | --join ADDR) [--name N] [--side Blue|Green] "
                         "[--mission M] [--players P] [--limits L] [--minutes X] [--dump FILE] [--hostile MIN]\n");
    return 2;
}

uint32_t hostOrder(const char* text) {
    uint32_t v = 0;
    return text && TcpIpDriver::parseDotted(text, v) ? v : 0;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int namedPlayers(const MultiplayerGameManager& m) {
    int n = 0;
    for (int p = 1; p <= 16; ++p)
        if ((m.slot(p).number || p == m.localPlayer()) && !m.getPlayerName(p).empty()) ++n;
    return n;
}

void dump(std::FILE* f, const MultiplayerGameManager& m, const std::string& t) {
    if (!f) return;
    for (int p = 1; p <= 16; ++p) {
        const auto& s = m.slot(p);
        if (!s.number && p != m.localPlayer()) continue;
        std::fprintf(f, "t=%s player=%d name=%s side=%d\n", t.c_str(), p, m.getPlayerName(p).c_str(), m.getPlayerSide(p));
    }
    std::fprintf(f, "t=%s players=%d launched=%d flight=%d blue=%d green=%d limits=%d/%d\n", t.c_str(), m.playerCount(),
                 m.gameLaunched(), m.flightStarted(), m.blueCount(), m.greenCount(), m.blueLimit(), m.greenLimit());
    std::fflush(f);
}

// The forgeries of a hostile player: commands only the host gives, commands for other players,
// a header claiming the host, a window message, a chat index beyond the table, a text whose
// count runs past the message.
void forge(PlayerChannelSet& channels, int self) {
    auto sendMsg = [&](NetMessage& m) {
        m.setSender(self);
        BitPackBuffer b;
        m.write(b);
        channels.sendEncoded(b.data(), b.byteLength(), 17, 1);
    };
    for (int command : {9, 19, 53, 29, 30, 52, 51, 59, 60, 17, 48, 33, 39}) {
        ControlMessage m(command, 2, 0, 0, 17);
        sendMsg(m);
    }
    ControlMessage score(22, 2, 99, 0, 17), seat(31, 3, 0, 0, 1), status(36, 30, 0, 0, 17), master(38, 30, 0, 0, 17),
        handover(40, self, 30, 0, 17);
    for (ControlMessage* m : {&score, &seat, &status, &master, &handover}) sendMsg(*m);
    GameTextMessage name(GameTextMessage::kNameAssigned, 17, "Mallory", 2), mission(GameTextMessage::kMissionName, 17, "Evil", 0);
    sendMsg(name);
    sendMsg(mission);
    PredefinedChatMessage chat(40, 0, 0, 0, 17);
    sendMsg(chat);
    WindowMessage window(0x0010, 0, 0, 17);
    sendMsg(window);
    // Written by hand: a chat text whose count claims 0xFFFF bits. (A header naming the host
    // cannot leave: the channels stamp the sender.)
    BitPackBuffer t;
    t.writeInt5(uint32_t(self)).writeBool(0).writeInt6(GameTextMessage::kTypeId);
    t.writeInt16(GameTextMessage::kChat).writeInt16(0xFFFF).writeInt16(0x4141);
    channels.sendEncoded(t.data(), t.byteLength(), 17, 1);
}
}  // namespace

int main(int argc, char** argv) {
    const char *bind = nullptr, *host = nullptr, *join = nullptr, *dumpFile = nullptr;
    std::string name = "Pilot", side = "Blue", mission = "Multi16";
    int players = 2, limits = 8;
    double minutes = 1.0, hostile = -1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--bind" && more) bind = argv[++i];
        else if (a == "--host" && more) host = argv[++i];
        else if (a == "--join" && more) join = argv[++i];
        else if (a == "--name" && more) name = argv[++i];
        else if (a == "--side" && more) side = argv[++i];
        else if (a == "--mission" && more) mission = argv[++i];
        else if (a == "--players" && more) players = std::atoi(argv[++i]);
        else if (a == "--limits" && more) limits = std::atoi(argv[++i]);
        else if (a == "--minutes" && more) minutes = std::atof(argv[++i]);
        else if (a == "--dump" && more) dumpFile = argv[++i];
        else if (a == "--hostile" && more) hostile = std::atof(argv[++i]);
        else return usage();
    }
    if (!hostOrder(bind) || !host == !join || players < 1 || players > 16 || minutes <= 0 || minutes > 60 ||
        (side != "Blue" && side != "Green"))
        return usage();
    plat::net::setLocalAddress(__builtin_bswap32(hostOrder(bind)));
    plat::log::setCapture([](plat::log::Level, const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
    });

    CommSettings settings;
    CommTnet comm(settings, std::make_unique<TransportLibrary>(std::make_unique<TcpIpDriver>(hostOrder(bind))));
    PlayerChannelSet channels;
    NetMessageRouter router;
    MultiplayerGameManager game;
    theNetMessageRouter = &router;
    theMultiplayerGameManager = &game;
    channels.setListener(&router);
    channels.setComm(&comm);
    comm.setChannels(&channels);
    router.setChannels(&channels);

    bool over = false, flying = false, ended = false, endDumped = false;
    std::FILE* dumpOut = nullptr;
    int64_t flightStartMs = 0;
    const auto nowMs = [] { return plat::time::highResNs() / 1000000; };
    CommNotices notices;
    notices.setInSession = [&](bool on) {
        channels.setInSession(on);
        game.setInSession(on);
    };
    notices.setHost = [&](bool on) {
        channels.setHost(on);
        game.setHost(on);
    };
    notices.joinFailed = [&] {
        say("join failed");
        over = true;
    };
    notices.sessionLost = [&](bool) { game.requestLocalEnd(false); };
    notices.playerLeft = [&](int p) {
        // The others leave once the host has ended the game, and their going can be read here
        // before the host's end: the closing list is the one they left.
        if (flying && !endDumped && !game.isHost()) {
            dump(dumpOut, game, "end");
            endDumped = true;
        }
        router.playerRemoved(p);
        if (game.isHost()) game.requestPlayerDrop(p);
        else game.onPlayerLeft(p);
    };
    comm.setNotices(notices);
    game.setNotifier([&](int code, const std::string& text, int) {
        switch (code) {
        case MultiplayerGameManager::kChooseFormation: game.reportReadyToFly(); break;
        case MultiplayerGameManager::kFlightStarted:
            say("flight started");
            flying = true;
            flightStartMs = nowMs();
            break;
        case MultiplayerGameManager::kGameEndedInFlight:
        case MultiplayerGameManager::kGameEnded:
            say("game ended by the host");
            over = true;
            break;
        case MultiplayerGameManager::kHostLeft:
        case MultiplayerGameManager::kLastClientLeft:
        case MultiplayerGameManager::kLocalEnd:
        case MultiplayerGameManager::kLocalEndWithResult: over = true; break;
        case MultiplayerGameManager::kCheckFailed: say("check failed"); break;
        case MultiplayerGameManager::kTransferFailed: say("transfer failed"); break;
        default: (void)text; break;
        }
    });
    // Loading is immediate here: the host sends the mission, then everyone reports it loaded.
    game.setMissionSelector([&](const std::string& m) {
        say("mission " + m);
        if (game.isHost()) game.sendSelectedMission(m, MultiplayerGameManager::kEveryPlayer);
        game.onMissionLoaded();
        return true;
    });
    game.setPlayerName(name);

    if (!comm.init(3)) {
        std::fprintf(stderr, "vexa_mpnode: the transport did not start\n");
        return 1;
    }
    if (host) {
        comm.setSessionName(host);
        if (!comm.hostSession()) {
            std::fprintf(stderr, "vexa_mpnode: could not host %s\n", host);
            return 1;
        }
        say(std::string("hosting ") + host);
    } else {
        comm.update();
        if (!comm.joinSessionDirect(join)) return usage();
        comm.setAutoJoin(true);
    }

    dumpOut = dumpFile ? std::fopen(dumpFile, "w") : nullptr;
    const int64_t start = nowMs();
    int64_t lastUpdate = start, lastDump = start;
    bool launched = false, forged = false;
    // A hard bound: the lobby and the flight, plus a minute of grace.
    const int64_t deadline = start + int64_t((minutes + 3.0) * 60000.0);
    while (!over && nowMs() < deadline) {
        comm.pump(10);
        channels.perFrame();
        game.update();
        const int64_t now = nowMs();
        if (now - lastUpdate > 600) {
            lastUpdate = now;
            comm.update();
        }
        // The host launches once every player is in and named, as a host at the lobby screen
        // would: the launch closes the session, so a joiner still in its handshake then is shut
        // out while the host already counts it.
        if (game.isHost() && !launched && game.playerCount() >= players && players > 1 &&
            namedPlayers(game) >= players) {
            launched = true;
            game.launchGame();
            game.setBlueLimit(limits);
            game.setGreenLimit(limits);
            say("launched with " + std::to_string(game.playerCount()) + " players");
        }
        // Every name is settled before the sides are chosen (the host limits them after launch).
        if (!over && game.gameLaunched() && game.blueLimit() > 0 && game.greenLimit() > 0 && !game.sideChosen()) {
            if (!game.selectSide(mission, side)) say("side " + side + " refused");
        }
        if (flying && hostile >= 0 && !forged && now - flightStartMs >= int64_t(hostile * 60000.0)) {
            forged = true;
            forge(channels, game.localPlayer());
            say("forgeries sent");
        }
        if (flying && game.isHost() && !ended && now - flightStartMs >= int64_t(minutes * 60000.0)) {
            ended = true;
            dump(dumpOut, game, "end");
            // The end of the game goes out before this machine leaves.
            game.endGame();
            for (int i = 0; i < 100; ++i) {
                channels.perFrame();
                comm.pump(10);
            }
            game.sendLeave();
            over = true;
        }
        if (now - lastDump >= 10000) {
            lastDump = now;
            dump(dumpOut, game, std::to_string((now - start) / 1000));
        }
    }
    if (!ended && !endDumped) dump(dumpOut, game, "end");
    if (dumpOut) std::fclose(dumpOut);
    say("left the game");
    theNetMessageRouter = nullptr;
    theMultiplayerGameManager = nullptr;
    comm.connectionShutdown();
    comm.callShutdown();
    return 0;
}
