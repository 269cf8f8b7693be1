#pragma once
// Base of the cockpit and of each of its sub-components. Status: 0 constructed, 1 ready,
// 2 running, 3 stopped, 4 updated, 5 changed and not yet published; a component publishes its
// display values in update only while its status is 5.
#include <cstdint>

class MCockpit;

class CockpitComponent {
public:
    enum Status { Constructed = 0, Ready = 1, Running = 2, Stopped = 3, Updated = 4, Changed = 5 };

    CockpitComponent() = default;
    virtual ~CockpitComponent() = default;
    CockpitComponent(const CockpitComponent&) = delete;
    CockpitComponent& operator=(const CockpitComponent&) = delete;

    virtual void start() { _status = Running; }
    virtual void stop() { _status = Stopped; }
    virtual void init() { _status = Ready; }
    virtual void reset() { _status = Ready; }
    virtual bool update() {
        _status = Updated;
        return true;
    }
    // No class overrides it: marks the state settled so that the next update publishes it.
    virtual void finish() { _status = Changed; }

    int32_t status() const { return _status; }
    MCockpit* owner() const { return _owner; }
    void setOwner(MCockpit* cockpit) { _owner = cockpit; }

protected:
    int32_t _status = Constructed;
    MCockpit* _owner = nullptr;
};
