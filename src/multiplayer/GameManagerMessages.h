#pragma once
// The multiplayer manager's own messages: a pre-defined chat text by number (1), the host's
// check value of its data (2) and a text of some kind with a number (5): mission names and
// file chunks, versions, aircraft choices, chat and player names. None is in the registry;
// the manager reads them from the router's buffer itself.
#include <cstdint>
#include <string_view>

#include "SimUnit/NetMessage.h"
#include "multiplayer/TextMessages.h"

class PredefinedChatMessage : public NetMessage {
public:
    static constexpr int kTypeId = 1;
    PredefinedChatMessage() : NetMessage(kTypeId, 0) {}
    PredefinedChatMessage(int index, uint32_t value1, int value2, int value3, int destination);
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 80; }
    int index() const { return int(_index); }
    uint32_t value1() const { return _value1; }
    int value2() const { return int(_value2); }
    int value3() const { return int(_value3); }

private:
    uint32_t _index = 0;
    uint32_t _value1 = 0;  // the locked target's packed id for the target report, else a player
    uint32_t _value2 = 0, _value3 = 0;
};

class DataCheckMessage : public NetMessage {
public:
    static constexpr int kTypeId = 2;
    DataCheckMessage() : NetMessage(kTypeId, 0) {}
    DataCheckMessage(uint32_t value, int destination) : NetMessage(kTypeId, destination), _value(value) {}
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32; }
    uint32_t value() const { return _value; }

private:
    uint32_t _value = 0;
};

class GameTextMessage : public NetMessage {
public:
    static constexpr int kTypeId = 5;
    // 118 characters and the zero: a mission file chunk is read 118 bytes at a time.
    static constexpr int kMaxChars = 118;
    enum Kind {
        kMissionName = 5,
        kMissionChunk = 11,
        kMissionEnd = 12,
        kHostMission = 13,
        kHostMissionChosen = 14,
        kVersion = 15,
        kOwnAircraft = 55,
        kPlayerAircraft = 56,
        kChat = 61,
        kNameAnnounced = 62,
        kNameAssigned = 63,
    };
    GameTextMessage() : NetMessage(kTypeId, 0) {}
    GameTextMessage(int kind, int destination, std::string_view text, int index);
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    // Bits written: the text's 16-bit count included.
    int sizeInBits() const override { return 60 + 8 * _text.count(); }
    int textKind() const { return int(_kind); }
    const char* text() const { return _text.c_str(); }
    int textCount() const { return _text.count(); }
    int index() const { return int(_index); }

private:
    uint32_t _kind = 0;
    NetText _text;
    uint32_t _index = 0;
};
