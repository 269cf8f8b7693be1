#pragma once
// The entity track of a recording, written straight into the ".rec" after its header: the
// mission's name and player aircraft, the records of the mission load, then the entity events.
// In playback it pauses and resumes the simulation with its own suspension.
#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/RecordTrack.h"

class MissionTrack : public RecordTrack {
public:
    static constexpr int kHeaderBytes = 40;

    MissionTrack() = default;
    ~MissionTrack() override;

    void onForward() override;
    void onBackward() override;
    // The file is already open (openPlaybackFile): resumes the simulation.
    bool openPlayback(const std::string& name) override;
    bool openRecord(const std::string& name) override;
    void close() override;
    void onSuspend() override;
    void onResume() override;

    // While the mission loads: the resource (15) and left-out entity (20) events, kept for the
    // header of the recording that may follow.
    void collectLoadEvents();
    void clearLoadEvents();
    // Reads the header strings and the load records of a ".rec" whose entity track ends at end.
    bool openPlaybackFile(const std::string& path, int64_t end);
    // False for an entity the recorded mission left out (byte for byte); true for an empty list.
    bool isEntityAllowed(const std::string& name) const;
    // Mission start of a playback: the simulation brought to the start marker's state and the
    // live services switched over to replay.
    void prepareReplay();

    const std::string& missionName() const { return _missionName; }
    const std::string& playerAircraft() const { return _playerAircraft; }
    const std::vector<std::string>& skippedEntities() const { return _skipped; }
    size_t collectedLoadEvents() const { return _resources.size() + _leftOut.size(); }
    // The load-event listeners' entry.
    void collect(int eventType, const GameEventRecord& event);

private:
    void writeHeader();
    void restoreLiveServices();

    std::string _missionName;
    std::string _playerAircraft;
    // Encoded messages 42 and 46 of the load events.
    std::vector<std::vector<uint8_t>> _resources;
    std::vector<std::vector<uint8_t>> _leftOut;
    int _loadListeners[2] = {-1, -1};
    std::vector<std::string> _skipped;
};

// The camera track: the camera switches and look directions, in a file of its own while
// recording and at the end of the ".rec" in playback.
class DirectorTrack : public RecordTrack {
public:
    bool openPlayback(const std::string& name) override;
    bool openRecord(const std::string& name) override;
};
