#pragma once
// The handshake frames of the session protocol: builders, and readers that check every index,
// count and length against the frame and force the texts to end inside their fields.
#include <cstdint>
#include <string>

#include "CommTnet/NetAddress.h"
#include "CommTnet/NetFrameHeader.h"

namespace SessionHandshake {

constexpr int kMaxPlayers = 16;
constexpr int kNameField = 30;

// Refusal codes.
enum Refusal : uint32_t { kRejected = 3, kFull = 4, kDuplicateAddress = 5, kUnreachable = 6, kStarting = 7,
                          kOtherGame = 8, kWrongKey = 9, kNameInUse = 10 };

struct PlayerEntry {
    int index = -1;
    NetAddress address;
    uint32_t state = 0;
    char name[kNameField] = {};  // always terminated
};

struct JoinRequest {
    uint16_t protocol = 0;
    NetAddress address;
    uint32_t state = 0;
    char game[7] = {};
    char key[kNameField] = {};
    char name[kNameField] = {};
};

struct JoinAccepted {
    bool inPlay = false;
    int hostIndex = 0;
    char name[kNameField] = {};
};

struct PlayerList {
    int count = 0;
    int hostIndex = 0;
    PlayerEntry entries[kMaxPlayers];
};

// Builders answer the frame length (the buffer holds at least 1028 bytes).
int refusal(uint8_t* f, uint32_t code);
int bare(uint8_t* f, int type);  // 12, 13, 25
int joinRequest(uint8_t* f, const JoinRequest& r);
int joinAccepted(uint8_t* f, const JoinAccepted& a);
int options(uint8_t* f, uint32_t mask, uint32_t values);
int playerList(uint8_t* f, int type, const PlayerList& list);  // 31 or 35
int playerFrame(uint8_t* f, int type, const PlayerEntry& e);    // 32, 33, 34, 36
int text(uint8_t* f, int type, const char* text);               // 22 or 23, at most 511 characters
int probe(uint8_t* f, int type, uint32_t flags);                // 17 or 18
int description(uint8_t* f, const uint8_t block[492], bool inPlay, const char* longText);

// Readers: false when the frame is too short for its type, or an index, count or length is
// outside what the frame and the session hold.
bool readJoinRequest(const uint8_t* f, int length, JoinRequest& out);
bool readJoinAccepted(const uint8_t* f, int length, JoinAccepted& out);
bool readPlayerList(const uint8_t* f, int length, PlayerList& out);
bool readPlayerFrame(const uint8_t* f, int length, PlayerEntry& out);
bool readText(const uint8_t* f, int length, std::string& out);
bool readRefusal(const uint8_t* f, int length, uint32_t& code);
bool readOptions(const uint8_t* f, int length, uint32_t& mask, uint32_t& values);
bool readDescription(const uint8_t* f, int length, std::string& shortText, std::string& longText);

}  // namespace SessionHandshake
