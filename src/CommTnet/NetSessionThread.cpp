#include "CommTnet/NetSessionThread.h"

#include <cstdio>
#include <cstring>

#include "platform/dplay.h"
#include "platform/log.h"
#include "platform/time.h"

NetSessionThread* theNetSessionThread = nullptr;

namespace {
constexpr size_t kQueueLimit = 4096;
using Lock = std::lock_guard<std::recursive_mutex>;

bool channelSink(void* context, const uint8_t* unit, int length, int player) {
    return static_cast<NetSessionThread*>(context)->queueSend(unit, length, player, 0);
}
}  // namespace

NetSessionThread::NetSessionThread() : NetSessionThread(nullptr, nullptr) {}

NetSessionThread::NetSessionThread(std::unique_ptr<PlayerChannelSet> channels, std::unique_ptr<CommTnet> comm)
    : _channels(channels ? std::move(channels) : std::make_unique<PlayerChannelSet>()),
      _comm(comm ? std::move(comm) : std::make_unique<CommTnet>()) {
    _comm->setChannels(_channels.get());
    _channels->setUnitSink(channelSink, this);
    _channels->onPlayerRemoved = [this](int player) { removePlayer(player); };
    _channels->onLaunched = [this] { setSessionClosed(true); };
    _channels->onReset = [this] { endSession(); };
    _comm->setPoster([this](const ThreadMessage& m) { return post(m); });
}

NetSessionThread::~NetSessionThread() {
    stop();
    _comm->setPoster(nullptr);
}

void NetSessionThread::setTimeCallbacks(PlayerChannelSet::ClockSetFn set, PlayerChannelSet::ClockGetFn get) {
    _channels->setClockCallbacks(set, get);
}

void NetSessionThread::start() {
    if (_thread.running()) return;
    _ipxProbe = plat::dplay::isIpxProviderAvailable();
    _stopFlag = false;
    _thread.start([this] { run(); });
    if (_comm->settings().commThreadPriorityIsHigh) _thread.setPriority(plat::thread::Priority::AboveNormal);
}

bool NetSessionThread::post(const ThreadMessage& m) {
    if (!_thread.running() || _stopFlag) return false;
    {
        std::lock_guard<std::mutex> g(_queueMutex);
        if (_queue.size() >= kQueueLimit && m.message != kMsgQuit) return false;
        _queue.push_back(m);
    }
    _queueReady.notify_one();
    return true;
}

void NetSessionThread::pumpTransport(int timeoutMs) {
    Lock g(_commLock);
    if (_sessionActive) _comm->pump(timeoutMs);
}

void NetSessionThread::run() {
    const bool pumpHere = _comm->settings().commEventsByThread != 0;
    while (!_stopFlag) {
        ThreadMessage m;
        {
            std::unique_lock<std::mutex> g(_queueMutex);
            _queueReady.wait_for(g, std::chrono::milliseconds(pumpHere ? 2 : 50),
                                 [this] { return !_queue.empty() || _stopFlag; });
            if (_stopFlag) break;
            if (_queue.empty()) {
                g.unlock();
                if (pumpHere) pumpTransport(0);
                continue;
            }
            m = _queue.front();
            _queue.pop_front();
        }
        if (m.message == kMsgQuit) break;
        Lock g(_commLock);
        if (!_comm->handleThreadMessage(m)) break;
    }
}

void NetSessionThread::stop() {
    const uint32_t start = plat::time::tickMs();
    if (_thread.running()) {
        // The thread is asked to end and given time; then its waits for a peer are cut short.
        // A thread that still runs is left behind rather than killed holding a lock.
        _stopFlag = true;
        {
            std::lock_guard<std::mutex> g(_queueMutex);
            ThreadMessage quit;
            quit.message = kMsgQuit;
            _queue.push_back(quit);
        }
        _queueReady.notify_all();
        bool ended = _thread.join(500);
        if (!ended) {
            _comm->library().abortWaits();
            ended = _thread.join(500);
        }
        _lastStopDetached = !ended;
        if (!ended) {
            plat::log::warning("transport: the session thread did not end within 1 s and is left running");
            _thread.detach();
        }
        std::lock_guard<std::mutex> g(_queueMutex);
        _queue.clear();
    }
    _lastStopMs = plat::time::tickMs() - start;
    Lock g(_commLock);
    endSession();
    _comm->callShutdown();
}

void NetSessionThread::keepAlive() {
    ++_keepAlives;
    if (!_sessionActive) return;
    Lock g(_commLock);
    if (!_comm->settings().commEventsByThread || !_thread.running()) _comm->pump(0);
    const bool ipx = _comm->protocol() == MP_NET_SPX_PLAY;
    uint32_t period = 600;
    if (_comm->isClosed()) period = ipx ? 1800 : 1200;
    else if (_gameLaunched && _gameLaunched()) period = ipx ? 1200 : 900;
    const uint32_t now = plat::time::tickMs();
    if (now - _lastKeepAlive > period) {
        _lastKeepAlive = now;
        _comm->update();
    }
}

void NetSessionThread::endSession() {
    Lock g(_commLock);
    if (_sessionActive) _comm->connectionShutdown();
    _sessionActive = false;
    _autoJoin = false;
}

bool NetSessionThread::initComm(int code) {
    Lock g(_commLock);
    endSession();
    _sessionActive = _comm->init(code);
    return _sessionActive;
}

bool NetSessionThread::createSession(const char* name) {
    char n[30] = {};
    if (name && *name) {
        std::strncpy(n, name, 29);
        for (char* p = n; *p; ++p)
            if (*p == '.') *p = ':';
    } else {
        std::snprintf(n, sizeof n, "Session%03u", unsigned(plat::time::tickMs() % 999u));
    }
    Lock g(_commLock);
    _comm->setSessionName(n);
    return _comm->isSessionNameUnique(n);
}

bool NetSessionThread::startHosting() {
    Lock g(_commLock);
    if (_comm->mode() != 0) return false;
    if (_comm->hostSession()) return true;
    const int code = protocolCode();
    endSession();
    _comm->callShutdown();
    initComm(code);
    return false;
}

bool NetSessionThread::joinSession(int row) {
    Lock g(_commLock);
    if (_comm->mode() == 1) return false;
    if (_comm->joinSession(row)) return true;
    const int code = protocolCode();
    endSession();
    _comm->callShutdown();
    initComm(code);
    return false;
}

bool NetSessionThread::joinByAddress(const char* text) {
    Lock g(_commLock);
    if (_comm->mode() != 0) {
        _comm->connectionShutdown();
        _comm->callShutdown();
        _sessionActive = _comm->init(3);
    }
    return _comm->joinSessionDirect(text);
}

bool NetSessionThread::joinDirect(const char* text) {
    start();
    Lock g(_commLock);
    initComm(3);
    _comm->update();
    _directText = text ? text : "";
    const bool ok = joinByAddress(text);
    _comm->setAutoJoin(true);
    _autoJoin = true;
    return ok;
}

int NetSessionThread::listSessions(SessionRow* out, int capacity) {
    Lock g(_commLock);
    const int n = _comm->listSessions();
    int k = 0;
    for (int i = 0; i < n && k < capacity; ++i) {
        out[k] = _comm->listed(i);
        for (char* p = out[k].name; *p; ++p)
            if (*p == ':') *p = '.';
        ++k;
    }
    return k;
}

bool NetSessionThread::isProtocolAvailable(int code) {
    Lock g(_commLock);
    if (!_comm->isProtocolUsable(code)) return false;
    return code != 2 || _ipxProbe;
}

void NetSessionThread::setSessionClosed(bool closed) {
    Lock g(_commLock);
    if (closed) _comm->closeSession();
}

bool NetSessionThread::queueSend(const uint8_t* data, int length, int player, int flag) {
    Lock g(_commLock);
    return _comm->queueSend(data, length, player, flag);
}

int NetSessionThread::localPlayerCount() {
    Lock g(_commLock);
    return _comm->localPlayerCount();
}

int NetSessionThread::localPlayerNumber() {
    Lock g(_commLock);
    return _comm->localPlayerNumber();
}

std::string NetSessionThread::localAddressText() {
    Lock g(_commLock);
    return _comm->localAddressText();
}

void NetSessionThread::routeSocketMessage(int message, uintptr_t wparam, intptr_t lparam) {
    Lock g(_commLock);
    _comm->routeSocketMessage(message, wparam, lparam);
}

bool NetSessionThread::joinFailed() {
    Lock g(_commLock);
    return _comm->joinFailedFlag(true);
}

void NetSessionThread::removePlayer(int player) {
    Lock g(_commLock);
    _comm->removePlayer(player);
}

void NetSessionThread::storeSessionRow(int row, const SessionRow& r) {
    Lock g(_commLock);
    _comm->storeRow(row, r);
}
