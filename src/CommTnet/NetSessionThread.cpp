/*
 * Runs the work of a network session on a worker thread and gives the rest of the program a locked
 * front to it. Units from the player channels go to the comm object, whose posted messages wait in
 * a bounded ring until the worker hands them back to it one at a time. Object and worker share one
 * core through a shared pointer, so a worker that outlasts its owner still has valid data. Where
 * both locks are needed, the recursive comm lock is taken before the queue mutex, never after it.
 */
#include "CommTnet/NetSessionThread.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "SimUnit/MasterSimulationClock.h"
#include "platform/dplay.h"
#include "platform/log.h"
#include "platform/time.h"

NetSessionThread* theNetSessionThread = nullptr;

namespace {
// Does nothing while no session object exists, so the clock can call it at any time.
void sendClockSync(int32_t milliseconds, int destination) {
    if (theNetSessionThread) theNetSessionThread->channels().requestClockSync(milliseconds, destination);
}
// The host's clock sends its time through the session thread when this library is linked in.
[[maybe_unused]] const bool clockSenderRegistered = (MasterSimulationClock::setTimeSender(&sendClockSync), true);
}  // namespace
std::atomic<int> NetSessionThread::s_lateThreads{0};

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}  // namespace

// --- the core: what the session thread touches ----------------------------------------------------

bool ThreadMessageRing::push_back(const ThreadMessage& m) {
    // A full ring refuses the new message instead of overwriting the oldest. The slot index wraps:
    // with 8 slots, head 6 and 3 messages waiting, the next goes to slot (6 + 3) % 8 = 1.
    if (_count == _slots.size()) return false;
    _slots[(_head + _count) % _slots.size()] = m;
    ++_count;
    return true;
}

void ThreadMessageRing::pop_front() {
    if (_count == 0) return;
    _head = (_head + 1) % _slots.size();
    --_count;
}

// Moves the messages of one kind to the list and closes the gaps in place, both in their old
// order. The write position never passes the read position, so nothing unread is overwritten:
// receive, send, send, timer with 1245 asked for leaves receive, timer.
void ThreadMessageRing::takeOut(int message, std::vector<ThreadMessage>& out) {
    size_t kept = 0;
    for (size_t i = 0; i < _count; ++i) {
        const ThreadMessage& m = _slots[(_head + i) % _slots.size()];
        if (m.message == message) out.push_back(m);
        else _slots[(_head + kept++) % _slots.size()] = m;
    }
    _count = kept;
}

bool NetSessionThread::Core::post(const ThreadMessage& m) {
    if (!live || stopFlag) return false;
    {
        std::lock_guard<std::mutex> g(queueMutex);
        // Ordinary messages stop at the limit, while a quit may still use whatever room the ring
        // has beyond it.
        if (queue.size() >= kQueueLimit && m.message != kMsgQuit) return false;
        if (!queue.push_back(m)) return false;
    }
    queueReady.notify_one();
    return true;
}

void NetSessionThread::Core::deliverQueuedSends() {
    std::vector<ThreadMessage> sends;
    {
        // The mutex covers only the taking out. It is not recursive and post() locks it too, so a
        // message handled under it that posted another would block on itself.
        std::lock_guard<std::mutex> q(queueMutex);
        queue.takeOut(kMsgSend, sends);
    }
    Lock g(commLock);
    for (const ThreadMessage& m : sends) comm->handleThreadMessage(m);
}

void NetSessionThread::Core::endSession() {
    Lock g(commLock);
    // Left to the thread, the sends came after the close and were lost: a host's leave (51)
    // never reached its clients, which only saw the connection drop.
    if (sessionActive) deliverQueuedSends();
    // Both steps depend on the flag, so a second call sends nothing and closes nothing. The nested
    // calls lock again, which works only because the comm lock is recursive.
    if (sessionActive) comm->connectionShutdown();
    sessionActive = false;
    autoJoin = false;
}

void NetSessionThread::Core::shutDown() {
    Lock g(commLock);
    endSession();
    comm->callShutdown();
}

void NetSessionThread::Core::pump(int timeoutMs) {
    Lock g(commLock);
    if (sessionActive) comm->pump(timeoutMs);
}

void NetSessionThread::Core::run() {
    const bool pumpHere = comm->settings().commEventsByThread != 0;
    while (!stopFlag) {
        {
            std::unique_lock<std::mutex> g(queueMutex);
            // When this thread also pumps the transport, the wait is cut to 2 ms so that socket
            // events are not left for long; otherwise 50 ms is enough, as a post wakes it.
            queueReady.wait_for(g, std::chrono::milliseconds(pumpHere ? 2 : 50), [this] { return !queue.empty() || stopFlag; });
            if (stopFlag) break;
            if (queue.empty()) {
                // pump() takes the comm lock. Waiting for it with the queue mutex held would
                // reverse the lock order and could deadlock with a session end, which holds the
                // comm lock and wants the queue.
                g.unlock();
                if (pumpHere) pump(0);
                continue;
            }
        }
        // A message is taken and handled under the comm lock: a session's end (which holds
        // it) then finds every send either done or still queued, none taken and not yet sent.
        Lock c(commLock);
        ThreadMessage m;
        {
            std::lock_guard<std::mutex> g(queueMutex);
            // The queue was unlocked while this thread waited for the comm lock, and a session's
            // end may have taken the sends out meanwhile, so it is checked again.
            if (queue.empty()) continue;
            m = queue.front();
            queue.pop_front();
        }
        if (m.message == kMsgQuit) break;
        if (!comm->handleThreadMessage(m)) break;
    }
    // From here posts are refused. The hand-over value then settles who ends the session: 0 while
    // running, 1 once the thread is done, 2 once stop() has given up. Both sides exchange
    // atomically, and the one that comes second sees the other's mark and does the shutdown.
    live = false;
    // Left behind by its stop, the thread ends the session itself once it lets go.
    if (handOver.exchange(1) == 2) {
        shutDown();
        --s_lateThreads;
    }
}

// --- the session object ------------------------------------------------------------------------------

NetSessionThread::NetSessionThread() : NetSessionThread(nullptr, nullptr) {}

NetSessionThread::NetSessionThread(std::unique_ptr<PlayerChannelSet> channels, std::unique_ptr<CommTnet> comm)
    : _core(std::make_shared<Core>()) {
    // The callbacks below hold a plain pointer. The core owns the objects that store them, so a
    // shared pointer there would keep the core alive for ever.
    Core* core = _core.get();
    core->channels = channels ? std::move(channels) : std::make_unique<PlayerChannelSet>();
    core->comm = comm ? std::move(comm) : std::make_unique<CommTnet>();
    core->comm->setChannels(core->channels.get());
    core->channels->setUnitSink(
        [](void* context, const uint8_t* unit, int length, int player) {
            Core& c = *static_cast<Core*>(context);
            Lock g(c.commLock);
            return c.comm->queueSend(unit, length, player, 0);
        },
        core);
    core->channels->onPlayerRemoved = [core](int player) {
        Lock g(core->commLock);
        core->comm->removePlayer(player);
    };
    core->channels->onLaunched = [core] {
        Lock g(core->commLock);
        core->comm->closeSession();
    };
    core->channels->onReset = [core] { core->endSession(); };
    core->comm->setPoster([core](const ThreadMessage& m) { return core->post(m); });
}

NetSessionThread::~NetSessionThread() { stop(); }

void NetSessionThread::setTimeCallbacks(PlayerChannelSet::ClockSetFn set, PlayerChannelSet::ClockGetFn get) {
    _core->channels->setClockCallbacks(set, get);
}

void NetSessionThread::start() {
    if (_thread.running()) return;
    // A thread left behind by the last stop still holds this session; a second one beside it
    // would share its queue and its lock.
    if (_core->handOver == 2) {
        plat::log::warning("transport: the last session thread has not ended; no new one is started");
        return;
    }
    _ipxProbe = plat::dplay::isIpxProviderAvailable();
    // The flags are set before the thread starts, because run() reads the stop flag at once and
    // clears the live flag when it ends. Setting them later could undo what the thread had already
    // written.
    _core->stopFlag = false;
    _core->handOver = 0;
    _core->live = true;
    std::shared_ptr<Core> core = _core;
    if (!_thread.start([core] { core->run(); })) core->live = false;
    if (_core->comm->settings().commThreadPriorityIsHigh) _thread.setPriority(plat::thread::Priority::AboveNormal);
}

bool NetSessionThread::post(const ThreadMessage& m) { return _thread.running() && _core->post(m); }

void NetSessionThread::stop() {
    const uint32_t start = plat::time::tickMs();
    Core& c = *_core;
    if (c.handOver == 2) return;  // left behind already: its thread ends the session
    bool leftBehind = false;
    if (_thread.running()) {
        // The thread is asked to end and given time; then its waits for a peer are cut short.
        // A thread that still runs is left behind rather than killed holding a lock; it owns
        // the core with this object and ends the session when it lets go.
        c.stopFlag = true;
        {
            std::lock_guard<std::mutex> g(c.queueMutex);
            ThreadMessage quit;
            quit.message = kMsgQuit;
            // Put in directly, since post() refuses everything once the stop flag is set. If the
            // ring has no room, the flag alone still ends the loop.
            c.queue.push_back(quit);
        }
        c.queueReady.notify_all();
        bool ended = _thread.join(500);
        if (!ended) {
            // Called without the comm lock, because the thread may be holding it in the very wait
            // that is to be cut short.
            c.comm->library().abortWaits();
            ended = _thread.join(500);
        }
        _lastStopDetached = !ended;
        if (!ended) {
            plat::log::warning("transport: the session thread did not end within 1 s and is left running; it ends the session when it stops");
            _thread.detach();
            // Counted before the exchange, so the thread's own decrement cannot come first.
            ++s_lateThreads;
            // The thread may have ended just now: then the session is ended here after all.
            leftBehind = c.handOver.exchange(2) != 1;
            if (!leftBehind) {
                --s_lateThreads;
                // Puts the thread's mark back, as start() refuses to run while the value is 2.
                c.handOver = 1;
            }
        }
        std::lock_guard<std::mutex> g(c.queueMutex);
        c.queue.clear();
    }
    _lastStopMs = plat::time::tickMs() - start;
    // The lock is the late thread's until it lets go: waiting for it here would be the wait
    // the stop gave up.
    if (!leftBehind) c.shutDown();
}

void NetSessionThread::keepAlive() {
    ++_keepAlives;
    if (!_core->sessionActive) return;
    Lock g(_core->commLock);
    // The transport is pumped from here unless the running thread does it, so events still arrive
    // when there is no thread.
    if (!_core->comm->settings().commEventsByThread || !_thread.running()) _core->comm->pump(0);
    const bool ipx = _core->comm->protocol() == MP_NET_SPX_PLAY;
    uint32_t period = 600;
    // A closed session takes precedence over a launched game: over TCP/IP a session that is both
    // updates after more than 1200 ms, not 900.
    if (_core->comm->isClosed()) period = ipx ? 1800 : 1200;
    else if (_gameLaunched && _gameLaunched()) period = ipx ? 1200 : 900;
    const uint32_t now = plat::time::tickMs();
    if (now - _lastKeepAlive > period) {
        _lastKeepAlive = now;
        _core->comm->update();
    }
}

void NetSessionThread::endSession() { _core->endSession(); }

bool NetSessionThread::initComm(int code) {
    Lock g(_core->commLock);
    endSession();
    // If this fails the session stays inactive, and keepAlive() and the core's pump then do
    // nothing.
    _core->sessionActive = _core->comm->init(code);
    return _core->sessionActive;
}

bool NetSessionThread::createSession(const char* name) {
    char n[30] = {};
    if (name && *name) {
        // At most 29 characters are copied into a zeroed buffer of 30, so the name is always
        // terminated. Dots become colons and listSessions() turns them back: "v1.2" is stored as
        // "v1:2". A colon typed by the player is therefore listed as a dot.
        std::strncpy(n, name, 29);
        for (char* p = n; *p; ++p)
            if (*p == '.') *p = ':';
    } else {
        // Without a name the tick count supplies one from 000 to 998: tick 12345 gives
        // "Session357".
        std::snprintf(n, sizeof n, "Session%03u", unsigned(plat::time::tickMs() % 999u));
    }
    Lock g(_core->commLock);
    _core->comm->setSessionName(n);
    return _core->comm->isSessionNameUnique(n);
}

bool NetSessionThread::startHosting() {
    Lock g(_core->commLock);
    if (_core->comm->mode() != 0) return false;
    if (_core->comm->hostSession()) return true;
    // After a failed attempt the transport is taken down and initialised again with the code read
    // here, and the caller still gets false.
    const int code = protocolCode();
    endSession();
    _core->comm->callShutdown();
    initComm(code);
    return false;
}

bool NetSessionThread::joinSession(int row) {
    Lock g(_core->commLock);
    if (_core->comm->mode() == 1) return false;
    if (_core->comm->joinSession(row)) return true;
    const int code = protocolCode();
    endSession();
    _core->comm->callShutdown();
    initComm(code);
    return false;
}

bool NetSessionThread::joinByAddress(const char* text) {
    Lock g(_core->commLock);
    if (_core->comm->mode() != 0) {
        _core->comm->connectionShutdown();
        _core->comm->callShutdown();
        _core->sessionActive = _core->comm->init(3);
    }
    return _core->comm->joinSessionDirect(text);
}

bool NetSessionThread::joinDirect(const char* text) {
    start();
    Lock g(_core->commLock);
    initComm(3);
    _core->comm->update();
    _directText = text ? text : "";
    const bool ok = joinByAddress(text);
    // Set last, because initComm() ends the old session and that clears the core's flag. Both
    // flags are set even if the join call returned false.
    _core->comm->setAutoJoin(true);
    _core->autoJoin = true;
    return ok;
}

int NetSessionThread::listSessions(SessionRow* out, int capacity) {
    Lock g(_core->commLock);
    const int n = _core->comm->listSessions();
    int k = 0;
    // Stops at the caller's capacity; the result is the number of rows written, not the number
    // found.
    for (int i = 0; i < n && k < capacity; ++i) {
        out[k] = _core->comm->listed(i);
        for (char* p = out[k].name; *p; ++p)
            if (*p == ':') *p = '.';
        ++k;
    }
    return k;
}

bool NetSessionThread::isProtocolAvailable(int code) {
    Lock g(_core->commLock);
    if (!_core->comm->isProtocolUsable(code)) return false;
    // Code 2 also needs the IPX provider, which is probed in start() and not asked again here.
    return code != 2 || _ipxProbe;
}

void NetSessionThread::setSessionClosed(bool closed) {
    Lock g(_core->commLock);
    if (closed) _core->comm->closeSession();
    else _core->comm->reopenSession();
}

bool NetSessionThread::queueSend(const uint8_t* data, int length, int player, int flag) {
    Lock g(_core->commLock);
    return _core->comm->queueSend(data, length, player, flag);
}

int NetSessionThread::localPlayerCount() {
    Lock g(_core->commLock);
    return _core->comm->localPlayerCount();
}

int NetSessionThread::localPlayerNumber() {
    Lock g(_core->commLock);
    return _core->comm->localPlayerNumber();
}

std::string NetSessionThread::localAddressText() {
    Lock g(_core->commLock);
    return _core->comm->localAddressText();
}

void NetSessionThread::routeSocketMessage(int message, uintptr_t wparam, intptr_t lparam) {
    Lock g(_core->commLock);
    _core->comm->routeSocketMessage(message, wparam, lparam);
}

bool NetSessionThread::joinFailed() {
    Lock g(_core->commLock);
    // Asks for the flag to be cleared as it is read, so a caller should keep the answer rather
    // than ask twice.
    return _core->comm->joinFailedFlag(true);
}

void NetSessionThread::removePlayer(int player) {
    Lock g(_core->commLock);
    _core->comm->removePlayer(player);
}

void NetSessionThread::storeSessionRow(int row, const SessionRow& r) {
    Lock g(_core->commLock);
    _core->comm->storeRow(row, r);
}
