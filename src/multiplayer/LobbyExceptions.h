#pragma once
// The failures of hosting and joining that the multiplayer screens explain to the player: each
// carries the text to show, and in its detail the reason when one is known.
#include "gamedb/UtExceptionBase.h"

#define VEXA_LOBBY_EXCEPTION(Name, Text)                          \
    class Name : public UtExceptionBase {                         \
    public:                                                       \
        Name() : UtExceptionBase(Text, std::string()) {}          \
        explicit Name(std::string why) : UtExceptionBase(Text, std::move(why)) {} \
        Name(const Name&) = default;                              \
        ~Name() override = default;                               \
    };

VEXA_LOBBY_EXCEPTION(ProtocolNotAvailableException, "The protocol is not available.")
VEXA_LOBBY_EXCEPTION(FailedToCreateASessionException, "Failed to create a session.")
VEXA_LOBBY_EXCEPTION(SessionNameNotUniqueException, "The session name is not unique.")
VEXA_LOBBY_EXCEPTION(PlayerAlreadyConnectedException, "Player already connected to a session")
VEXA_LOBBY_EXCEPTION(IPAddressNotValidException, "IP Address not valid")
VEXA_LOBBY_EXCEPTION(FailedConnectingASessionException, "Failed connecting the session.")
VEXA_LOBBY_EXCEPTION(SessionClosedException, "The Session selected is closed.")
VEXA_LOBBY_EXCEPTION(SessionDoesNotExistException, "The Session selected does not exist.")

#undef VEXA_LOBBY_EXCEPTION
