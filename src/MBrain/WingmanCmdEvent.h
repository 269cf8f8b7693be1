#pragma once
// The radio phrase of a wingman command, spoken by its first addressee: "FORMATION_" or
// "WINGMAN_" and the command's phrase keyword. The commander's brain executes it at once.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class WingmanCmdEvent : public SimEvent {
public:
    WingmanCmdEvent(int32_t command, const EntityId& speaker, bool flightWide, std::string voiceText)
        : _command(command), _speaker(speaker), _flightWide(flightWide), _voiceText(std::move(voiceText)) {}
    int execute() override;
    SimEvent* clone() const override { return new WingmanCmdEvent(_command, _speaker, _flightWide, _voiceText); }
    std::string describe() const override { return "File: GlobalSimIncludes/brn.WingmanCommand Class: WingmanCmdEvent"; }

    // The phrase keyword of a command 1..19; null for command 5 and unknown commands.
    static const char* phraseKeyword(int32_t command);
    // The phrase name the event speaks, empty when the command has no phrase.
    std::string phraseName() const;

private:
    int32_t _command;
    EntityId _speaker;
    bool _flightWide;
    std::string _voiceText;
};

// The voice text of an entity's radio phrases (its engine sound's voice folder), empty when unset.
std::string wingmanVoiceText(const CEntity* entity);
