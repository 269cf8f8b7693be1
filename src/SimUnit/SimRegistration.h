#pragma once
// The record with which an observer registers with the listener registry: the event kind it
// listens to, what to run, and an optional filter. Copies clone the action and the filter and keep
// the id, so the registry's copy and the caller's record name the same listener.
#include <string>

class GameEventRecord;

class RegistrationAction {
public:
    virtual ~RegistrationAction() = default;
    virtual void run(const GameEventRecord& event) = 0;
    virtual RegistrationAction* clone() const = 0;
};

class RegistrationFilter {
public:
    virtual ~RegistrationFilter() = default;
    virtual bool accept(const GameEventRecord& event) = 0;
    virtual void beforeAction(const GameEventRecord& event) { (void)event; }
    virtual RegistrationFilter* clone() const = 0;
};

class SimRegistration {
public:
    explicit SimRegistration(int kind);
    SimRegistration(const SimRegistration& other);
    SimRegistration& operator=(const SimRegistration& other);
    virtual ~SimRegistration();

    // Takes ownership of the objects.
    void setAction(RegistrationAction* action);
    void setFilter(RegistrationFilter* filter);

    RegistrationAction* action() const { return _action; }
    RegistrationFilter* filter() const { return _filter; }
    int kind() const { return _kind; }
    int id() const { return _id; }
    bool removed() const { return _removed != 0; }
    void markRemoved() { _removed = 1; }

    std::string group;
    std::string name;

private:
    int _kind;
    RegistrationAction* _action = nullptr;
    RegistrationFilter* _filter = nullptr;
    int _id;
    unsigned char _removed = 0;
};
