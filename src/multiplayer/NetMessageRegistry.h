#pragma once
// Turns listener events into game messages and encoded bytes back into messages, for the
// router and the recorder alike. One prototype per registered message id; each is reused,
// so the object that encode or decode returns is valid until the next call that selects the
// same id. decodeCopy reads into a second, private set, so an apply whose effects raise an
// event (and so re-encode a prototype) never overwrites the fields it is still applying.
#include <array>
#include <memory>

class BitPackBuffer;
class GameEventRecord;
class NetMessage;

class NetMessageRegistry {
public:
    static constexpr int kIds = 56;
    static constexpr int kEventTypes = 31;

    static NetMessageRegistry& instance();
    // Deletes the registry; the next instance() builds a fresh one with zeroed prototypes.
    static void destroy();

    // The prototype filled from the event; null when the event type carries no message.
    NetMessage* encode(const GameEventRecord& event);
    // The prototype read from the buffer; null when the id has no class or the bytes do not
    // hold a whole, well-formed message (one log line).
    NetMessage* decode(BitPackBuffer& buffer);
    // As decode, into the private copy of the id.
    NetMessage* decodeCopy(BitPackBuffer& buffer);

    NetMessage* prototype(int id) const;
    // The message id of a listener event type, 0 for none.
    static int messageIdOfEvent(int eventType);
    // A new object of the registered class of the id, or null.
    static std::unique_ptr<NetMessage> create(int id);

private:
    NetMessageRegistry();
    NetMessage* readInto(NetMessage* target, BitPackBuffer& buffer);

    std::array<std::unique_ptr<NetMessage>, kIds> _prototypes;
    std::array<std::unique_ptr<NetMessage>, kIds> _copies;
    std::array<int, kEventTypes> _eventToMessage{};
};
