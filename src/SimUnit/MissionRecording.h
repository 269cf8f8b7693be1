#pragma once
// What the components do with the session's recorder: the player switcher starts the mission's
// recording again when the player takes an aircraft. The recorder implements it.
#include <string>

class MissionRecording {
public:
    virtual ~MissionRecording() = default;
    virtual bool isRecording() const = 0;
    // Into the file, from its start.
    virtual bool startRecording(const std::string& name) = 0;
    // A marker of the kind into both tracks.
    virtual void writeMarker(int kind) = 0;
};
