#pragma once
// An object whose state the mission recorder saves and the network sends.
class CEntity;
class DataStream;
class EntityNetControl;

class RecordableObject {
public:
    virtual ~RecordableObject() = default;
    virtual bool isActive() const = 0;
    virtual bool stateChanged() const = 0;
    virtual void writeState(DataStream& stream) = 0;
    virtual void readState(DataStream& stream) = 0;
    virtual EntityNetControl* netControl() const = 0;

    // The kind of state written: 1 a motion, 6 a weapon handler.
    virtual int stateKind() const = 0;
    virtual int stateQuery() = 0;
    // Appends the state to a snapshot record; extractState reads it back in the same order.
    virtual void insertState(DataStream& stream) = 0;
    virtual void extractState(DataStream& stream) = 0;
    // The entity the state belongs to.
    virtual CEntity* stateOwner() const = 0;
};
