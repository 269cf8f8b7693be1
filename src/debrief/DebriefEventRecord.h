#pragma once
// One debrief event shown in the debriefing: a reached objective, a survivor, a quick-mission
// target.
#include <string>

struct DebriefEventRecord {
    std::string name;
    std::string text;
    bool bad = false;
};

// An all-against-all player's tally.
struct DebriefPlayerScore {
    std::string name;
    int kills = 0;
    int deaths = 0;
};
