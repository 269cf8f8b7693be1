#pragma once
// The tanker's side of air refuelling: it queues its receivers, gives each a waiting station,
// serves the first one through contact and fuel transfer, and releases it to a break-away point.
#include <set>

#include "MCockpit/RefuelingComponent.h"

class TankerRefuelingComponent : public RefuelingComponent {
public:
    static constexpr float kStationStep = 200.0f;
    static constexpr float kBreakAwayLimit = -2000.0f;
    static constexpr float kTransferStep = 200.0f;
    static constexpr float kDirectorA = 1.524f, kDirectorB = 7.62f;

    ~TankerRefuelingComponent() override;
    void init() override;
    void stop() override;
    bool changeStage(int stage, const Vec3& point) override;
    bool checkStage(int stage) override;
    void onRefuelingEvent(const RefuelingNotice& notice) override;

    void addReceiver(CEntity* receiver);
    // A stage carried by the network for this tanker's remote copy: acted on only when the copy
    // is owned by the peer that sent it.
    bool applyRemoteStage(int stage, CEntity* receiver, int senderPlayer);

    // The receiver's refuelling point relative to the boom tip, in the tanker's body axes
    // (x right, y forward, z up); zero when the tanker's motion has no flight model interface.
    static Vec3 receiverOffset(CEntity* tanker, CEntity* receiver);
    // The boom tip in the tanker's model axes (zero when its model has none).
    static Vec3 boomTipOffset(CEntity* tanker);
    // Whether the pilot director light (91..100) is lit for an offset; only in stage 3.
    bool directorLight(int id) const;
    static bool directorLightFor(int id, const Vec3& offset);

    // The receiver's waiting station: 200 m right and behind per place in the queue before it.
    Vec3 waitingStation(const EntityId& receiver) const;
    const Vec3& breakAway() const { return _breakAway; }
    const Vec3& offset() const { return _offset; }
    int queued() const { return int(_queue.size()); }
    CEntity* currentReceiver() const;
    bool serving() const { return _checkEvent != 0; }

private:
    struct IdOrder {
        bool operator()(const EntityId& a, const EntityId& b) const;
    };
    void beginService();
    void endService();
    void moveBreakAway();
    void command(int id, int value);

    uint32_t _checkEvent = 0;
    Vec3 _offset;
    Vec3 _breakAway;
    double _stage7Time = 0.0;
    std::set<EntityId, IdOrder> _queue;
};
