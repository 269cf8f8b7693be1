/*
 * Records game events as timed messages and plays them back in either direction. While recording,
 * a listener action hands each event to record, and writeMessage encodes it and appends it to the
 * file. In playback readPending loads one record into _pendingRecord, and a nonzero _pendingLength
 * means it is read but not yet consumed. readDue delivers it once its time is reached, and
 * applyRead then applies or reverses it. The file position, _direction and the pending record must
 * agree, so a turn goes through setDirection.
 */
#include "multiplayer/RecordTrack.h"

#include <cmath>

#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimRegistration.h"
#include "kernel/BitPackBuffer.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/RecorderMarkerMessage.h"
#include "platform/le.h"
#include "platform/log.h"

namespace {
// The action and its clones hold a plain pointer to the track, so the listeners must be removed
// before the track is gone; the track's destructor does that.
class RecordAction : public RegistrationAction {
public:
    explicit RecordAction(RecordTrack* track) : _track(track) {}
    void run(const GameEventRecord& event) override { _track->record(event); }
    RegistrationAction* clone() const override { return new RecordAction(_track); }

private:
    RecordTrack* _track;
};

// The text messages whose longest texts do not fit a record: bits before the text's count,
// and the characters kept so the message is at most 119 bytes.
struct TextCut {
    int id;
    int prefixBits;
    int maxChars;
};
// For 46: 12 bits, a 16-bit count and 115 characters of 8 bits make 948 bits, within the 952 bits
// of 119 bytes. Where more fields follow the text, fewer characters are kept.
constexpr TextCut kTextCuts[] = {{6, 44, 86}, {42, 28, 110}, {43, 28, 108}, {44, 28, 110}, {46, 12, 114}};

// Fields are moved at most 32 bits at a time, so a 44-bit prefix goes as 32 and then 12.
void copyBits(BitPackBuffer& from, BitPackBuffer& to, int bits) {
    while (bits > 0) {
        const int w = bits > 32 ? 32 : bits;
        to.writeInt(from.readField(w), w);
        bits -= w;
    }
}

// Rewrites the message's bytes with its text cut to the record's limit; the new byte count,
// or 0 when the message has no such text.
int cutText(const uint8_t* bytes, int bits, int id, uint8_t* out) {
    for (const TextCut& cut : kTextCuts) {
        if (cut.id != id) continue;
        BitPackBuffer in;
        in.loadBytes(bytes, (bits + 7) / 8);
        in.rewind();
        BitPackBuffer result;
        copyBits(in, result, cut.prefixBits);
        // The stored count is in bits and includes the closing zero, hence the division by 8 and
        // the + 1 below. A text already within its limit is not what makes the message too long,
        // so the answer is 0.
        const int count = int(in.readField(16)) / 8;
        if (in.isBad() || count <= cut.maxChars + 1) return 0;
        result.writeInt16(uint32_t(cut.maxChars + 1) * 8);
        for (int i = 0; i < cut.maxChars; ++i) result.writeInt(in.readField(8), 8);
        result.writeInt(0, 8);
        // Passes over the dropped characters and the old closing zero, so that the copy below
        // starts at the field after the text.
        for (int i = cut.maxChars; i < count; ++i) in.readField(8);
        copyBits(in, result, bits - in.position());
        if (in.isBad() || result.isBad()) return 0;
        const int n = result.byteLength();
        for (int i = 0; i < n; ++i) out[i] = result.data()[i];
        return n;
    }
    return 0;
}
}  // namespace

// The shutDown here writes no end marker, because the state is still Closed.
RecordTrack::RecordTrack() {
    InverseRecordTable::instance();
    shutDown();
}

RecordTrack::~RecordTrack() { stopListening(); }

int RecordTrack::encode(const NetMessage& message, uint8_t* out) {
    BitPackBuffer buffer;
    message.write(buffer);
    if (buffer.isBad()) return 0;
    int n = buffer.byteLength();
    if (n <= RecordFile::kMaxMessageBytes) {
        for (int i = 0; i < n; ++i) out[i] = buffer.data()[i];
        return n;
    }
    // cutText fills out before the size is checked, so out needs room for BitPackBuffer::kBytes,
    // not just for 119 bytes.
    n = cutText(buffer.data(), buffer.position(), message.messageId(), out);
    return n <= RecordFile::kMaxMessageBytes ? n : 0;
}

// An event for which the registry gives no message is skipped; without an event handler the time
// is 0.
void RecordTrack::record(const GameEventRecord& event) {
    NetMessage* message = NetMessageRegistry::instance().encode(event);
    if (!message) return;
    writeMessage(*message, theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
}

void RecordTrack::writeMessage(const NetMessage& message, double time) {
    if (_state != Recording || _suspended || _file.mode() != RecordFile::Writing) return;
    uint8_t bytes[BitPackBuffer::kBytes];
    const int n = encode(message, bytes);
    if (n == 0) {
        plat::log::warning("recording %s: message %d does not fit a record; left out", _file.name().c_str(),
                           message.messageId());
        return;
    }
    _file.writeRecord(time, bytes, n);
}

bool RecordTrack::writeMarker(int kind) {
    const RecorderMarkerMessage marker(kind);
    writeMessage(marker, theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
    return true;
}

double RecordTrack::pendingTime() const {
    return _pendingLength ? plat::le::getF64(_pendingRecord) : 0.0;
}

// Going backward, the file steps to the record's start, reads it and returns to that start, so the
// next call steps to the record before it. Going forward, the file is left after the record.
// Either way _pendingPosition is the record's start.
bool RecordTrack::readPending() {
    const bool backward = _direction == Backward;
    if (backward && (_file.mode() != RecordFile::Reading || !_file.stepBack())) {
        _pendingLength = 0;
        return false;
    }
    _pendingPosition = _file.tell();
    _pendingLength = _file.readRecord(_pendingRecord);
    // A NaN would fail both comparisons in readDue and be delivered at once, and an infinite time
    // might never come due, so such a record ends the reading.
    if (_pendingLength && !std::isfinite(plat::le::getF64(_pendingRecord))) {
        plat::log::warning("recording %s: record at %lld has no valid time", _file.name().c_str(),
                           static_cast<long long>(_pendingPosition));
        _file.setMode(RecordFile::Closed);
        _pendingLength = 0;
    }
    if (backward && _pendingLength) _file.seek(_pendingPosition);
    return _pendingLength != 0;
}

// The record was stored without its leading length: the time fills bytes 0 to 7, the message the
// next L - 8. The pending length is left alone, so the caller decides when the record is consumed.
NetMessage* RecordTrack::decodePending() {
    BitPackBuffer buffer;
    buffer.loadBytes(_pendingRecord + 8, _pendingLength - 8);
    buffer.rewind();
    NetMessage* message = NetMessageRegistry::instance().decodeCopy(buffer);
    if (message) message->setSender(0);
    _deliveredTime = pendingTime();
    // A capture happens going forward, before the message is first applied.
    if (_direction == Forward) _inverses.offer(_pendingPosition, message);
    return message;
}

NetMessage* RecordTrack::readDue(double now) {
    if (_state != Playing || _suspended) return nullptr;
    if (_pendingLength == 0 && !readPending()) {
        suspend();
        return nullptr;
    }
    const double t = pendingTime();
    if (_direction == Forward ? t > now : t < now) return nullptr;
    NetMessage* message = decodePending();
    // Only the length is cleared. _pendingPosition still names the delivered record, and applyRead
    // needs it going backward, so apply the message before nextTime or readDue loads another.
    _pendingLength = 0;
    return message;
}

bool RecordTrack::nextTime(double& time) {
    if (_state != Playing || _suspended) return false;
    // Nothing read is left for readDue to find and suspend on.
    if (_pendingLength == 0 && !readPending()) return false;
    time = pendingTime();
    return true;
}

// Ignores the state and the record's time. Until _pendingLength is cleared, a further call decodes
// the same record again.
NetMessage* RecordTrack::peekNext() {
    if (_pendingLength == 0 && !readPending()) {
        suspend();
        return nullptr;
    }
    return decodePending();
}

void RecordTrack::applyRead(NetMessage& message) {
    if (_direction == Backward)
        _inverses.applyBackward(_pendingPosition, message);
    else
        InverseRecordMap::applyMessage(message);
}

// An undelivered record must not be met after the turn. Going backward the file stands at its
// start, so turning forward steps over it; going forward the file stands behind it, so turning
// back steps before it. The hooks run while _direction still has its old value.
void RecordTrack::setDirection(int direction) {
    if (direction == _direction) return;
    if (direction == Forward) {
        onForward();
        if (_pendingLength && _file.mode() == RecordFile::Reading) _file.stepOver();
    } else {
        onBackward();
        if (_pendingLength && _file.mode() == RecordFile::Reading) _file.stepBack();
    }
    _pendingLength = 0;
    _direction = direction;
}

void RecordTrack::suspend() {
    if (_suspended) return;
    _suspended = true;
    onSuspend();
}

void RecordTrack::resume() {
    if (!_suspended) return;
    _suspended = false;
    onResume();
}

// Forward playback that meets the end marker (1) turns back and reads it again, which leaves the
// file just before it; the start marker (0) met going backward leaves the file just after it. The
// consumed record gives the last setDirection nothing to step over.
void RecordTrack::onMarker(int kind) {
    const int d = _direction;
    if (kind == 0 || kind == 1) {
        setDirection(kind == 0 ? Forward : Backward);
        if (peekNext()) _pendingLength = 0;
        suspend();
    }
    setDirection(d);
}

// Clearing the length before the marker test consumes the marker too. If the records run out
// first, peekNext suspends the track.
void RecordTrack::applyUntilMarker() {
    while (NetMessage* message = peekNext()) {
        _pendingLength = 0;
        if (message->messageId() == kMarkerId) break;
        InverseRecordMap::applyMessage(*message);
    }
}

bool RecordTrack::openPlayback(const std::string& name) { return _file.openRead(name); }
bool RecordTrack::openRecord(const std::string& name) { return _file.openWrite(name); }

void RecordTrack::startRecording(const std::string& name) {
    // Must come before the state changes: close writes the end marker of a running recording only
    // while the state is Recording.
    if (_state != Recording) shutDown();
    _state = Recording;
    openRecord(name);
}

void RecordTrack::startPlayback(const std::string& name) {
    if (_state != Playing) shutDown();
    // The state is set even if the file does not open; reads then fail for want of a stream, and
    // readDue suspends the track.
    _state = Playing;
    openPlayback(name);
}

void RecordTrack::shutDown() {
    close();
    _state = Closed;
}

// The marker goes first, while the file is still open. The state is left as it is; shutDown is
// what sets it to Closed.
void RecordTrack::close() {
    writeMarker(1);
    stopListening();
    _inverses.clear();
    _suspended = false;
    _file.close();
    _direction = Forward;
    _pendingLength = 0;
    _pendingPosition = -1;
}

void RecordTrack::listenTo(int eventType) {
    if (!theSimGameEventHandler) return;
    SimRegistration registration(eventType);
    registration.setAction(new RecordAction(this));
    const int id = theSimGameEventHandler->addListener(registration);
    // A negative id is not kept, so stopListening removes only listeners that were added.
    if (id >= 0) _listenerIds.push_back(id);
}

void RecordTrack::stopListening() {
    if (theSimGameEventHandler)
        for (int id : _listenerIds) theSimGameEventHandler->removeListener(id);
    _listenerIds.clear();
}
