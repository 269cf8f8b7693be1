#pragma once
// Base of every game message: applied to the simulation, filled from a local object, written
// and read as bit-packed fields. The same messages carry entity state between players and make
// up recordings.
class NetMessage {
public:
    NetMessage(int kind, int destination);
    virtual ~NetMessage();
    // Applies the message to the local simulation.
    virtual int apply() = 0;

    int kind() const { return _kind; }
    int destination() const { return _destination; }

private:
    int _kind;
    int _destination;
};
