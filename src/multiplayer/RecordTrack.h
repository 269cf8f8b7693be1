#pragma once
// One track of timed game messages of a recording: written while a mission is recorded, read
// back while it is played.
class NetMessage;

class RecordTrack {
public:
    enum State { Playing = 0, Recording = 1, Closed = 3 };
    // Replayed messages go to the dispatcher instead of being applied, when one is set.
    using Dispatcher = void (*)(NetMessage* message, void* parameter);

    RecordTrack();
    virtual ~RecordTrack();
    RecordTrack(const RecordTrack&) = delete;
    RecordTrack& operator=(const RecordTrack&) = delete;

    int state() const { return _state; }
    bool isPlaying() const { return _state == Playing; }
    // The next recorded message due at the time, or null. The track keeps it; it stays valid
    // until the next call.
    virtual NetMessage* readDue(double time);
    virtual void shutDown();

    void setDispatcher(Dispatcher dispatcher, void* parameter);
    Dispatcher dispatcher() const { return _dispatcher; }
    void* dispatcherParameter() const { return _dispatcherParameter; }

protected:
    int _state = Closed;

private:
    Dispatcher _dispatcher = nullptr;
    void* _dispatcherParameter = nullptr;
};
