#pragma once
// The engine fire's progression: runs once, an interval after the fire started or grew.
#include <string>

#include "SimUnit/SimEvent.h"

class EngineComponent;

class IncreaseDamage : public SimEvent {
public:
    explicit IncreaseDamage(EngineComponent* engine) : _engine(engine) {}
    int execute() override;
    SimEvent* clone() const override { return new IncreaseDamage(_engine); }
    std::string describe() const override { return "File: GlobalSimIncludes/mcp.EngineEvents Class: IncreaseDamage"; }

private:
    EngineComponent* _engine;
};
