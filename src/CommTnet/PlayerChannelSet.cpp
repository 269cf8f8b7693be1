/*
 * Carries messages between the game and the transport, one channel per player. On the way out, a
 * message gets the local sender number and a length byte, then leaves alone or joins its channel's
 * batch. On the way in, receiveUnit splits a unit, checks the senders and fills a ring under
 * _queueMutex, the only state that lock guards. drain later empties the ring on the caller's side,
 * passing game messages to the listener and control messages to handleControl. perFrame drives the
 * rest: it drains, sends batches that are due and probes link delays, which the clock
 * synchronisation then uses.
 */
#include "CommTnet/PlayerChannelSet.h"

#include <cstring>

#include "CommTnet/CommTnet.h"
#include "kernel/BitPackBuffer.h"
#include "platform/log.h"
#include "platform/log_limited.h"
#include "platform/time.h"

namespace {
uint32_t now() { return plat::time::tickMs(); }
// Times travel as 31-bit values; differences are taken signed, so a wrap or a clock step back
// gives a small negative number instead of a huge positive one.
int64_t diff31(uint32_t a, uint32_t b) {
    const uint32_t d = (a - b) & 0x7FFFFFFFu;
    return d & 0x40000000u ? int64_t(d) - 0x80000000ll : int64_t(d);
}
constexpr int kControlId = 4;

struct Header {
    int sender, system, id;
};
// The first 12 bits, low byte first, hold 5 bits of sender, 1 system bit and 6 bits of id. Bytes
// 0x23 0x01 give sender 3, system 1, id 4. Anything shorter than two bytes yields sender 0, which
// receiveUnit rejects.
Header readHeader(const uint8_t* bytes, int length) {
    if (length < 2) return {0, 0, 0};
    const uint32_t h = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
    return {int(h & 31), int((h >> 5) & 1), int((h >> 6) & 63)};
}
// Replaces the low five bits only; the upper three belong to the system bit and the id.
void writeSender(uint8_t* bytes, int sender) { bytes[0] = uint8_t((bytes[0] & ~31) | (sender & 31)); }
}  // namespace

PlayerChannelSet::PlayerChannelSet() : _queue(new Entry[kQueueLimit]) {}
PlayerChannelSet::~PlayerChannelSet() { delete[] _queue; }

void PlayerChannelSet::setClockCallbacks(ClockSetFn set, ClockGetFn get) {
    _clockSet = set;
    _clockGet = get;
}

// The sink takes precedence over the communication object. With neither set the unit is dropped
// silently.
void PlayerChannelSet::sendUnit(const uint8_t* unit, int length, int player) {
    if (_sink) _sink(_sinkContext, unit, length, player);
    else if (_comm) _comm->queueSend(unit, length, player, 0);
}

void PlayerChannelSet::queueOn(Channel& c, const uint8_t* bytes, int length, int priorityClass) {
    if (length <= 0 || length > kMessageBytes) return;
    Batch& b = c.batch;
    if (b.destination == 0) b.destination = c.player;
    // Urgent messages, and everything a non-host sends, go out at once as a unit of their own,
    // ahead of whatever the batch still holds.
    if (priorityClass == 0 || !_host) {
        uint8_t unit[kMessageBytes + 1];
        unit[0] = uint8_t(length);
        std::memcpy(unit + 1, bytes, size_t(length));
        sendUnit(unit, length + 1, b.destination);
        c.link.bytesSent += uint64_t(length + 7);
        return;
    }
    // The extra 1 is the length byte. With 200 bytes pending, a 49-byte message just fits (250),
    // while a 60-byte one would make 261 and sends the batch first.
    if (length + b.pending + 1 > kBatchBytes) flush(c);
    b.unit[b.pending] = uint8_t(length);
    std::memcpy(b.unit + b.pending + 1, bytes, size_t(length));
    b.pending += length + 1;
}

void PlayerChannelSet::sendEncoded(const uint8_t* bytes, int length, int destination, int priorityClass) {
    if (length < 2 || length > kMessageBytes) return;
    uint8_t copy[kMessageBytes];
    std::memcpy(copy, bytes, size_t(length));
    writeSender(copy, _localPlayer);
    if (destination == 17) {
        // one batch for everybody: the transport sends it to every other player
        Channel& all = _channels[_localPlayer >= 1 && _localPlayer <= 16 ? _localPlayer - 1 : 0];
        const int keep = all.player;
        all.player = 17;
        // A batch has a single destination, so bytes pending for another one must leave before the
        // batch turns into a broadcast.
        if (all.batch.destination != 17) {
            if (all.batch.pending) flush(all);
            all.batch.destination = 17;
        }
        queueOn(all, copy, length, priorityClass);
        all.player = keep;
        return;
    }
    if (destination < 1 || destination > 16) return;
    Channel& c = _channels[destination - 1];
    if (c.player == 0) c.player = destination;
    queueOn(c, copy, length, priorityClass);
}

void PlayerChannelSet::flush(Channel& c) {
    Batch& b = c.batch;
    if (b.pending > 0) {
        sendUnit(b.unit, b.pending, b.destination ? b.destination : c.player);
        c.link.bytesSent += uint64_t(b.pending + 6);
    }
    // The time is set even when nothing was pending. perFrame counts its period from here, not
    // from the first message queued, so a message queued after a quiet spell leaves at the next
    // perFrame.
    b.lastFlush = now();
    b.pending = 0;
}

void PlayerChannelSet::removePlayer(int player) {
    if (player < 1 || player > 16) return;
    Channel& c = _channels[player - 1];
    // Flushing has to precede the clearing, which would discard the pending bytes. Afterwards the
    // channel's player is 0, so drain drops what this player still has in the ring.
    flush(c);
    c = Channel{};
    if (onPlayerRemoved) onPlayerRemoved(player);
    else if (_comm) _comm->removePlayer(player);
}

void PlayerChannelSet::reset() {
    for (Channel& c : _channels) {
        flush(c);
        c = Channel{};
    }
    {
        std::lock_guard<std::mutex> g(_queueMutex);
        _qRead = _qCount = 0;
    }
    _host = _inSession = false;
    _localPlayer = 0;
    _syncing = _launched = false;
    _syncRequest = 0;
    // Comes last, so that the flushed batches are handed over before the session ends.
    if (onReset) onReset();
}

void PlayerChannelSet::addPlayer(int player) {
    if (player < 1 || player > 16) return;
    _channels[player - 1].player = player;
    if (_listener) _listener->playerAdded(player);
}

void PlayerChannelSet::setLocalPlayer(int player) {
    _localPlayer = player;
    if (player >= 1 && player <= 16) _channels[player - 1].player = player;
    if (_listener) _listener->localPlayerSet(player);
}

// A unit is a run of messages, each behind its length byte. Messages are checked one by one: a bad
// sender skips just that message, a bad length ends the unit.
void PlayerChannelSet::receiveUnit(int transportIndex, const uint8_t* bytes, int length) {
    const int expected = transportIndex + 1;
    bool spoofLogged = false;
    int at = 0;
    while (at < length) {
        const int n = bytes[at];  // unsigned: a 128-byte message is 128 long
        ++at;
        if (n > kMessageBytes || at + n > length) break;  // the rest of the unit cannot be trusted
        const uint8_t* m = bytes + at;
        at += n;
        const Header h = readHeader(m, n);
        if (h.sender < 1 || h.sender > 16) continue;
        if (h.sender != expected) {
            // a player speaks only for itself
            ++_spoofed;
            // Once a unit, and once a second over all units: a peer whose numbering is not ours
            // sends thousands of them.
            if (!spoofLogged)
                plat::log::warningLimited("spoofed sender", "transport: message claiming player %d from player %d dropped",
                                          h.sender, expected);
            spoofLogged = true;
            continue;
        }
        uint8_t copy[kMessageBytes];
        std::memcpy(copy, m, size_t(n));
        // Control messages of kinds 1 to 4 get their fourth value replaced by the arrival time.
        // handleControl can then subtract the time spent in the ring, which would otherwise count
        // as network delay.
        if (h.system && h.id == kControlId) {
            BitPackBuffer b;
            b.loadBytes(copy, n);
            b.rewind();
            uint32_t header = 0, kind = 0, v[4] = {};
            b.readInt(header, 12).readInt16(kind);
            if (kind >= 1 && kind <= 4) {
                b.readInt31(v[0]).readInt31(v[1]).readInt31(v[2]).readInt31(v[3]);
                BitPackBuffer w;
                w.rewind();
                w.writeInt(header, 12).writeInt16(kind).writeInt31(v[0]).writeInt31(v[1]).writeInt31(v[2]).writeInt31(now());
                const int len = w.byteLength();
                std::memcpy(copy, w.data(), size_t(len));
            }
        }
        std::lock_guard<std::mutex> g(_queueMutex);
        // Outside a session, or with the ring full, the newest message is dropped and the queued
        // ones stay.
        if (!_inSession || _qCount >= kQueueLimit) continue;
        Entry& e = _queue[(_qRead + _qCount) % kQueueLimit];
        std::memcpy(e.bytes, copy, size_t(n));
        e.length = n;
        e.sender = h.sender;
        ++_qCount;
    }
}

int PlayerChannelSet::queued() const {
    std::lock_guard<std::mutex> g(_queueMutex);
    return _qCount;
}

int PlayerChannelSet::drain() {
    int handled = 0;
    for (;;) {
        Entry e;
        {
            // The entry is copied out and the lock released before handling, so the listener never
            // runs under it and receiveUnit can go on adding.
            std::lock_guard<std::mutex> g(_queueMutex);
            if (_qCount == 0) break;
            e = _queue[_qRead];
            _qRead = (_qRead + 1) % kQueueLimit;
            --_qCount;
        }
        ++handled;
        if (e.sender < 1 || e.sender > 16) continue;
        Channel& c = _channels[e.sender - 1];
        // Drops messages from players who were not added or have since been removed.
        if (c.player != e.sender) continue;
        c.link.bytesReceived += uint64_t(e.length + 6);
        const Header h = readHeader(e.bytes, e.length);
        if (!h.system) {
            if (_listener) _listener->receive(e.bytes, e.length, e.sender);
        } else if (h.id == kControlId) {
            handleControl(e.sender, e.bytes, e.length);
        }
    }
    return handled;
}

// Priority class 0 keeps control messages out of the batches, where waiting would distort the
// times they measure. The last value is sent as 0, a place for the receiver's arrival time.
void PlayerChannelSet::queueControl(int player, int kind, uint32_t v1, uint32_t v2, uint32_t v3) {
    if (player < 1 || player > 16) return;
    BitPackBuffer w;
    w.rewind();
    w.writeInt5(uint32_t(_localPlayer)).writeBool(1).writeInt6(kControlId).writeInt16(uint32_t(kind));
    w.writeInt31(v1 & 0x7FFFFFFFu).writeInt31(v2 & 0x7FFFFFFFu).writeInt31(v3 & 0x7FFFFFFFu).writeInt31(0);
    Channel& c = _channels[player - 1];
    queueOn(c, w.data(), w.byteLength(), 0);
}

// Kind 1 is a probe answered by 2; kind 3 sets the clock and is answered by 4. Each answer echoes
// the sender's time and reports how long the request waited in the ring.
void PlayerChannelSet::handleControl(int sender, const uint8_t* bytes, int length) {
    BitPackBuffer b;
    b.loadBytes(bytes, length);
    b.rewind();
    uint32_t header = 0, kind = 0, v[4] = {};
    b.readInt(header, 12).readInt16(kind).readInt31(v[0]).readInt31(v[1]).readInt31(v[2]).readInt31(v[3]);
    Channel& c = _channels[sender - 1];
    const uint32_t t = now();
    switch (kind) {
    case 1:
        queueControl(sender, 2, v[0], uint32_t(diff31(t, v[3]) < 0 ? 0 : diff31(t, v[3])), 0);
        break;
    case 2: {
        // Round trip less the peer's waiting time, halved: sent at 1000, back at 1150 after a wait
        // of 30, gives 60. An earlier estimate of 100 then becomes 0.3 * 100 + 0.7 * 60 = 72; the
        // first sample is taken as it is.
        int64_t sample = (diff31(v[3], v[0]) - int64_t(v[1])) / 2;
        if (sample < 0) sample = 0;
        const uint32_t s = uint32_t(sample);
        c.link.delayMs = c.link.delayMs == 0 ? s : uint32_t(0.3 * c.link.delayMs + 0.7 * s);
        c.link.probePending = false;
        break;
    }
    case 3: {
        const int64_t waited = diff31(t, v[3]);
        // The sent time is already old on arrival, so the one-way delay and the wait in the ring
        // are added: 50000 + 60 + 15 sets 50075.
        if (_clockSet) _clockSet(uint32_t(int64_t(v[0]) + int64_t(v[2]) + waited), sender);
        queueControl(sender, 4, v[0], uint32_t(waited < 0 ? 0 : waited), v[2]);
        break;
    }
    case 4: {
        if (!_clockGet) break;
        const int64_t clock = _clockGet();
        if (uint32_t(clock & 0x7FFFFFFF) == v[0]) {
            _syncing = false;
            break;
        }
        // Compares the delay seen in this exchange with the estimate that was sent. If the clock
        // advanced 400, the peer waited 15 and the answer 5 here, then (400 - 15 - 5) / 2 - 60 =
        // 130.
        const int64_t err = (diff31(uint32_t(clock), v[0]) - int64_t(v[1]) + diff31(v[3], t)) / 2 - int64_t(c.link.delayMs);
        const int64_t magnitude = err < 0 ? -err : err;
        const int64_t elapsed = diff31(t, _syncRequest);
        // The tolerance widens with time: an error of 130 is retried during the first 20 seconds
        // after the latest request and accepted later. From 40 seconds on, any error ends the
        // synchronisation.
        if ((magnitude > 100 && elapsed < 20000) || (magnitude > 200 && elapsed < 40000))
            queueControl(sender, 3, uint32_t(clock), 0, c.link.delayMs);
        else
            _syncing = false;
        break;
    }
    default: break;
    }
}

void PlayerChannelSet::markLaunched() {
    _launched = true;
    if (onLaunched) onLaunched();
    else if (_comm) _comm->closeSession();
}

void PlayerChannelSet::requestClockSync(int32_t networkTimeMs, int player) {
    // Renewed even while a synchronisation runs, which extends its retry time without sending a
    // second round.
    _syncRequest = now();
    if (_syncing) return;
    _syncing = true;
    for (int p = 1; p <= 16; ++p) {
        const Channel& c = _channels[p - 1];
        if (c.player == 0 || p == _localPlayer || (player != 17 && p != player)) continue;
        queueControl(p, 3, uint32_t(networkTimeMs), 0, c.link.delayMs);
    }
}

void PlayerChannelSet::perFrame() {
    drain();
    const uint32_t t = now();
    for (Channel& c : _channels)
        if (c.batch.pending > 0 && uint32_t(t - c.batch.lastFlush) >= kFlushPeriodMs) flush(c);
    // A client in session probes only player 1; a host waits for the launch, then probes every
    // other player. A channel has at most one unanswered probe, cleared by the kind 2 answer.
    if (!(_launched || (!_host && _inSession))) return;
    for (int p = 1; p <= 16; ++p) {
        Channel& c = _channels[p - 1];
        if (c.player == 0 || p == _localPlayer || (!_host && p != 1)) continue;
        if (!c.link.probePending && int64_t(uint32_t(t - c.link.lastProbe)) > int64_t(kProbePeriodMs)) {
            c.link.probePending = true;
            c.link.lastProbe = t;
            queueControl(p, 1, t, 0, 0);
        }
    }
}
