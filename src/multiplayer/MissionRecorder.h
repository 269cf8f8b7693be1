#pragma once
// Records the flown mission into a ".rec" file and plays such files back inside the
// simulation: forward, backward, paused, with jumps, and with the camera track re-recorded
// over part of it. Created by the game-event handler's startSimulation and owned by it.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "SimUnit/MissionRecording.h"
#include "multiplayer/MissionTrack.h"

class CEntity;

// One entry of a recording's events index.
struct RecordingEvent {
    double time = 0.0;
    std::string text;
};

// The 40 bytes at the start of a ".rec" (little-endian).
struct RecordingHeader {
    static constexpr int kBytes = 40;
    static constexpr uint32_t kVersion = 5;
    double length = 0.0;
    uint32_t indexOffset = 0;
    uint32_t cameraOffset = 0;
    uint32_t userMissionOffset = 0;
    uint8_t userMission = 0;
    uint8_t allOutWar = 0;
    uint32_t settings[3] = {};
    uint32_t version = 0;

    void write(uint8_t* out) const;
    void read(const uint8_t* in);
    // The sections in order and inside the file: index <= user mission <= camera <= size.
    bool fits(int64_t fileSize) const;
};

class MissionRecorder : public MissionRecording {
public:
    enum State { Playing = 0, Recording = 1, Idle = 3 };
    enum PlayState { PlayingForward = 0, PlayingBackward = 1, PlayPaused = 2 };
    static constexpr const char* kLastMission = "resource\\recorder\\lastMission.rec";
    static constexpr const char* kDirectorFile = "~director.tmp";
    static constexpr const char* kIndexFile = "~index.tmp";
    static constexpr const char* kDirectorTailFile = "~directorTemp.tmp";
    // Texts of the events index: L = n + 9 is read back as a signed byte.
    static constexpr int kMaxEventText = 118;
    // An embedded mission larger than this is not taken.
    static constexpr int64_t kMaxUserMission = 1 << 20;
    static constexpr double kSeekStep = 15.0;

    MissionRecorder();
    ~MissionRecorder() override;
    MissionRecorder(const MissionRecorder&) = delete;
    MissionRecorder& operator=(const MissionRecorder&) = delete;

    int state() const { return _state; }
    bool isRecording() const override { return _state == Recording; }
    bool isPlayingBack() const { return _state == Playing; }
    // The state word as the playback and recording steps set it (tests of other parts).
    void setState(int state) { _state = state; }

    // Starts recording into the file when the shell asked for the next mission to be recorded.
    bool startRecording(const std::string& name) override;
    // The name the shell gives the recording being made; taken only while recording.
    bool setFileName(const std::string& name);
    const std::string& fileName() const { return _fileName; }
    // A marker of the kind into both tracks.
    void writeMarker(int kind) override;
    const std::vector<int>& markers() const { return _markers; }
    bool stop();
    // Back to idle with nothing asked for; a recording or replay under way is closed first (its
    // file must not stay open and half written).
    bool clear() {
        stop();
        reset();
        return true;
    }
    // False, with the reason in openProblem() and one log line, for anything but a recording of
    // this version whose sections fit its file.
    bool openRecording(const std::string& name, std::string& missionName);
    const std::string& openProblem() const { return _openProblem; }
    bool play();
    bool playReverse();
    bool pause();
    bool seek(double time, bool backOff);
    bool getEvents(RecordingEvent* buffer, int& count) const;
    const std::vector<RecordingEvent>& events() const { return _events; }
    double length() const { return _header.length; }
    const RecordingHeader& header() const { return _header; }
    const std::string& path() const { return _path; }
    bool isAllOutWarPlayback() const { return _state == Playing && _header.allOutWar != 0; }
    bool missionRecorded() const { return _missionRecorded; }
    void setRecordNextMission(bool on) { _recordNextMission = on; }
    bool recordNextMission() const { return _recordNextMission; }
    bool isEntityAllowed(const std::string& name) const { return _missionTrack.isEntityAllowed(name); }
    bool keepsEntity(const std::string& name) const { return isEntityAllowed(name); }

    // Start of every mission load.
    void onMissionLoad();
    // Game event 126: prepares the replay while a recording plays; nothing otherwise.
    void onMissionStart();
    // A replayed marker reached the track being drained.
    void onMarker(int kind);
    // After each simulation frame step of a playback: every record due at now.
    void drainPlayback(double now);

    void visitPlayer();
    bool visitEntity(CEntity* entity);
    bool visitEntityCockpit(CEntity* entity);
    bool startCameraRecording();
    // Holds the view: stores the view-hold time and puts the camera in the player's cockpit
    // (mode 11); a camera segment being re-recorded ends there, otherwise the camera track's
    // replay stops. False when a view is held already.
    bool holdView();
    // The end of the camera segment: the view held; false when no segment was begun.
    bool stopCameraRecording();
    // Stops the replay of the camera track while it is read.
    void stopCameraPlayback();
    // The open recording under another name, with the re-recorded camera segment spliced in.
    bool saveAs(const std::string& name, bool overwrite);

    MissionTrack& missionTrack() { return _missionTrack; }
    DirectorTrack& directorTrack() { return _directorTrack; }
    bool drainingMissionTrack() const { return _drainingMissionTrack; }
    bool paused() const { return _paused; }
    bool reverse() const { return _reverse; }
    bool tracksNotOpened() const { return _tracksNotOpened; }
    // Set while a seek jumps through the recording: play-state notices are held back.
    bool isSeeking() const { return _state == Playing && _seeking; }
    // Whether the camera track is being replayed.
    bool cameraTrackPlaying() const { return _directorTrack.isPlaying(); }
    double cameraRecordStart() const { return _cameraRecordStart; }
    double cameraRecordEnd() const { return _cameraRecordEnd; }

private:
    void reset();
    void finishRecording();
    void notifyPlayState(int value);
    void resumeTracks();
    void drainTracks(double now);
    // A seek's jump applies no aircraft state (each would restart a motion for nothing); the
    // last few of each aircraft, in the order read, are held and applied once the jump ends, so
    // one whose last records lie inside the jump is where they left it.
    void holdState(NetMessage& message);
    void applyHeldStates();
    // A state the seek's jump passed over: the time it was recorded at and its message.
    struct HeldState {
        double time;
        std::vector<uint8_t> bytes;
    };
    void applyHeldStates(const std::deque<HeldState>& records);
    bool readEvents(RecordFile& file);
    bool refuseOpen(const std::string& path, const std::string& reason);
    // The embedded mission's bytes, as the open read them, into the missions folder.
    bool extractUserMission(const std::string& mission);
    bool spliceCameraTrack(const std::string& name);
    static void muteSpeech(bool mute);

    int _state = Idle;
    MissionTrack _missionTrack;
    DirectorTrack _directorTrack;
    std::vector<RecordingEvent> _events;
    std::vector<int> _markers;
    bool _recordNextMission = false;
    bool _missionRecorded = false;
    bool _tracksNotOpened = true;
    bool _paused = false;
    double _cameraRecordStart = -1.0;
    double _cameraRecordEnd = -1.0;
    bool _reverse = false;
    RecordingHeader _header;
    std::string _path;
    std::string _fileName;
    bool _seeking = false;
    std::map<uint32_t, std::deque<HeldState>> _heldStates;
    bool _drainingMissionTrack = false;
    std::string _openProblem;
};
