#include "debrief/MissionDebrief.h"

// The lines the debriefing's mission log shows, as the recorder keeps them for its events index:
// taken when the mission's recording ends, after the message log was replayed at unload.
std::vector<std::pair<int, std::string>> MissionDebrief::getResultList() const {
    const size_t all = _eventLines.size();
    const size_t n = _resultCountLimit >= 1 && size_t(_resultCountLimit) < all ? size_t(_resultCountLimit) : all;
    std::vector<std::pair<int, std::string>> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.emplace_back(_eventLines[i].time(), _eventLines[i].text());
    return out;
}
