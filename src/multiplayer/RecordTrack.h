#pragma once
// One track of timed game messages of a recording: written while a mission is recorded, read
// back while it is played, forward or backward. Every record carries its length at both ends,
// so the file reads in either direction.
#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/InverseRecord.h"
#include "multiplayer/RecordFile.h"

class GameEventRecord;
class NetMessage;

class RecordTrack {
public:
    enum State { Playing = 0, Recording = 1, Closed = 3 };
    enum Direction { Forward = 0, Backward = 1 };
    static constexpr int kMarkerId = 53;
    // Time, at most 119 message bytes and the trailing length.
    static constexpr int kPendingBytes = 136;

    RecordTrack();
    virtual ~RecordTrack();
    RecordTrack(const RecordTrack&) = delete;
    RecordTrack& operator=(const RecordTrack&) = delete;

    // The listener action: the event's message at the simulation time.
    virtual void record(const GameEventRecord& event);
    // The next record in the current direction, left pending; null (and suspended) when none.
    virtual NetMessage* peekNext();
    virtual void onForward() {}
    virtual void onBackward() {}
    virtual bool openPlayback(const std::string& name);
    virtual bool openRecord(const std::string& name);
    // Writes the end marker while recording, forgets listeners and inverses, closes the file.
    virtual void close();
    virtual void onSuspend() {}
    virtual void onResume() {}

    // Nothing unless recording and not suspended. A text message too long for a record has
    // its text cut; anything else that does not fit is dropped (one log line).
    void writeMessage(const NetMessage& message, double time);
    bool writeMarker(int kind);
    // The next message due at now (forward: recorded at or before now; backward: at or after),
    // or null. The message is the registry's private copy, valid until the next decode.
    NetMessage* readDue(double now);
    // The time of the next record in the playing direction, read but not delivered; false
    // when the track delivers nothing (not playing, suspended, or no record left).
    bool nextTime(double& time);
    // Applies a message readDue gave: as recorded forward, through the inverses backward.
    void applyRead(NetMessage& message);
    void consumePending() { _pendingLength = 0; }

    void setDirection(int direction);
    void suspend();
    void resume();
    // A marker met in playback: the track turns, passes it again and stops on the mission's side.
    void onMarker(int kind);
    // Applies the records up to and including the next marker (not applying the marker).
    void applyUntilMarker();

    void startRecording(const std::string& name);
    void startPlayback(const std::string& name);
    void shutDown();
    void listenTo(int eventType);
    void stopListening();

    int state() const { return _state; }
    bool isPlaying() const { return _state == Playing; }
    bool isRecording() const { return _state == Recording; }
    bool suspended() const { return _suspended; }
    int direction() const { return _direction; }
    int64_t pendingPosition() const { return _pendingPosition; }
    int pendingLength() const { return _pendingLength; }
    double pendingTime() const;
    // The time of the record whose message was decoded last (the time it was recorded at).
    double deliveredTime() const { return _deliveredTime; }
    void setDeliveredTime(double time) { _deliveredTime = time; }
    RecordFile& file() { return _file; }
    const RecordFile& file() const { return _file; }
    InverseRecordMap& inverses() { return _inverses; }

    // Messages longer than this are cut or dropped: L is read back as a signed byte.
    static int encode(const NetMessage& message, uint8_t* out);

protected:
    int _state = Closed;
    RecordFile _file;

private:
    bool readPending();
    NetMessage* decodePending();

    bool _suspended = false;
    std::vector<int> _listenerIds;
    int _direction = Forward;
    int64_t _pendingPosition = -1;
    int _pendingLength = 0;
    double _deliveredTime = 0.0;
    uint8_t _pendingRecord[kPendingBytes] = {};
    InverseRecordMap _inverses;
};
