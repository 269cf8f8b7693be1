#include "multiplayer/MissionRecorder.h"

MissionRecorder::MissionRecorder() { reset(); }
MissionRecorder::~MissionRecorder() = default;

void MissionRecorder::reset() { _state = Idle; }

// The replay of a recording starts here once the record tracks read their files.
void MissionRecorder::onMissionStart() {}

bool MissionRecorder::stop() {
    if (_state == Idle) return true;
    _state = Idle;
    _missionTrack.shutDown();
    _directorTrack.shutDown();
    reset();
    return true;
}

void MissionRecorder::onMissionLoad() { _missionRecorded = false; }

void MissionRecorder::stopCameraPlayback() {
    if (_directorTrack.isPlaying()) _directorTrack.shutDown();
}

bool MissionRecorder::isEntityAllowed(const std::string& name) const {
    for (const std::string& s : _skippedEntities)
        if (s == name) return false;
    return true;
}

bool MissionRecorder::setFileName(const std::string& name) {
    if (_state != Recording) return false;
    _fileName = name;
    return true;
}

void MissionRecorder::writeMarker(int type, double) { _markers.push_back(type); }
