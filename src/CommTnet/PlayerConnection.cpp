/*
 * Carries framed traffic for one player over a stream socket, both ways. Outgoing game bytes
 * gather in _out behind room for a header, leave through sendFrame as type 5 frames, and wait in
 * _ring when the socket takes less than offered. Incoming bytes land in _in; receiveInto cuts them
 * into _queue entries that point back into that ring, and readData and peekByte work from the
 * oldest entry on. A failed send does not close the socket here but puts it on the table's
 * deferred list.
 */
#include "CommTnet/PlayerConnection.h"

#include <algorithm>
#include <cstring>

#include "platform/log.h"
#include "platform/time.h"

namespace {
constexpr int kWouldBlock = 10035;
int lastError() {
    SocketApi& api = theSocketApi();
    return api.getLastError ? api.getLastError() : 0;
}
}  // namespace

// Takes the whole block or nothing. The copy splits at the end of the ring: with _w at 10000 and
// 500 bytes, 240 go to the end, 260 to the start, and _w becomes 260.
bool PlayerConnection::appendRing(const uint8_t* data, int length) {
    if (kRing - _pending < length) return false;
    const int first = std::min(length, kRing - _w);
    std::memcpy(_ring + _w, data, size_t(first));
    std::memcpy(_ring, data + first, size_t(length - first));
    _w = (_w + length) % kRing;
    _pending += length;
    return true;
}

// True means the socket is still usable, not that the ring is empty: would-block and a short send
// both stop here with the rest pending.
bool PlayerConnection::flushSendRing(SocketTable& table) {
    SocketApi& api = theSocketApi();
    while (_pending > 0) {
        const int chunk = std::min(_pending, kRing - _r);
        const int sent = api.send(socket, _ring + _r, chunk, 0);
        if (sent < 0) {
            if (lastError() != kWouldBlock) {
                table.deferClose(socket);
                return false;
            }
            return true;
        }
        _r = (_r + sent) % kRing;
        _pending -= sent;
        if (sent < chunk) return true;
    }
    return true;
}

bool PlayerConnection::sendFrame(const uint8_t* frame, int length, SocketTable& table) {
    SocketApi& api = theSocketApi();
    // A direct send needs an empty ring, or this frame would overtake bytes of earlier ones. What
    // a short send leaves over must be queued, since the start of the frame is already on its way.
    if (_pending == 0) {
        const int sent = api.send(socket, frame, length, 0);
        if (sent == length) return true;
        if (sent >= 0) return appendRing(frame + sent, length - sent);
        if (lastError() != kWouldBlock) {
            table.deferClose(socket);
            return false;
        }
        return appendRing(frame, length);
    }
    if (kRing - _pending < length) {
        // A full ring is given a second before the frame is lost: a peer that reads
        // nothing for that long is closed rather than fed gaps in its stream.
        const uint32_t start = plat::time::tickMs();
        while (kRing - _pending < length) {
            if (!flushSendRing(table)) return false;
            if (kRing - _pending >= length) break;
            // The unsigned difference stays right when the tick counter wraps. A set abort flag
            // ends the wait early.
            if (plat::time::tickMs() - start >= 1000 || (abort && *abort)) {
                plat::log::warning("transport: send ring of player %d full for 1 s, connection closed", index);
                table.deferClose(socket);
                return false;
            }
            if (api.select) api.select(socket, 0, true);
            plat::time::sleepMs(1);
        }
    }
    return appendRing(frame, length);
}

bool PlayerConnection::flushData(SocketTable& table) {
    if (_outCount == 0) return true;
    // The length counts the 4 header bytes: 100 gathered bytes make a frame of 104. _outCount is
    // cleared after a successful send, so a failure keeps the bytes.
    NetFrameHeader{5, uint16_t(4 + _outCount)}.write(_out);
    if (!sendFrame(_out, 4 + _outCount, table)) return false;
    _outCount = 0;
    return true;
}

// Full buffers go out by themselves, a remainder stays until flushData: 1500 bytes into an empty
// buffer send one frame of 1024 and leave 476.
int PlayerConnection::sendData(const uint8_t* data, int length, SocketTable& table) {
    if (!inUse) return -1;
    if (_outCount == NetFrameHeader::kMaxData && !flushData(table)) return 0;
    int done = 0;
    while (done < length) {
        const int n = std::min(length - done, NetFrameHeader::kMaxData - _outCount);
        std::memcpy(_out + 4 + _outCount, data + done, size_t(n));
        _outCount += n;
        done += n;
        if (_outCount == NetFrameHeader::kMaxData && !flushData(table)) return done;
    }
    return done;
}

int PlayerConnection::receiveInto(SocketTable& table) {
    SocketApi& api = theSocketApi();
    // Lifted again by selectEvents below; an early return between the two would leave reads
    // masked.
    table.holdReads(socket);
    bool closed = false;
    // Two passes because the free space may lie at both ends of the ring. A close or error met on
    // the second pass is left for a later call to report.
    for (int pass = 0; pass < 2 && _held < kRing; ++pass) {
        const int room = std::min(kRing - _held, kRing - _iw);
        const int got = api.recv(socket, _in + _iw, room, 0);
        if (got == 0) {
            closed = pass == 0;
            break;
        }
        if (got < 0) {
            closed = pass == 0 && lastError() != kWouldBlock;
            break;
        }
        _iw = (_iw + got) % kRing;
        _held += got;
        _unparsed += got;
        if (got < room) break;
    }
    int queued = 0;
    bool bad = false;
    // Stops at 299 queued frames or at an incomplete one; the bytes stay in the ring as _unparsed,
    // and the next call goes on from _parse.
    while (_unparsed >= 4 && _qCount < kQueue - 1) {
        uint8_t h[4];
        copyOut(_parse, h, 4);
        const NetFrameHeader hd = NetFrameHeader::read(h);
        if (!NetFrameHeader::lengthValid(hd.length)) {
            bad = true;
            break;
        }
        if (_unparsed < hd.length) break;
        Frame& f = _queue[_qWrite];
        f = Frame{};
        f.pos = _parse;
        f.length = hd.length;
        f.data = hd.type == 5;
        f.next = (_parse + 4) % kRing;
        f.left = f.data ? hd.length - 4 : 0;
        _unread += f.left;
        _qWrite = (_qWrite + 1) % kQueue;
        ++_qCount;
        _parse = (_parse + hd.length) % kRing;
        _unparsed -= hd.length;
        ++queued;
    }
    table.selectEvents(socket);
    if (bad) plat::log::warning("transport: frame length outside 4..1028 from player %d, connection closed", index);
    return closed || bad ? -1 : queued;
}

void PlayerConnection::copyOut(int pos, uint8_t* out, int n) const {
    const int first = std::min(n, kRing - pos);
    std::memcpy(out, _in + pos, size_t(first));
    std::memcpy(out + first, _in, size_t(n - first));
}

bool PlayerConnection::dropOldest() {
    if (_qCount == 0) return false;
    // Frees the whole frame, header included. Frames leave in arrival order, so the held bytes
    // stay one run ending at _iw and need no read index.
    Frame& f = _queue[_qRead];
    _unread -= f.left;
    _held -= f.length;
    _qRead = (_qRead + 1) % kQueue;
    --_qCount;
    return true;
}

// Handles and drops the oldest frame when it carries no game data; false when it does.
bool PlayerConnection::handleFront(const FrameSink& sink) {
    Frame& f = _queue[_qRead];
    if (f.consumed || (f.data && f.left == 0)) {
        dropOldest();
        return true;
    }
    if (f.data) return false;
    // Copied and dropped before the sink runs, so a sink that looks at the queue no longer finds
    // this frame.
    uint8_t copy[NetFrameHeader::kMaxFrame];
    copyOut(f.pos, copy, f.length);
    const int length = f.length;
    dropOldest();
    if (sink) sink(copy, length);
    return true;
}

int PlayerConnection::readData(uint8_t* out, int max, bool whole, const FrameSink& sink) {
    // Too few bytes end the call before the queue is touched, so waiting non-data frames do not
    // reach the sink either.
    if (whole && _unread < max) return 0;
    int copied = 0;
    while (copied < max && _qCount > 0) {
        if (handleFront(sink)) continue;
        Frame& f = _queue[_qRead];
        const int n = std::min(max - copied, f.left);
        copyOut(f.next, out + copied, n);
        f.next = (f.next + n) % kRing;
        f.left -= n;
        _unread -= n;
        copied += n;
        if (f.left == 0) {
            f.left = 0;
            dropOldest();
        }
    }
    return copied;
}

int PlayerConnection::peekByte(const FrameSink& sink) {
    // A peek takes no game byte, yet it can shorten the queue by handing non-data frames to the
    // sink.
    while (_qCount > 0) {
        if (handleFront(sink)) continue;
        return _in[_queue[_qRead].next];
    }
    return -1;
}
