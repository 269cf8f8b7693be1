#pragma once
// Which machine controls the entity. Controlled here, its motion runs locally and its brain
// runs; controlled elsewhere, the motion is a network slave and the brain is stopped.
class BitPackBuffer;
class CEntity;
class NetMessage;

class EntityNetControl {
public:
    // Outside a session and on the host: local control; on a client: the host's.
    explicit EntityNetControl(CEntity* owner);
    virtual ~EntityNetControl();
    EntityNetControl(const EntityNetControl&) = delete;
    EntityNetControl& operator=(const EntityNetControl&) = delete;

    // An entity message about the owner from player `sender` (taken from the connection, not
    // from the message): damage 28, script steps 30 and 31, hit report 32, collision 34. True
    // for these kinds, whether applied or refused; false for the others, left to subclasses.
    // A message naming an entity that does not exist here, or from a sender not entitled to
    // it, is dropped (one log line for a refused sender).
    virtual bool handleMessage(BitPackBuffer& stream, int kind, int sender);
    virtual void takeLocalControl();
    virtual void giveRemoteControl(int address);

    // Hands the message to the other players (the router also keeps it for the recorder); takes
    // ownership.
    void send(NetMessage* message, double time);

    CEntity* owner() const { return _owner; }
    // The local player's number as the game manager keeps it (-1 outside a session); a
    // playback hands it over again at its start.
    void setLocalPlayer(int player) { _localPlayer = player; }
    int localPlayer() const { return _localPlayer; }
    bool isLocal() const { return _local; }
    int controller() const { return _controller; }

    static constexpr int kHostAddress = 1;

protected:
    // The refusal's log line.
    void refuse(int kind, int sender) const;

    CEntity* _owner;
    bool _local = false;
    int _controller = 0;
    int _localPlayer = -1;
};
