// vexa_mpnode: one player of a multiplayer game without a window, on a loopback address.
//   vexa_mpnode --bind A (--host NAME | --join ADDR) [--root DIR] [--name N] [--side Blue|Green]
//               [--mission M] [--players P] [--limits L] [--minutes X] [--dump FILE]
//               [--fly orbit[:R]] [--fire MIN] [--hostile MIN] [--record]
// The program's session and frame without the window: the simulation, the session thread and
// the game manager of the run tree DIR (default: the working folder). The host launches once P
// players are in, sets both side limits to L and selects the mission once every side is
// granted; every node loads it, takes a seat of its side, reports ready and starts with the
// others ("flight started"). With --fly the own aircraft orbits R metres (default 3000) to its
// right; with --fire it fires at the nearest aircraft of another side within 20 km every 10 s
// from minute MIN. The dump holds, every 10 s of simulation time, every seat's aircraft
// (master, seat, control and life status, pose) and the scores, every 10 s of wall time each
// player's number, name and side and the game's flags, and these once more ("t=end") when the
// game ends. A hostile node sends forgeries from minute MIN of its flight and every 10 s after:
// commands only the host gives, other players' seats, scores and aircraft, fields out of range
// and frames cut short; 20 s in it floods the host with 10,000 of them a second for 10 s
// ("flood from <ms> to <ms>"). Every node says its resident memory each minute of its flight
// ("memory minute=M rss=KB"); the host its frames' times each second ("frames at=<ms> ..."),
// the pass of network, game and simulation without the wait. With --record the host records
// the flight into resource\recorder\lastMission.rec ("recorded ..."). The host ends the
// game after X minutes of flight; everyone then leaves, printing its share of a processor and
// its bytes per second over the flight ("figures ..."), and what its frame (network, game and
// simulation) cost after the flight's first 5 s: processor time per pass and, in a build that
// counts them, heap allocations per pass ("frame ..."). A joiner the host refuses prints why
// ("join refused: ...") and ends, or joins again when the host was taking in another player.
//   vexa_mpnode --replay REC --against DUMP [--root DIR] [--samples N]
// opens the host's recording REC in the playback engine, flies its mission and steps it to N
// (default 20) of the 10 s marks of the host's dump DUMP, forward, then backward, then forward
// again from the start: at each the replayed aircraft are compared with the dump's poses
// ("replay forward|backward|again: ...") and the two forward passes with each other. Ends 0
// when every aircraft of the dump was found at every sample.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <time.h>
#include <filesystem>
#include <vector>
#include <string>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "CommTnet/CommTnet.h"
#include "CommTnet/NetSessionThread.h"
#include "CommTnet/PlayerChannelSet.h"
#include "CommTnet/SessionHandshake.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MMotion/MMotion.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "Weapons/WeaponMotionParams.h"
#include "app/ShellFacades.h"
#include "app/SimSession.h"
#include "autopilot/Autopilot.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/MultiplayerSessionLink.h"
#include "multiplayer/NetMessageRouter.h"
#include "multiplayer/PlayerAircraftMessage.h"
#include "multiplayer/StatusMessages.h"
#include "multiplayer/WindowMessage.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/net.h"
#include "platform/sys.h"
#include "platform/time.h"

// Heap allocations so far, in a build that links the counting allocator (the host-frame
// benchmark's node); absent otherwise.
long allocationCount() __attribute__((weak));

namespace {
int usage() {
    std::fprintf(stderr, "usage: vexa_mpnode --bind A (--host NAME | --join ADDR) [--name N] [--side Blue|Green] "
                         "[--root DIR] [--mission M] [--players P] [--limits L] [--minutes X] [--dump FILE] "
                         "[--fly orbit[:R]] [--fire MIN] [--hostile MIN] [--record]\n"
                         "       vexa_mpnode --replay REC --against DUMP [--root DIR] [--samples N]\n");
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

// Every seat's aircraft and every player's score at simulation time `at` (the dump's 10 s
// mark): the pose is the aircraft's at the mark, as this machine has it, and the wall clock
// shows when the mark was taken here.
void dumpAircraft(std::FILE* f, const MultiplayerGameManager& m, long mark, double at) {
    if (!f) return;
    const int self = m.localPlayer();
    const long long wallMs = (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(f, "t=%ld self=%d at=%.4f wall=%lld\n", mark, self, at, wallMs);
    for (const auto& [key, seat] : m.seats()) {
        CEntity* e = seat.entityId ? EntityRegistry::findByPackedId(seat.entityId) : nullptr;
        if (!e || !e->descriptor()) continue;
        const EntityNetControl* net = e->netControl();
        const int master = !net ? 0 : net->isLocal() ? self : net->controller();
        const MStatus* st = e->status();
        Pose p;
        if (e->motion()) p = e->motion()->getLocation(SimTime(double(mark)));
        std::fprintf(f,
                     "t=%ld aircraft=%s id=%u seat=%d player=%d master=%d control=%d life=%d x=%.1f y=%.1f z=%.1f "
                     "hdg=%.2f pitch=%.2f roll=%.2f motion=%d v=%.1f\n",
                     mark, e->descriptor()->name() ? e->descriptor()->name() : "?", seat.entityId, key, seat.player,
                     master, st ? st->controlStatus() : -1, st ? st->lifeStatus() : -1, p.position.x, p.position.y,
                     p.position.z, p.angles.yaw.value() * 57.29578f, p.angles.pitch.value() * 57.29578f,
                     p.angles.roll.value() * 57.29578f, e->motion() ? e->motion()->currentMotionType() : -1,
                     e->motion() ? e->motion()->speed(SimTime(double(mark))) : 0.0f);
    }
    for (int p = 1; p <= 16; ++p)
        if (m.slot(p).number || p == self)
            std::fprintf(f, "t=%ld score player=%d kills=%d deaths=%d\n", mark, p, m.playerKills(p), m.playerDeaths(p));
    std::fflush(f);
}

// The own aircraft circles a point `radius` metres to the right of its heading, at its height.
bool startOrbit(CEntity* e, float radius, double now) {
    MMotion* m = e ? e->motion() : nullptr;
    Autopilot* ap = m ? m->autopilot() : nullptr;
    if (!ap) return false;
    const SimTime t(now);
    m->flightCommand(14, nullptr, nullptr);
    if (ap->activeLoop() != &ap->orbitLoop) return false;
    const Pose here = m->getLocation(t);
    const float h = here.angles.yaw.value();
    const Vec3 centre(here.position.x + radius * std::cos(h), here.position.y - radius * std::sin(h), here.position.z);
    FlyToPointCL& loop = ap->orbitLoop;
    loop.targetSpeed = 170.0f;
    loop.maxBank = 1.0f;
    loop.orbitRadius = radius;
    loop.orbitSide = 1;
    loop.initWithPose(t, m, Pose(centre, EulerAngles()), nullptr, nullptr);
    loop.start(t);
    return true;
}

// A missile (radar, else heat) at the nearest live aircraft of another side within 20 km.
std::string fireAtNearest(const MultiplayerGameManager& m, CEntity* own, double now) {
    if (!own || !own->cockpit() || !own->motion() || !own->status() || !own->status()->isAliveAndControlled()) return {};
    const Vec3 at = own->motion()->getPosition(SimTime(now));
    CEntity* best = nullptr;
    float bestDistance = 20000.0f;
    for (const auto& [key, seat] : m.seats()) {
        CEntity* e = seat.entityId ? EntityRegistry::findByPackedId(seat.entityId) : nullptr;
        if (!e || e == own || !e->motion() || !e->status() || !e->status()->isAliveAndControlled()) continue;
        if (e->descriptor()->side == own->descriptor()->side) continue;
        const float d = vec3Distance(at, e->motion()->getPosition(SimTime(now)));
        if (d < bestDistance) best = e, bestDistance = d;
    }
    if (!best) return {};
    Sms* sms = own->cockpit()->getSms();
    if (!sms->selectWeaponCategory(350, 1, 0) && !sms->selectWeaponCategory(360, 1, 0)) return {};
    sms->fireSelectedWeapon(best);
    return best->descriptor()->name() ? best->descriptor()->name() : "?";
}

// The forgeries of a hostile player: commands only the host gives, commands for other players'
// seats and aircraft, a header claiming the host, a window message, a chat index beyond the
// table, a tanker for its own seat, a text whose count runs past the message.
void forge(PlayerChannelSet& channels, const MultiplayerGameManager& game) {
    const int self = game.localPlayer();
    auto sendMsg = [&](NetMessage& m, int sender) {
        m.setSender(sender);
        BitPackBuffer b;
        m.write(b);
        channels.sendEncoded(b.data(), b.byteLength(), 17, 1);
    };
    for (int command : {9, 19, 53, 29, 30, 52, 51, 59, 60, 17, 48, 33, 39}) {
        ControlMessage m(command, 2, command == 19 ? 0x7FFF : 0, 0, 17);
        sendMsg(m, self);
    }
    // The channels stamp the sender: a header naming the host ends nothing.
    ControlMessage asHost(9, 0, 0, 0, 17);
    sendMsg(asHost, 1);
    // The players wronged are others: the hostile node may itself be player 2 or 3.
    const int first = self == 2 ? 4 : 2, second = self == 3 ? 5 : 3;
    const int seat3 = game.getSeatOfPlayer(second) >= 0 ? game.getSeatOfPlayer(second) : 30;
    ControlMessage score(22, first, 99, 0, 17), seat(31, second, seat3, 0, 1), status(36, seat3, 0, 0, 17),
        master(38, seat3, 0, 0, 17), handover(40, self, seat3, 0, 17);
    for (ControlMessage* m : {&score, &seat, &status, &master, &handover}) sendMsg(*m, self);
    if (CEntity* two = game.getEntityOfPlayer(first)) {
        const uint32_t id = packedIdOf(two);
        EntityStateMessage pose;
        pose.setEntityId(id);
        pose.setState(1000.0f, 1000.0f, 100.0f, 0.0f, 0.0f, 0.0f,
                      theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
        sendMsg(pose, self);
        DamageMessage damage(id, 100.0f, 10, 0);
        sendMsg(damage, self);
    }
    PlayerAircraftMessage tanker;
    tanker.set(self, "Tanker747", 0);
    sendMsg(tanker, self);
    GameTextMessage name(GameTextMessage::kNameAssigned, 17, "Mallory", 2), mission(GameTextMessage::kMissionName, 17, "Evil", 0);
    sendMsg(name, self);
    sendMsg(mission, self);
    PredefinedChatMessage chat(40, 0, 0, 0, 17);
    sendMsg(chat, self);
    WindowMessage window(0x0010, 0, 0, 17);
    sendMsg(window, self);
    // Written by hand: a chat text whose count claims 0xFFFF bits.
    BitPackBuffer t;
    t.writeInt5(uint32_t(self)).writeBool(0).writeInt6(GameTextMessage::kTypeId);
    t.writeInt16(GameTextMessage::kChat).writeInt16(0xFFFF).writeInt16(0x4141);
    channels.sendEncoded(t.data(), t.byteLength(), 17, 1);
    // Fields out of range: a command past the table, a seat and a player that do not exist, a
    // text kind of no meaning, poses and damage no aircraft can have, for every other seat.
    ControlMessage past(250, 0, 0, 0, 17), noSeat(31, self, 0x7FFF, 0, 1), noPlayer(22, 31, 1, 0, 1);
    for (ControlMessage* m : {&past, &noSeat, &noPlayer}) sendMsg(*m, self);
    GameTextMessage odd(0x7FFF, 17, "Nonsense", 31);
    sendMsg(odd, self);
    for (const auto& [key, s] : game.seats()) {
        if (s.player == self || !s.entityId) continue;
        EntityStateMessage far;
        far.setEntityId(s.entityId);
        far.setState(1.0e30f, -1.0e30f, std::nanf(""), 1.0e9f, -1.0e9f, 0.0f, 1.0e12);
        sendMsg(far, self);
        DamageMessage ruin(s.entityId, 1.0e9f, 255, s.entityId);
        sendMsg(ruin, self);
    }
    // Frames cut short: a state message without its tail, a header alone, a single byte.
    if (!game.seats().empty()) {
        EntityStateMessage pose;
        pose.setEntityId(game.seats().begin()->second.entityId);
        pose.setState(1000.0f, 1000.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0);
        pose.setSender(self);
        BitPackBuffer b;
        pose.write(b);
        for (int cut : {b.byteLength() / 2, 2, 1})
            if (cut > 0 && cut < b.byteLength()) channels.sendEncoded(b.data(), cut, 17, 1);
    }
}

// One message of the flood to the host: forgeries of the kinds above in turn.
void floodOne(PlayerChannelSet& channels, const MultiplayerGameManager& game, int k) {
    const int self = game.localPlayer();
    BitPackBuffer b;
    switch (k % 4) {
    case 0: {
        ControlMessage m(22, self == 2 ? 4 : 2, 99, 0, 1);
        m.setSender(self);
        m.write(b);
        break;
    }
    case 1: {
        ControlMessage m(9, 0, 0, 0, 1);
        m.setSender(self);
        m.write(b);
        break;
    }
    default: {
        uint32_t id = 0;
        for (const auto& [key, s] : game.seats())
            if (s.player != self && s.entityId) id = s.entityId;
        EntityStateMessage pose;
        pose.setEntityId(id);
        pose.setState(1000.0f, 1000.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0);
        pose.setSender(self);
        pose.write(b);
        if (k % 4 == 3) {  // cut short
            channels.sendEncoded(b.data(), std::max(1, b.byteLength() / 2), 1, 1);
            return;
        }
        break;
    }
    }
    channels.sendEncoded(b.data(), b.byteLength(), 1, 1);
}

// The resident memory of this process in kB (0 when unknown).
long residentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

long long epochMs() {
    return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The bytes this machine's channels have sent and received.
void traffic(const PlayerChannelSet& channels, uint64_t& sent, uint64_t& received) {
    sent = received = 0;
    for (int p = 1; p <= 16; ++p) {
        sent += channels.channel(p).link.bytesSent;
        received += channels.channel(p).link.bytesReceived;
    }
}

// This thread's processor time: a frame's cost whatever else shares the processor.
int64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The frames' costs once the flight has settled: count, sum, worst, a histogram of 0.05 ms
// steps for the 99th percentile, and the heap allocations they made. Fixed in size, so that
// measuring allocates nothing.
struct FrameCosts {
    static constexpr int kBuckets = 400;
    long frames = 0, allocations = 0;
    int64_t sumNs = 0, worstNs = 0;
    long histogram[kBuckets] = {};
    void add(int64_t ns, long allocs) {
        ++frames;
        sumNs += ns;
        worstNs = std::max(worstNs, ns);
        histogram[std::min<int64_t>(kBuckets - 1, ns / 50000)] += 1;
        allocations += allocs;
    }
    double percentileMs(double q) const {
        long seen = 0;
        for (int i = 0; i < kBuckets; ++i)
            if ((seen += histogram[i]) >= long(q * double(frames))) return 0.05 * (i + 1);
        return 0.05 * kBuckets;
    }
};

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The seats of the node's side (Blue: the aircraft of side 1), in key order.
std::vector<int> sideSeats(const MultiplayerGameManager& m, int side) {
    std::vector<int> keys;
    for (const auto& [key, seat] : m.seats()) {
        CEntity* e = seat.entityId ? EntityRegistry::findByPackedId(seat.entityId) : nullptr;
        if (e && e->descriptor() && (e->descriptor()->side == 1) == (side == 1)) keys.push_back(key);
    }
    return keys;
}

// The seat a node asks for first: as many places into its side's seats as players of its side
// have lower numbers, so that the first requests do not collide.
int firstChoice(const MultiplayerGameManager& m, const std::vector<int>& keys) {
    const int side = m.localSide();
    int rank = 0;
    for (int p = 1; p < m.localPlayer(); ++p)
        if ((m.slot(p).number || p == m.localPlayer()) && m.getPlayerSide(p) == side) ++rank;
    return keys.empty() ? -1 : keys[size_t(rank) % keys.size()];
}

// --- The recording against the host's dump ----------------------------------------------------

struct DumpPose {
    Vec3 position;
    std::string name;
    // The time the pose holds: the mark's, except for an aircraft the dumping node flies with
    // a flight model, which answers its last step whatever time it is asked, so its pose is
    // the one of the pass that took the mark.
    double time = 0.0;
};
// The aircraft poses of each mark of a node's dump: mark -> packed id -> pose.
std::map<long, std::map<uint32_t, DumpPose>> readDumpPoses(const char* path) {
    std::map<long, std::map<uint32_t, DumpPose>> out;
    std::FILE* f = std::fopen(path, "r");
    if (!f) return out;
    char line[512], name[64];
    long mark = 0;
    unsigned id = 0;
    float x = 0, y = 0, z = 0;
    int self = 0, master = 0, motion = 0;
    double passAt = 0.0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "t=%ld self=%d at=%lf", &mark, &self, &passAt) == 3) continue;
        if (std::sscanf(line, "t=%ld aircraft=%63s id=%u", &mark, name, &id) != 3) continue;
        const char* at = std::strstr(line, " x=");
        if (!at || std::sscanf(at, " x=%f y=%f z=%f", &x, &y, &z) != 3) continue;
        const char* m = std::strstr(line, " master=");
        const char* k = std::strstr(line, " motion=");
        const bool flownHere = m && k && std::sscanf(m, " master=%d", &master) == 1 &&
                               std::sscanf(k, " motion=%d", &motion) == 1 && master == self && motion == MMotion::kFlightModelType;
        const bool passOfMark = passAt >= double(mark) && passAt < double(mark) + 1.0;
        out[mark][id] = {Vec3(x, y, z), name, flownHere && passOfMark ? passAt : double(mark)};
    }
    std::fclose(f);
    return out;
}

struct PassFigures {
    int compared = 0, missing = 0, within1 = 0;
    double worst = 0.0, sum = 0.0;
    std::string worstName;
    long worstMark = 0;
};

// Every aircraft of the dump's mark where the replay has it at that time.
void comparePoses(long mark, const std::map<uint32_t, DumpPose>& poses, PassFigures& f,
                  std::map<std::pair<long, uint32_t>, Vec3>& seen) {
    for (const auto& [id, d] : poses) {
        CEntity* e = EntityRegistry::findByPackedId(id);
        if (!e || !e->motion()) {
            ++f.missing;
            continue;
        }
        const Vec3 at = e->motion()->getLocation(SimTime(d.time)).position;
        seen[{mark, id}] = at;
        const double dist = vec3Distance(at, d.position);
        ++f.compared;
        f.sum += dist;
        f.within1 += dist <= 1.0;
        if (dist > f.worst) f.worst = dist, f.worstName = d.name, f.worstMark = mark;
    }
}

int replayAgainstDump(const char* rec, const char* against, int samples) {
    const auto marks = readDumpPoses(against);
    if (marks.empty()) {
        std::fprintf(stderr, "vexa_mpnode: %s holds no aircraft marks\n", against);
        return 2;
    }
    SimSession session;
    SimGameEventHandler* handler = theSimGameEventHandler;
    MissionRecorder* r = handler ? handler->missionRecorder() : nullptr;
    std::string mission;
    if (!r || !r->openRecording(plat::fs::resolve(rec), mission)) {
        std::fprintf(stderr, "vexa_mpnode: the recording %s does not open: %s\n", rec, r ? r->openProblem().c_str() : "");
        return 1;
    }
    say("replay of " + mission + ", " + std::to_string(r->length()) + " s");
    bool selected = false;
    try {
        selected = selectMission(mission);
    } catch (const UtExceptionBase& e) {
        std::fprintf(stderr, "vexa_mpnode: mission %s: %s\n", mission.c_str(), e.message.c_str());
    }
    if (!selected) return 1;
    // The mission loads and starts in the passes that follow; the playback then starts as the
    // playback screen starts it.
    const int64_t deadline = plat::time::highResNs() / 1000000 + 300000;
    bool resumed = false;
    while (plat::time::highResNs() / 1000000 < deadline) {
        const bool loading = theMissionLoader && theMissionLoader->scenarioManager().continueLoading();
        handler->simulationPass();
        // Loaded, the mission starts paused until the front end lets it run.
        if (!loading && !resumed && handler->runState() == SimGameEventHandler::Paused) {
            resumed = true;
            handler->postGameEvent(GameEvent::ResumeSimulation, nullptr);
        }
        if (handler->runState() == SimGameEventHandler::Running && theSimulationClock) break;
        plat::time::sleepMs(1);
    }
    if (handler->runState() != SimGameEventHandler::Running || !r->play()) {
        std::fprintf(stderr, "vexa_mpnode: the recorded mission did not start\n");
        return 1;
    }
    for (int i = 0; i < 5; ++i) handler->simulationPass();
    // The samples: marks spread over the recording, none in its first or last 10 s.
    std::vector<long> times;
    for (const auto& [mark, poses] : marks)
        if (mark >= 10 && mark + 10 <= r->length()) times.push_back(mark);
    if (times.size() > size_t(samples)) {
        std::vector<long> picked;
        for (int i = 0; i < samples; ++i) picked.push_back(times[size_t(i) * (times.size() - 1) / size_t(samples - 1)]);
        times = picked;
    }
    if (times.empty()) {
        std::fprintf(stderr, "vexa_mpnode: no mark of the dump falls inside the recording\n");
        return 1;
    }
    std::map<std::pair<long, uint32_t>, Vec3> passes[3];
    PassFigures figures[3];
    const char* names[3] = {"forward", "backward", "again"};
    auto step = [&](int pass, long mark) {
        // As the playback screen's slider seeks: while the replay plays.
        r->seek(double(mark), false);
        comparePoses(mark, marks.at(mark), figures[pass], passes[pass]);
    };
    for (long t : times) step(0, t);
    for (auto it = times.rbegin(); it != times.rend(); ++it) step(1, *it);
    // To the start, then forward again.
    r->seek(2.0, false);
    for (long t : times) step(2, t);
    int rc = 0;
    for (int p = 0; p < 3; ++p) {
        const PassFigures& f = figures[p];
        char line[300];
        std::snprintf(line, sizeof line,
                      "replay %s: %zu samples, %d poses compared, %d missing, %d within 1 m, mean %.2f m, the largest %.2f m (%s at %ld s)",
                      names[p], times.size(), f.compared, f.missing, f.within1, f.compared ? f.sum / f.compared : 0.0,
                      f.worst, f.worstName.c_str(), f.worstMark);
        say(line);
        if (f.missing || !f.compared) rc = 1;
    }
    // Forward after the way back: the same poses, to the bit, as the first time forward.
    int differ = 0;
    double apart = 0.0, backApart = 0.0;
    for (const auto& [key, at] : passes[0]) {
        auto again = passes[2].find(key);
        auto back = passes[1].find(key);
        if (again == passes[2].end() || std::memcmp(&again->second, &at, sizeof at) != 0) ++differ;
        if (again != passes[2].end()) apart = std::max(apart, double(vec3Distance(again->second, at)));
        if (back != passes[1].end()) backApart = std::max(backApart, double(vec3Distance(back->second, at)));
    }
    char line[200];
    std::snprintf(line, sizeof line, "replay same: %d of %zu poses differ forward again (by up to %.3f m); backward they are up to %.3f m from forward",
                  differ, passes[0].size(), apart, backApart);
    say(line);
    r->stop();
    return rc;
}
}  // namespace

int main(int argc, char** argv) {
    const char *bind = nullptr, *host = nullptr, *join = nullptr, *dumpFile = nullptr, *root = nullptr;
    const char *replay = nullptr, *against = nullptr;
    int samples = 20;
    std::string name = "Pilot", side = "Blue", mission = "Multi16", fly;
    int players = 2, limits = 8;
    double minutes = 1.0, hostile = -1.0, fire = -1.0;
    bool record = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--bind" && more) bind = argv[++i];
        else if (a == "--host" && more) host = argv[++i];
        else if (a == "--join" && more) join = argv[++i];
        else if (a == "--root" && more) root = argv[++i];
        else if (a == "--name" && more) name = argv[++i];
        else if (a == "--side" && more) side = argv[++i];
        else if (a == "--mission" && more) mission = argv[++i];
        else if (a == "--players" && more) players = std::atoi(argv[++i]);
        else if (a == "--limits" && more) limits = std::atoi(argv[++i]);
        else if (a == "--minutes" && more) minutes = std::atof(argv[++i]);
        else if (a == "--dump" && more) dumpFile = argv[++i];
        else if (a == "--fly" && more) fly = argv[++i];
        else if (a == "--fire" && more) fire = std::atof(argv[++i]);
        else if (a == "--hostile" && more) hostile = std::atof(argv[++i]);
        else if (a == "--record") record = true;
        else if (a == "--replay" && more) replay = argv[++i];
        else if (a == "--against" && more) against = argv[++i];
        else if (a == "--samples" && more) samples = std::atoi(argv[++i]);
        else return usage();
    }
    float orbitRadius = 0.0f;
    if (fly == "orbit") orbitRadius = 3000.0f;
    else if (fly.rfind("orbit:", 0) == 0) orbitRadius = float(std::atof(fly.c_str() + 6));
    if (replay && (!against || samples < 2 || samples > 1000)) return usage();
    if (!replay && (!hostOrder(bind) || !host == !join || players < 1 || players > 16 || minutes <= 0 || minutes > 60 ||
        (side != "Blue" && side != "Green") || (!fly.empty() && !(orbitRadius >= 1500.0f && orbitRadius <= 50000.0f))))
        return usage();
    if (root && !plat::sys::setWorkingDir(root)) {
        std::fprintf(stderr, "vexa_mpnode: no run tree at %s\n", root);
        return 2;
    }
    // The run tree's settings, as the program finds them beside itself.
    plat::sys::setProgramPathOverride((std::filesystem::current_path() / "vexa").string());
    plat::ini::clearCache();
    SimSettings::destroy();
    // The weapons' flight parameters, as the program reads them at start-up: without them a
    // missile leaves its rail without thrust and falls short of every target.
    if (!WeaponMotionParams::load())
        std::fprintf(stderr, "vexa_mpnode: %s not found; every weapon takes the default parameters\n",
                     WeaponMotionParams::filePath().c_str());
    if (replay) return replayAgainstDump(replay, against, samples);
    plat::net::setLocalAddress(__builtin_bswap32(hostOrder(bind)));
    // Each line with its wall time: the refusals' rate is read from it.
    plat::log::setCapture([](plat::log::Level, const std::string& line) {
        std::fprintf(stderr, "[%lld] %s\n", epochMs(), line.c_str());
    });

    int rc = 0;
    {
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        MultiplayerGameManager& game = *theMultiplayerGameManager;
        NetMessageRouter& router = *theNetMessageRouter;
        // The session thread of this node's loopback address in place of the program's own.
        delete theNetSessionThread;
        theNetSessionThread = new NetSessionThread(
            nullptr, std::make_unique<CommTnet>(CommSettings{}, std::make_unique<TransportLibrary>(
                                                                   std::make_unique<TcpIpDriver>(hostOrder(bind)))));
        NetSessionThread& thread = *theNetSessionThread;
        linkNetSession(thread, game, router);

        bool over = false, flying = false, ended = false, endDumped = false, chooseSeat = false;
        std::FILE* dumpOut = nullptr;
        double flightStart = 0.0, flightCpu = 0.0;
        int64_t flightWallMs = 0;
        int flightPlayer = 0;
        uint64_t sentAtStart = 0, receivedAtStart = 0, sentNow = 0, receivedNow = 0;
        int64_t flightEndMs = 0;
        long nextMark = 0;
        const auto nowMs = [] { return plat::time::highResNs() / 1000000; };
        const auto simNow = [&] { return handler ? handler->getSimTime() : 0.0; };
        std::set<int> refusedSeats;
        int requestedSeat = -1;
        game.setNotifier([&](int code, const std::string& text, int value) {
            std::fprintf(stderr, "vexa_mpnode: notice %d %s %d\n", code, text.c_str(), value);
            switch (code) {
            case MultiplayerGameManager::kChooseFormation:
                chooseSeat = true;
                break;
            case MultiplayerGameManager::kSeatRefused:
                refusedSeats.insert(value);
                requestedSeat = -1;
                break;
            case MultiplayerGameManager::kFlightStarted:
                say("flight started");
                flying = true;
                flightStart = simNow();
                flightWallMs = nowMs();
                flightPlayer = game.localPlayer();
                flightCpu = processCpuSeconds();
                traffic(theNetSessionThread->channels(), sentAtStart, receivedAtStart);
                nextMark = long(std::ceil((flightStart + 1.0) / 10.0)) * 10;
                break;
            case MultiplayerGameManager::kGameEndedInFlight:
            case MultiplayerGameManager::kGameEnded:
                // The closing list: the players leave after this.
                if (!endDumped) dump(dumpOut, game, "end");
                endDumped = true;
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
        // The host's selection, and the mission the host sent, are loaded as the front end loads
        // one: by name from the mission list, step by step in the passes that follow.
        game.setMissionSelector([&](const std::string& m) {
            say("mission " + m);
            try {
                return selectMission(m);
            } catch (const UtExceptionBase& e) {
                std::fprintf(stderr, "vexa_mpnode: mission %s: %s\n", m.c_str(), e.message.c_str());
                return false;
            }
        });

        thread.start();
        thread.initComm(3);
        game.setPlayerName(name);
        if (host) {
            {
                std::lock_guard<std::recursive_mutex> g(thread.commLock());
                thread.comm().setSessionName(host);
            }
            if (!thread.startHosting()) {
                std::fprintf(stderr, "vexa_mpnode: could not host %s\n", host);
                return 1;
            }
            say(std::string("hosting ") + host);
        } else if (!thread.joinDirect(join)) {
            return usage();
        }

        dumpOut = dumpFile ? std::fopen(dumpFile, "w") : nullptr;
        const int64_t start = nowMs();
        int64_t lastDump = start;
        bool launched = false, orbiting = false, loaded = false, recordAsked = false;
        double nextForgery = -1.0;
        long long floodFrom = 0, floodUntil = 0;
        long floodSent = 0;
        int nextMemoryMinute = 0;
        // The host's passes of the current second: count, sum and largest (microseconds).
        long long frameSecond = 0;
        long framePasses = 0;
        int64_t frameSumUs = 0, frameMaxUs = 0, frameCpuSumUs = 0;
        double nextFire = -1.0;
        // A hard bound: the lobby, loading and the flight, plus two minutes of grace.
        const int64_t deadline = start + int64_t((minutes + 4.0) * 60000.0);
        int64_t nextPass = nowMs();
        int64_t joinedAt = nowMs();
        bool everJoined = false;
        int shownRefusal = 0;
        FrameCosts frameCosts;
        while (!over && nowMs() < deadline) {
            // The program's frame without the window: network, game, then the simulation.
            const int64_t passStart = plat::time::highResNs();
            const int64_t frameStart = threadCpuNs();
            const long allocationsBefore = allocationCount ? allocationCount() : 0;
            if (thread.isSessionActive()) thread.keepAlive();
            if (thread.channels().inSession()) thread.channels().perFrame();
            game.update();
            if (handler) handler->simulationPass();
            if (flying && !over && !ended && simNow() >= flightStart + 5.0)
                frameCosts.add(threadCpuNs() - frameStart, allocationCount ? allocationCount() - allocationsBefore : 0);
            if (game.isHost() && flying) {
                const int64_t us = (plat::time::highResNs() - passStart) / 1000;
                const long long second = epochMs() / 1000;
                if (second != frameSecond) {
                    // Beside the wall time, the pass's own processor time: on a machine busy
                    // with other work the two part, and the difference is not the game's.
                    if (framePasses)
                        std::printf("frames at=%lld passes=%ld mean_us=%lld max_us=%lld cpu_mean_us=%lld\n", frameSecond * 1000,
                                    framePasses, (long long)(frameSumUs / framePasses), (long long)frameMaxUs,
                                    (long long)(frameCpuSumUs / framePasses));
                    frameSecond = second;
                    framePasses = 0;
                    frameSumUs = frameMaxUs = frameCpuSumUs = 0;
                }
                ++framePasses;
                frameSumUs += us;
                frameCpuSumUs += (threadCpuNs() - frameStart) / 1000;
                frameMaxUs = std::max(frameMaxUs, us);
            }
            // The program starts the recording as the player takes his seat before the flight;
            // the node's simulation runs from the start, so the node starts it with the flight.
            if (record && host && flying && !recordAsked && handler && handler->missionRecorder()) {
                recordAsked = true;
                MissionRecorder& r = *handler->missionRecorder();
                r.setRecordNextMission(true);
                if (r.state() == MissionRecorder::Recording || r.startRecording(MissionRecorder::kLastMission)) {
                    r.writeMarker(0);
                    say("recording " + plat::fs::resolve(r.path()));
                }
            }
            // A host refuses a joiner while it builds the mesh with the one before; a player
            // would join again, and so does the node while it is not in the session.
            if (game.isInSession()) everJoined = true;
            // A refusal is told with its reason; one for another joiner's handshake is tried
            // again soon, any other ends the node.
            int refusal = 0;
            if (!host && !everJoined) {
                std::lock_guard<std::recursive_mutex> g(thread.commLock());
                refusal = thread.comm().joinRefusal();
            }
            if (refusal && refusal != shownRefusal) {
                shownRefusal = refusal;
                say(std::string("join refused: ") + CommTnet::refusalText(refusal));
                if (refusal == SessionHandshake::kStarting) joinedAt = nowMs() - 13000;
                else over = true, rc = 1;
            }
            if (!host && !everJoined && nowMs() - joinedAt > 15000) {
                shownRefusal = 0;
                joinedAt = nowMs();
                say("join again");
                thread.joinDirect(join);
            }
            if (game.joinFailures() > 0 || game.sessionsLost() > 0) {
                say(game.joinFailures() > 0 ? "join failed" : "session lost");
                over = true;
            }
            const int64_t now = nowMs();
            if (!loaded && theMissionLoader && theMissionLoader->isMissionReady()) {
                loaded = true;
                say("mission loaded");
            }
            // The host launches once every player is in and named, as a host at the lobby screen
            // would: a joiner still in its handshake would be shut out.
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
                else if (theMissionLoader) theMissionLoader->scenarioManager().setPlayerSide(side);
            }
            // The formation screen: a seat of the own side, then ready once its aircraft is
            // simulated here.
            if (chooseSeat && !game.holdsSeat() && requestedSeat < 0 && !game.hasPendingHostRequest()) {
                const std::vector<int> keys = sideSeats(game, game.localSide());
                int key = firstChoice(game, keys);
                if (key >= 0 && (refusedSeats.count(key) || game.seats().at(key).player != 0)) {
                    key = -1;
                    for (int k : keys)
                        if (!refusedSeats.count(k) && game.seats().at(k).player == 0) {
                            key = k;
                            break;
                        }
                }
                if (key >= 0 && game.requestSeat(key, true)) {
                    requestedSeat = key;
                    say("seat " + std::to_string(key) + " requested");
                }
            }
            if (chooseSeat && !game.readySent() && game.holdsSeat()) {
                CEntity* own = game.getEntityOfPlayer(game.localPlayer());
                if (own && own->netControl() && own->netControl()->isLocal()) {
                    say("seat " + std::to_string(game.getLocalSeat()) + " taken");
                    game.reportReadyToFly();
                }
            }
            if (flying && !over) {
                // Taken while the session stands: the channels are cleared as the game ends.
                traffic(thread.channels(), sentNow, receivedNow);
                flightEndMs = nowMs();
            }
            if (flying) {
                const double t = simNow();
                CEntity* own = game.getEntityOfPlayer(game.localPlayer());
                if (orbitRadius > 0.0f && !orbiting && own && t >= flightStart + 1.0) {
                    orbiting = startOrbit(own, orbitRadius, t);
                    if (orbiting) say("orbiting");
                }
                if (fire >= 0.0 && t >= flightStart + fire * 60.0 && t >= nextFire) {
                    nextFire = t + 10.0;
                    const std::string target = fireAtNearest(game, own, t);
                    if (!target.empty()) say("fired at " + target);
                }
                if (hostile >= 0 && t >= flightStart + hostile * 60.0 && t >= nextForgery) {
                    if (nextForgery < 0) floodFrom = epochMs() + 20000, floodUntil = floodFrom + 10000;
                    nextForgery = t + 10.0;
                    forge(thread.channels(), game);
                    say("forgeries sent");
                }
                const long long wallNow = epochMs();
                if (floodFrom && wallNow >= floodFrom && wallNow < floodUntil) {
                    // 10,000 a second: as many as are due since the flood began.
                    const long due = long((wallNow - floodFrom) * 10);
                    for (int i = 0; floodSent < due && i < 1000; ++i) floodOne(thread.channels(), game, int(floodSent++));
                } else if (floodFrom && wallNow >= floodUntil) {
                    char line[120];
                    std::snprintf(line, sizeof line, "flood from %lld to %lld, %ld messages", floodFrom, wallNow, floodSent);
                    say(line);
                    floodFrom = 0;
                }
                if (t >= flightStart + 60.0 * nextMemoryMinute) {
                    std::printf("memory minute=%d rss=%ld\n", nextMemoryMinute, residentKb());
                    std::fflush(stdout);
                    ++nextMemoryMinute;
                }
                if (t >= double(nextMark)) {
                    dumpAircraft(dumpOut, game, nextMark, t);
                    nextMark += 10;
                }
                if (game.isHost() && !ended && t >= flightStart + minutes * 60.0) {
                    ended = true;
                    dump(dumpOut, game, "end");
                    endDumped = true;
                    // The end of the game goes out before this machine leaves.
                    game.endGame();
                    for (int i = 0; i < 100; ++i) {
                        thread.channels().perFrame();
                        thread.keepAlive();
                        plat::time::sleepMs(10);
                    }
                    game.sendLeave();
                    over = true;
                }
            }
            if (now - lastDump >= 10000) {
                lastDump = now;
                dump(dumpOut, game, std::to_string((now - start) / 1000));
            }
            // Some 50 passes a second.
            nextPass += 20;
            const int64_t wait = nextPass - nowMs();
            if (wait > 0) plat::time::sleepMs(uint32_t(wait));
            else nextPass = nowMs();
        }
        if (flying) {
            // What the flight cost this node: processor time and the channels' bytes per second.
            const uint64_t sent = std::max(sentNow, sentAtStart), received = std::max(receivedNow, receivedAtStart);
            const double wall = std::max(1.0, double(flightEndMs - flightWallMs) / 1000.0);
            char line[200];
            std::snprintf(line, sizeof line, "figures player=%d flight=%.0f s cpu=%.0f %% sent=%.0f B/s received=%.0f B/s",
                          flightPlayer, wall, 100.0 * (processCpuSeconds() - flightCpu) / wall,
                          double(sent - sentAtStart) / wall, double(received - receivedAtStart) / wall);
            say(line);
            if (frameCosts.frames > 0) {
                std::snprintf(line, sizeof line, "frame player=%d players=%d frames=%ld mean=%.3f ms p99=%.2f ms worst=%.3f ms allocations=%s",
                              flightPlayer, players, frameCosts.frames, double(frameCosts.sumNs) / double(frameCosts.frames) / 1e6,
                              frameCosts.percentileMs(0.99), double(frameCosts.worstNs) / 1e6,
                              allocationCount ? std::to_string(double(frameCosts.allocations) / double(frameCosts.frames)).c_str() : "uncounted");
                say(line);
            }
        }
        if (!endDumped) dump(dumpOut, game, "end");
        if (dumpOut) std::fclose(dumpOut);
        if (MissionRecorder* r = handler ? handler->missionRecorder() : nullptr; r && record) {
            const bool recording = r->state() == MissionRecorder::Recording;
            const std::string path = plat::fs::resolve(r->path());
            if (recording && r->stop())
                say("recorded " + path + " length=" +
                    std::to_string(r->header().length));
            else
                say(recording ? "recording not completed" : "nothing recorded");
        }
        say("left the game");
        thread.stop();
    }
    return rc;
}
