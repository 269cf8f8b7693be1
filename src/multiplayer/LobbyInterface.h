#pragma once
// The calls the shell's multiplayer screens make: protocol, sessions, hosting, joining, the
// player list and sides, and the lobby's commands to the game manager. Hosting and joining
// throw the exceptions of LobbyExceptions.h with the text the screen shows.
#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/LobbyExceptions.h"

struct LobbySessionRow {
    std::string name;  // ":" shown as "."
    int players = 0;
    bool open = false;
};

struct LobbyPlayerRow {
    std::string name;
    int side = 0;  // 1 Blue, 2 Green, 0 none
    std::string seatName;
    std::string entityType, entityName;  // when he controls an entity
    std::string aircraftChoice;          // the chosen aircraft's display name; empty without a choice
};

// 2 IPX/SPX, any other TCP/IP. Throws ProtocolNotAvailableException.
bool selectNetProtocol(int code);
// An empty name hosts under "Session" and three digits.
void hostMultiplayerSession(int code, const char* sessionName);
// Throws IPAddressNotValidException for a text that is no address, direct or not.
bool joinSessionByAddress(int code, const char* addressText, bool direct);
void joinSessionByName(int code, const char* sessionName);
// False without rows.
bool getSessions(int code, std::vector<LobbySessionRow>* rows, int& count);
std::string getLocalAddressText();
int getJoinRemoteIpTimeout();
// True once after a join by address gave up.
bool hasJoinFailed();
// The same, with the player's words for why (the host's refusal, or no answer).
bool takeJoinFailure(std::string& reason);
bool isNetProtocolAvailable(int code);
// Why the last host attempt failed, as the player reads it; empty when the transport said nothing.
std::string hostFailureReason();

// At most `count` rows are filled; count becomes the number filled. False without rows.
bool getSessionPlayers(std::vector<LobbyPlayerRow>* rows, int& count);
int getMaxPlayers();
int getBluePlayerCount();
int getGreenPlayerCount();
int getBlueLimit();
int getGreenLimit();
int getLocalPlayerSide();

// Hosting only (more than one player): launches, then lists the host's own missions.
void launchMultiplayerGame();
// Commands 1 to 4 with two values to every player (the host's mirrored controls).
void sendLobbyCommand(int command, int a, int b);
void sendLobbyNotice(int value);
void setMultiplayerGameSettings(int a, int b, int c, int d);
void getMultiplayerGameSettings(int out[4]);
void resetMultiplayerSides(bool forAll);
void resetMultiplayerGame(bool forAll);
void selectHostMission(const std::string& name);
int getHostMissionCount();
int copyHostMissionNames(std::vector<std::string>& out, int n);
void setLocalPlayerName(const char* text);
void showPredefinedChat(int index);
bool isFlightInProgress();
std::string getSeatName(int key);
void endEntityControl(uint32_t packedId);
