#pragma once
// One player's stream connection: an output buffer that gathers game bytes into data frames,
// a send ring for what the socket cannot take at once, and an input ring with the queue of
// received frames that the session thread reads.
#include <atomic>
#include <cstdint>
#include <functional>

#include "CommTnet/NetAddress.h"
#include "CommTnet/NetFrameHeader.h"
#include "CommTnet/SocketTable.h"

class PlayerConnection {
public:
    static constexpr int kRing = 10240;
    static constexpr int kQueue = 300;

    struct Frame {
        int pos = 0;       // header position in the input ring
        int length = 0;
        int next = 0;      // next unread payload byte
        int left = 0;      // payload bytes left (data frames)
        bool data = false;
        bool consumed = false;
    };
    // Non-data frames met while reading: the whole frame, copied out.
    using FrameSink = std::function<void(const uint8_t* frame, int length)>;

    SockHandle socket = -1;
    uint32_t state = 0;
    int index = 0;
    bool inUse = false, acknowledged = false, helloDone = false, isSelf = false, dataMode = false;
    char name[30] = {};
    uint16_t protocol = 0;
    NetAddress address;
    // round-trip probe (kept off)
    int probesLeft = 0;
    int64_t lastProbeNs = 0, totalNs = 0;
    int averageMs = 0;
    const std::atomic<bool>* abort = nullptr;  // set while the session stops

    // Frames the socket could not take: sent, queued, or false (the connection goes on the
    // deferred-close list when the socket failed, or when the ring stayed full for 1 s).
    bool sendFrame(const uint8_t* frame, int length, SocketTable& table);
    bool flushSendRing(SocketTable& table);
    int pendingSend() const { return _pending; }

    // Output buffer: game bytes gathered into data frames of at most 1024 bytes.
    // Answers the bytes accepted, or -1 when the connection failed.
    int sendData(const uint8_t* data, int length, SocketTable& table);
    bool flushData(SocketTable& table);
    int bufferedData() const { return _outCount; }

    // Reads what the socket holds into the input ring and queues whole frames. Answers -1 when
    // the connection closed, failed or sent a frame length outside 4..1028, else the frames
    // queued now.
    int receiveInto(SocketTable& table);
    // Received game bytes, at most max; with whole, nothing unless max bytes are there.
    int readData(uint8_t* out, int max, bool whole, const FrameSink& sink);
    // The next game byte (0..255) without taking it, or -1.
    int peekByte(const FrameSink& sink);
    int unreadData() const { return _unread; }
    int queuedFrames() const { return _qCount; }
    bool holdsInput() const { return _held > 0; }

private:
    bool appendRing(const uint8_t* data, int length);
    bool dropOldest();
    void copyOut(int pos, uint8_t* out, int n) const;
    bool handleFront(const FrameSink& sink);

    int _outCount = 0;
    uint8_t _out[4 + 1024] = {};
    int _w = 0, _r = 0, _pending = 0;
    uint8_t _ring[kRing] = {};
    int _unread = 0;
    Frame _queue[kQueue];
    int _qRead = 0, _qWrite = 0, _qCount = 0;
    int _iw = 0, _parse = 0, _held = 0, _unparsed = 0;
    uint8_t _in[kRing] = {};
};
