#pragma once
#include <string>
#include <vector>
// Records the flown mission into a ".rec" file and plays such files back inside the
// simulation. Created by the game-event handler's startSimulation and owned by it.
#include "multiplayer/RecordTrack.h"

class MissionRecorder {
public:
    enum State { Playing = 0, Recording = 1, Idle = 3 };

    MissionRecorder();
    ~MissionRecorder();
    MissionRecorder(const MissionRecorder&) = delete;
    MissionRecorder& operator=(const MissionRecorder&) = delete;

    int state() const { return _state; }
    // The file the next recording goes to; taken only while recording.
    bool setFileName(const std::string& name);
    const std::string& fileName() const { return _fileName; }
    // A marker record of a type at a time into the recording's streams; its types, oldest first.
    void writeMarker(int type, double time);
    const std::vector<int>& markers() const { return _markers; }
    bool isPlayingBack() const { return _state == Playing; }
    // The state word as the playback and recording steps set it.
    void setState(int state) { _state = state; }

    // Game event 126: prepares the replay while a recording plays; nothing otherwise.
    void onMissionStart();
    // Stops recording or playback; true.
    bool stop();
    // Start of every mission load.
    void onMissionLoad();
    // Stops the replay of the camera (second) track while it is being read.
    void stopCameraPlayback();

    RecordTrack& missionTrack() { return _missionTrack; }
    RecordTrack& directorTrack() { return _directorTrack; }
    // Set while the entity track is drained, so a replayed marker reaches the right track.
    void setDrainingMissionTrack(bool on) { _drainingMissionTrack = on; }
    bool drainingMissionTrack() const { return _drainingMissionTrack; }
    bool missionRecorded() const { return _missionRecorded; }
    // Set while a seek jumps through the recording: state messages are then not applied.
    bool isSeeking() const { return _state == Playing && _seeking; }
    void setSeeking(bool on) { _seeking = on; }
    // Whether the camera (second) track is being replayed.
    bool cameraTrackPlaying() const { return _cameraTrackPlaying; }
    // Shows the player's aircraft after a replayed switch of the player.
    void visitPlayer() {}

    // False when the recording's list of entity names to leave out holds the name (byte for
    // byte); an empty list keeps every entity.
    bool isEntityAllowed(const std::string& name) const;
    bool keepsEntity(const std::string& name) const { return isEntityAllowed(name); }
    void setSkippedEntities(const std::vector<std::string>& names) { _skippedEntities = names; }

private:
    std::vector<std::string> _skippedEntities;
    void reset();

    int _state = Idle;
    std::string _fileName;
    std::vector<int> _markers;
    RecordTrack _missionTrack;
    RecordTrack _directorTrack;
    bool _missionRecorded = false;
    bool _drainingMissionTrack = false;
    bool _seeking = false;
    bool _cameraTrackPlaying = false;
};
