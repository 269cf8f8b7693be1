#pragma once
// Which machine controls the entity. Controlled here, its motion runs locally and its brain
// runs; controlled elsewhere, the motion is a network slave and the brain is stopped.
class CEntity;
class NetMessage;

class EntityNetControl {
public:
    // Outside a session and on the host: local control; on a client: the host's.
    explicit EntityNetControl(CEntity* owner);
    virtual ~EntityNetControl();
    EntityNetControl(const EntityNetControl&) = delete;
    EntityNetControl& operator=(const EntityNetControl&) = delete;

    virtual void takeLocalControl();
    virtual void giveRemoteControl(int address);

    // Hands the message to the other players (the router also keeps it for the recorder); takes
    // ownership.
    void send(NetMessage* message, double time);

    CEntity* owner() const { return _owner; }
    bool isLocal() const { return _local; }
    int controller() const { return _controller; }

    static constexpr int kHostAddress = 1;

protected:
    CEntity* _owner;
    bool _local = false;
    int _controller = 0;
};
