#pragma once
// The comm layer's end towards the game: one channel per player, the receive queue, link probes
// and the clock synchronisation that sets the other players' clocks to the host's time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CommTnet;

// The game side of the channels (the message router registers itself).
class ChannelListener {
public:
    virtual ~ChannelListener() = default;
    virtual void receive(const uint8_t* bytes, int length, int sender) = 0;
    virtual void playerAdded(int) {}
    virtual void localPlayerSet(int) {}
};

class PlayerChannelSet {
public:
    // Clock-set takes the network time in milliseconds and the player number of the channel
    // it arrived on; clock-get answers this machine's network time in milliseconds.
    using ClockSetFn = void (*)(uint32_t milliseconds, int sender);
    using ClockGetFn = int64_t (*)();

    static constexpr int kQueueLimit = 1500;
    static constexpr int kMessageBytes = 128;
    static constexpr int kBatchBytes = 250;
    static constexpr uint32_t kFlushPeriodMs = 200;
    static constexpr uint32_t kProbePeriodMs = 10000;

    struct Link {
        uint32_t delayMs = 0;  // one-way estimate, 0 unknown
        uint32_t lastProbe = 0;
        bool probePending = false;
        uint64_t bytesSent = 0, bytesReceived = 0;
    };
    struct Batch {
        int destination = 0;
        int pending = 0;
        uint32_t lastFlush = 0;
        uint8_t unit[kBatchBytes + 6];
    };
    struct Channel {
        int player = 0;
        Link link;
        Batch batch;
    };

    PlayerChannelSet();
    virtual ~PlayerChannelSet();
    PlayerChannelSet(const PlayerChannelSet&) = delete;
    PlayerChannelSet& operator=(const PlayerChannelSet&) = delete;

    void setClockCallbacks(ClockSetFn set, ClockGetFn get);
    ClockSetFn clockSet() const { return _clockSet; }
    ClockGetFn clockGet() const { return _clockGet; }
    void setListener(ChannelListener* l) { _listener = l, _sharedListener.reset(); }
    // A listener the channels own with whoever else holds it: a session thread left behind by
    // its stop still reaches it after its maker has gone.
    void setListener(std::shared_ptr<ChannelListener> l) { _listener = l.get(), _sharedListener = std::move(l); }
    ChannelListener* listener() const { return _listener; }
    void setComm(CommTnet* c) { _comm = c; }
    // In place of the direct calls into the communication object (the session object's lock).
    std::function<void(int)> onPlayerRemoved;
    std::function<void()> onLaunched;
    std::function<void()> onReset;  // ends the communication object's session
    // Where a unit goes (the communication object's queueSend by default); tests catch units.
    using UnitSink = bool (*)(void* context, const uint8_t* unit, int length, int player);
    void setUnitSink(UnitSink sink, void* context) { _sink = sink, _sinkContext = context; }

    // An encoded message (its header's sender is overwritten with the local player) to the
    // channel of its destination; batched on the host when its priority class is not 0.
    void sendEncoded(const uint8_t* bytes, int length, int destination, int priorityClass);
    void removePlayer(int player);
    void reset();

    void addPlayer(int player);
    void setLocalPlayer(int player);
    int localPlayer() const { return _localPlayer; }
    // The session thread's entry: the unit as it came from transport index; every message
    // must carry index + 1 as its sender.
    void receiveUnit(int transportIndex, const uint8_t* bytes, int length);

    void markLaunched();
    // Sends clock-set messages with the network time to one player, or 17 for every other one.
    virtual void requestClockSync(int32_t networkTimeMs, int player);
    void perFrame();
    // Drains the receive queue (part of perFrame).
    int drain();

    void setHost(bool on) { _host = on; }
    void setInSession(bool on) { _inSession = on; }
    bool isHost() const { return _host; }
    bool inSession() const { return _inSession; }
    bool syncInProgress() const { return _syncing; }
    int queued() const;
    const Channel& channel(int player) const { return _channels[player - 1]; }
    int droppedSpoofed() const { return _spoofed; }

private:
    void queueControl(int player, int kind, uint32_t v1, uint32_t v2, uint32_t v3);
    void flush(Channel& c);
    void sendUnit(const uint8_t* unit, int length, int player);
    void handleControl(int sender, const uint8_t* bytes, int length);
    void queueOn(Channel& c, const uint8_t* bytes, int length, int priorityClass);

    ClockSetFn _clockSet = nullptr;
    ClockGetFn _clockGet = nullptr;
    ChannelListener* _listener = nullptr;
    std::shared_ptr<ChannelListener> _sharedListener;
    CommTnet* _comm = nullptr;
    UnitSink _sink = nullptr;
    void* _sinkContext = nullptr;
    bool _host = false;
    std::atomic<bool> _inSession{false};  // read by the session thread
    int _localPlayer = 0;
    bool _syncing = false, _launched = false;
    uint32_t _syncRequest = 0;
    Channel _channels[16];

    struct Entry {
        uint8_t bytes[kMessageBytes];
        int length;
        int sender;
    };
    mutable std::mutex _queueMutex;  // "MY_MUTEX"
    Entry* _queue;
    int _qRead = 0, _qCount = 0;
    std::atomic<int> _spoofed{0};
};
