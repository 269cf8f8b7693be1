#pragma once
// The brain's scheduled events. Each holds the identity of its entity (or, for a delayed
// message, the message id), so an event that outlives its entity or its rule does nothing.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

// The repeating rule scan of a brain.
class MBrainUpdateTimer : public SimEvent {
public:
    explicit MBrainUpdateTimer(const EntityId& owner) : _owner(owner) {}
    int execute() override;
    SimEvent* clone() const override { return new MBrainUpdateTimer(_owner); }
    std::string describe() const override;
    const EntityId& owner() const { return _owner; }

private:
    EntityId _owner;
};

// Forgets the entity's last attacker.
class ClearFireEntityTimer : public SimEvent {
public:
    explicit ClearFireEntityTimer(const EntityId& owner) : _owner(owner) {}
    int execute() override;
    SimEvent* clone() const override { return new ClearFireEntityTimer(_owner); }
    std::string describe() const override;

private:
    EntityId _owner;
};

// A rule action's mission message, delivered some time after the action ran (locally).
class ActionTimer : public SimEvent {
public:
    explicit ActionTimer(int32_t messageId) : _messageId(messageId) {}
    int execute() override;
    SimEvent* clone() const override { return new ActionTimer(_messageId); }
    std::string describe() const override;
    int32_t messageId() const { return _messageId; }

private:
    int32_t _messageId;
};
