#pragma once
// An object whose state the mission recorder saves and the network sends.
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
};
