#pragma once
// The session's players as the components below the multiplayer manager reach them: who this
// machine is, the players' sides and names, which player flies an entity, the chat lines, the
// seats' requests, the scores and the revival points. The multiplayer manager implements it, and
// its library registers how to find the current one when it is linked in; multiplayerPlayers()
// is null while there is none.
#include <cstdint>
#include <string>

#include "SimUnit/MultiplayerSession.h"
#include "kernel/Pose.h"

class CEntity;
class ControlMessage;

class MultiplayerPlayers {
public:
    static constexpr int kHostPlayer = kMultiplayerHostPlayer;
    // The destination that reaches every player in turn.
    static constexpr int kEveryPlayer = 17;

    virtual ~MultiplayerPlayers() = default;

    virtual int localPlayer() const = 0;
    virtual bool isLocalPlayerRegistered() const = 0;
    // 0 none, 1 Blue, 2 Green.
    virtual int getPlayerSide(int player) const = 0;
    virtual std::string getPlayerName(int player) const = 0;
    // The player who flies the entity of that packed id; 0 when none does.
    virtual int getPlayerOfEntity(uint32_t packedId) const = 0;
    virtual void setEntityControl(CEntity* entity, int controlStatus) = 0;
    // The player switching's request to fly a seat: false when someone holds it already.
    virtual bool requestSwitch(int slotId, int flag) = 0;
    virtual void requestReady() = 0;
    // A command from player `sender`; false when it is unknown or refused.
    virtual bool dispatchCommand(const ControlMessage& m, int sender) = 0;
    // The lobby's game type (the third game setting).
    virtual int gameType() const = 0;
    // The game is an all-out war.
    virtual bool gameMode() const = 0;
    virtual void setPlayerScore(int player, int kills, int deaths) = 0;
    // Audience 0 everyone, 1 the own side, 2 the other sides, 3 the locked target's pilot.
    virtual void sendChatText(const std::string& text, int audience, int plain) = 0;
    virtual void showChatText(const std::string& text) = 0;
    // Where the player's aircraft comes back in an all-out war.
    virtual Pose spawnPoint(int player) const = 0;

    // The start pose of a player around the centre: four to a ring's quarter turn, each four
    // turned on by 22.5 degrees, facing the centre.
    static Pose computeStartPose(const Pose& centre, int player);
    // The revival's ring point: the start pose of that index around the base.
    static Pose spawnRingPoint(int index, const Pose& base) { return computeStartPose(base, index); }

    // The fixed chat texts: the crash line, the two kill lines, the revival line.
    static const char* crashText();
    static const char* killText();
    static const char* killedByText();
    static const char* revivalText();
};

// The current players, or null.
MultiplayerPlayers* multiplayerPlayers();
void registerMultiplayerPlayers(MultiplayerPlayers* (*current)());
