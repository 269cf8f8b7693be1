/*
 * Builds the message that keeps a leaving player's name, empty without a game manager.
 */
#include "debrief/PlayerLeftMessage.h"

#include "multiplayer/MultiplayerGameManager.h"

PlayerLeftMessage::PlayerLeftMessage(int player)
    : MissionMessage(kType), player(player), playerName(theMultiplayerGameManager ? theMultiplayerGameManager->getPlayerName(player) : "") {}
