#include "multiplayer/RecordTrack.h"

RecordTrack::RecordTrack() = default;
RecordTrack::~RecordTrack() = default;

NetMessage* RecordTrack::readDue(double) { return nullptr; }

void RecordTrack::shutDown() { _state = Closed; }

void RecordTrack::setDispatcher(Dispatcher dispatcher, void* parameter) {
    _dispatcher = dispatcher;
    _dispatcherParameter = parameter;
}
