/*
 * Packs and unpacks the 12-bit header of a message and hands finished messages to whatever router
 * has been registered. The reading paths share readAnyHeader, which changes the message only when
 * all three fields could be read. Sending takes ownership of the message, whether or not a router
 * is there.
 */
#include "SimUnit/NetMessage.h"

#include <atomic>

#include "kernel/BitPackBuffer.h"

namespace {
// Written once at start-up; any thread may send.
std::atomic<bool (*)()> routerReady{nullptr};
std::atomic<void (*)(NetMessage*)> routerSend{nullptr};
}  // namespace

void registerNetMessageSending(const NetMessageSending& sending) {
    routerReady.store(sending.ready, std::memory_order_release);
    routerSend.store(sending.send, std::memory_order_release);
}

bool netMessageRouterReady() {
    bool (*ready)() = routerReady.load(std::memory_order_acquire);
    return ready && ready();
}

void sendNetMessage(NetMessage* message) {
    if (!message) return;
    void (*send)(NetMessage*) = routerSend.load(std::memory_order_acquire);
    // Ownership ends here either way: the message goes to the router or is deleted, so the caller
    // must not touch it again. With nothing registered, send is null and the message is deleted.
    if (send && netMessageRouterReady())
        send(message);
    else
        delete message;
}

NetMessage::NetMessage(int messageId, int destination) : _messageId(messageId), _destination(destination) {}
NetMessage::~NetMessage() = default;

void NetMessage::writeHeader(BitPackBuffer& buffer) const {
    buffer.rewind();
    buffer.writeInt5(static_cast<uint32_t>(_sender))
        .writeBool(static_cast<uint32_t>(_systemFlag))
        .writeInt6(static_cast<uint32_t>(_messageId));
}

bool NetMessage::readAnyHeader(BitPackBuffer& buffer) {
    buffer.rewind();
    uint32_t sender = 0, flag = 0, id = 0;
    buffer.readInt5(sender).readBool(flag).readInt6(id);
    if (buffer.isBad()) return false;
    _sender = static_cast<int>(sender);
    _systemFlag = static_cast<int>(flag);
    _messageId = static_cast<int>(id);
    return true;
}

bool NetMessage::readHeader(BitPackBuffer& buffer) {
    const int own = _messageId;
    if (!readAnyHeader(buffer)) return false;
    if (_messageId == own) return true;
    // The id read has overwritten this object's own, so it is put back; the sender and flag stay
    // as read even though the result is false.
    _messageId = own;
    return false;
}

void NetMessage::write(BitPackBuffer& buffer) const { writeHeader(buffer); }

bool NetMessage::read(BitPackBuffer& buffer) { return readAnyHeader(buffer); }

int NetMessage::peekMessageId(BitPackBuffer& buffer) {
    NetMessage header;
    return header.readAnyHeader(buffer) ? header.messageId() : -1;
}
