#pragma once
// A wingman's "WINGMAN_REPLY_NEGATIVE": it cannot obey, or the command found no target.
#include <string>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class WingmanNegativeReplyEvent : public SimEvent {
public:
    WingmanNegativeReplyEvent(const EntityId& speaker, std::string voiceText)
        : _speaker(speaker), _voiceText(std::move(voiceText)) {}
    int execute() override;
    SimEvent* clone() const override { return new WingmanNegativeReplyEvent(_speaker, _voiceText); }
    std::string describe() const override {
        return "File: GlobalSimIncludes/brn.WingmanCommand Class: WingmanNegativeReplyEvent";
    }
    const EntityId& speaker() const { return _speaker; }

private:
    EntityId _speaker;
    std::string _voiceText;
};

// Schedules the wingman's negative reply once at the time, only when the command was spoken;
// true when one was scheduled.
bool scheduleWingmanNegativeReply(bool spoken, double time, CEntity* wingman);
