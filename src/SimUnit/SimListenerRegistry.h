#pragma once
// Observers of the game-event records the simulation raises, one list per event kind 0 to 30,
// run in the order they were added. Main thread only.
#include <array>
#include <cstddef>
#include <vector>

class GameEventRecord;
class SimRegistration;

class SimListenerRegistry {
public:
    static constexpr int kKindCount = 31;

    static SimListenerRegistry& instance();

    // Stores a copy; the id, or -1 without an action or for a kind outside 0 to 30. A registration
    // whose id is already in its kind's list is not added again.
    int addListener(const SimRegistration& registration);
    // Removes the registration with the id (at the end of a dispatch running now); always 0.
    int removeListener(int id);
    void dispatch(const GameEventRecord& record);
    // Deletes every registration.
    void clearAll();

    size_t listenerCount(int kind) const;
    size_t totalCount() const;

    SimListenerRegistry() = default;
    ~SimListenerRegistry();
    SimListenerRegistry(const SimListenerRegistry&) = delete;
    SimListenerRegistry& operator=(const SimListenerRegistry&) = delete;

private:
    std::array<std::vector<SimRegistration*>, kKindCount> _lists;
    // Registrations cleared while a dispatch walks the lists; deleted when it ends.
    std::vector<SimRegistration*> _retired;
    int _dispatchDepth = 0;
    bool _sweep = false;  // removed while a dispatch walked the lists
    // Ids removed since the last clearAll, ascending: a removed registration stays removed, as
    // the one the lists would hold marked until then. Ids rise with each record made, so an id
    // joins at the end and a removal allocates nothing once the mission's first few passed.
    std::vector<int> _removedIds;
    bool wasRemoved(int id) const;
};
