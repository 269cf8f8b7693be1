#pragma once
// The ordered record of every mission message of one mission. Owns the messages.
#include <vector>

class MissionMessage;

class MissionMessageLog {
public:
    MissionMessageLog();
    ~MissionMessageLog();
    MissionMessageLog(const MissionMessageLog&) = delete;
    MissionMessageLog& operator=(const MissionMessageLog&) = delete;

    // Takes ownership.
    void post(MissionMessage* message);
    int size() const { return static_cast<int>(_messages.size()); }
    MissionMessage* at(int index) const;
    int indexOf(const MissionMessage* message) const;

private:
    std::vector<MissionMessage*> _messages;
};
