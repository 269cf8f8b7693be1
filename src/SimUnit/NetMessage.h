#pragma once
// Base of every game message: applied to the simulation, filled from a listener event, written
// and read as bit-packed fields. The same messages carry entity state between players and make
// up recordings.
//
// Wire header, from bit 0: sender (5 bits), system flag (1), message id (6); the class's fields
// follow with no gap. write and read both start at bit 0, so a buffer can be read several
// times (first as a base message to learn the id, then as its class).
#include <cstdint>

class BitPackBuffer;
class GameEventRecord;

class NetMessage {
public:
    static constexpr int kHeaderBits = 12;
    static constexpr int kEveryPlayer = 17;

    NetMessage() : NetMessage(0, 0) {}
    NetMessage(int messageId, int destination);
    virtual ~NetMessage();

    // The message's effect on the local simulation; 1 when it acted.
    virtual int apply() { return 0; }
    // Copies the fields from a listener event of the local simulation.
    virtual void fillFromEvent(const GameEventRecord&) {}
    // Two operations of three arguments that every message class leaves empty; kept so every
    // class has the same interface.
    virtual void unusedSlot3(int, int, int) {}
    virtual void unusedSlot4(int, int, int) {}
    // The header and the fields of the class, from bit 0.
    virtual void write(BitPackBuffer& buffer) const;
    // Reads what write wrote, from bit 0; false when the buffer runs out, a field is malformed
    // or the id is not this class's. The sender read is what the peer claims: the transport
    // stamps the real one (setSender) before anything acts on it.
    virtual bool read(BitPackBuffer& buffer);
    // Called once the message is queued for sending, and by most applies first.
    virtual void onHandled() {}
    // Bits written by write.
    virtual int sizeInBits() const { return kHeaderBits; }
    int bitSize() const { return sizeInBits(); }

    void setMessageId(int id) { _messageId = id; }
    void setSender(int player) { _sender = player; }
    void setDestination(int player) { _destination = player; }
    void markSystem() { _systemFlag = 1; }

    int messageId() const { return _messageId; }
    int kind() const { return _messageId; }
    int sender() const { return _sender; }
    int destination() const { return _destination; }
    int systemFlag() const { return _systemFlag; }

    // The id in the header of the buffer's bytes, -1 when it holds no header.
    static int peekMessageId(BitPackBuffer& buffer);

protected:
    void writeHeader(BitPackBuffer& buffer) const;
    // Reads the three header fields; false when short or the id is not this class's.
    bool readHeader(BitPackBuffer& buffer);
    // The header alone, whatever id it carries.
    bool readAnyHeader(BitPackBuffer& buffer);

private:
    int _sender = 0;
    int _systemFlag = 0;
    int _messageId;
    int _destination;
};

// The game's end of the network as the floors below it reach it: the router's library registers
// how to reach it when it is linked in. True while a router is there to take messages.
bool netMessageRouterReady();
// Hands an owned message to the router for its destination; without one it is deleted.
void sendNetMessage(NetMessage* message);
struct NetMessageSending {
    bool (*ready)() = nullptr;
    void (*send)(NetMessage* owned) = nullptr;
};
void registerNetMessageSending(const NetMessageSending& sending);
