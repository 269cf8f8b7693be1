#pragma once
// The ordered record of every mission message of one mission. Owns the messages.
#include <vector>

class MissionDebrief;
class MissionMessage;

class MissionMessageLog {
public:
    MissionMessageLog();
    ~MissionMessageLog();
    MissionMessageLog(const MissionMessageLog&) = delete;
    MissionMessageLog& operator=(const MissionMessageLog&) = delete;

    // Takes ownership: appends, offers a named message to the radio, then tells the debrief.
    void post(MissionMessage* message);
    int size() const { return static_cast<int>(_messages.size()); }
    MissionMessage* at(int index) const;
    int indexOf(const MissionMessage* message) const;
    // The debrief told of every post; without one, the mission context's.
    void setDebrief(MissionDebrief* debrief) { _debrief = debrief; }

private:
    std::vector<MissionMessage*> _messages;
    MissionDebrief* _debrief = nullptr;
};
