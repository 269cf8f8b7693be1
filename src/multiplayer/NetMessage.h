#pragma once
// Base of every game message: applied to the simulation, filled from a local object, written
// and read as bit-packed fields. The same messages carry entity state between players and make
// up recordings.
#include <cstdint>

class BitPackBuffer;

class NetMessage {
public:
    static constexpr int kHeaderBits = 12;

    NetMessage(int kind, int destination);
    virtual ~NetMessage();
    // Applies the message to the local simulation.
    virtual int apply() = 0;
    // The header (sender 5 bits, flag 1 bit, kind 6 bits) and the fields of the class.
    virtual void write(BitPackBuffer& buffer) const;
    // Reads what write wrote; false when the buffer runs out or the kind differs.
    virtual bool read(BitPackBuffer& buffer);
    // Bits written by write.
    virtual int sizeInBits() const { return kHeaderBits; }

    int kind() const { return _kind; }
    int destination() const { return _destination; }
    int sender() const { return _sender; }
    void setSender(int player) { _sender = player; }

protected:
    void writeHeader(BitPackBuffer& buffer) const;
    bool readHeader(BitPackBuffer& buffer);

private:
    int _kind;
    int _destination;
    int _sender = 0;
    int _flag = 0;
};
